#pragma once
// ReaderT f m b: a reader whose environment is the index type of a representable functor f. It
// holds an f with one inner computation m b at every position; reading the environment at index i
// takes the component at i. Every instance works position by position: the component of a result
// at i depends only on the arguments' components at i (for `local`, at the index its function
// gives).
//
// The folds and traversals visit f's positions in f's own order and each inner computation in
// m's; over two representable layers whose indices form monoids (semigroups) the reader is a
// comonad (extendable) over the pair index.
#include <functional>
#include <utility>

#include "adjunctions/functor/rep.hpp"
#include "base/applicative.hpp"
#include "base/apply.hpp"
#include "base/extend.hpp"
#include "base/foldable.hpp"
#include "base/foldable1.hpp"
#include "base/monad.hpp"
#include "base/monad_reader.hpp"
#include "base/monad_writer.hpp"
#include "base/trans/class.hpp"
#include "base/traversable.hpp"
#include "base/traversable1.hpp"
#include "comonad/class.hpp"
#include "comonad/distributive.hpp"

namespace adjunctions::monad::representable::reader {

using functor::rep::Rep;
using functor::rep::Representable;

/// An f of inner computations, one at every index of f.
template <class F, class M, class B>
struct ReaderT {
  base::App<F, base::App<M, B>> getReaderT;
};
/// The tag of ReaderT over F and M.
template <class F, class M>
struct ReaderTF {
  using inner = M;
  template <class B>
  using apply = ReaderT<F, M, B>;
};

namespace detail {
template <class F, class M, class C>
ReaderT<F, M, base::ElemOf<base::ElemOf<C>>> wrap(C c) {
  return {std::move(c)};
}
/// The component of x at index i.
template <class F, class M, class B>
base::App<M, B> at(const ReaderT<F, M, B>& x, const Rep<F>& i) {
  return Representable<F>::index(x.getReaderT, i);
}
}  // namespace detail

/// `readerT g`: the reader whose component at i is g(i).
template <class F, class M, class Fn>
auto readerT(Fn g) {
  return detail::wrap<F, M>(Representable<F>::tabulate(std::move(g)));
}
/// `runReaderT x`: the function from an index to the component there.
template <class F, class M, class B>
std::function<base::App<M, B>(const Rep<F>&)> runReaderT(const ReaderT<F, M, B>& x) {
  return [c = x.getReaderT](const Rep<F>& i) { return Representable<F>::index(c, i); };
}
/// `runReader x i`: the plain value at i of a reader over Identity.
template <class F, class B>
B runReader(const ReaderT<F, base::IdentityF, B>& x, const Rep<F>& i) {
  return Representable<F>::index(x.getReaderT, i).runIdentity;
}
/// The field.
template <class F, class M, class B>
const base::App<F, base::App<M, B>>& getReaderT(const ReaderT<F, M, B>& x) {
  return x.getReaderT;
}
/// `ask`: the component at i is return i.
template <class F, class M>
auto ask() {
  return readerT<F, M>([](const Rep<F>& i) { return base::Monad<M>::return_(i); });
}
/// `local h x`: the component at i is x's at h(i).
template <class Fn, class F, class M, class B>
ReaderT<F, M, B> local(Fn h, const ReaderT<F, M, B>& x) {
  return {
      Representable<F>::tabulate([h, c = x.getReaderT](const Rep<F>& i) { return Representable<F>::index(c, h(i)); })};
}
/// `reader g`: the component at i is return g(i).
template <class F, class M, class Fn>
auto reader(Fn g) {
  return readerT<F, M>([g](const Rep<F>& i) { return base::Monad<M>::return_(g(i)); });
}

}  // namespace adjunctions::monad::representable::reader

template <class F, class M, class B>
struct base::TagTraits<adjunctions::monad::representable::reader::ReaderT<F, M, B>> {
  using tag = adjunctions::monad::representable::reader::ReaderTF<F, M>;
  using elem = B;
};

namespace adjunctions::monad::representable::reader {

/// The index is the pair (Rep f, Rep m), the outer index first.
template <class F, class M>
requires functor::rep::IsRepresentable<F> && functor::rep::IsRepresentable<M>
struct RepresentableOf : functor::rep::RepresentableDefaults<ReaderTF<F, M>> {
  using Rep = std::pair<typename Representable<F>::Rep, typename Representable<M>::Rep>;
  template <class Fn>
  static auto tabulate(Fn g) {
    using I = typename Representable<F>::Rep;
    using J = typename Representable<M>::Rep;
    return detail::wrap<F, M>(Representable<F>::tabulate(
        [g](const I& i) { return Representable<M>::tabulate([g, i](const J& j) { return g(Rep(i, j)); }); }));
  }
  template <class B>
  static B index(const ReaderT<F, M, B>& x, const Rep& p) {
    return Representable<M>::index(detail::at(x, p.first), p.second);
  }
};

}  // namespace adjunctions::monad::representable::reader

template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F> && adjunctions::functor::rep::IsRepresentable<M>
struct adjunctions::functor::rep::Representable<adjunctions::monad::representable::reader::ReaderTF<F, M>>
    : adjunctions::monad::representable::reader::RepresentableOf<F, M> {
};

namespace base {

namespace readerdetail = adjunctions::monad::representable::reader;

/// f's fmap of m's fmap.
template <class F, class M>
requires IsFunctor<F> && IsFunctor<M>
struct Functor<readerdetail::ReaderTF<F, M>> : FunctorDefaults<readerdetail::ReaderTF<F, M>> {
  template <class Fn, class B>
  static readerdetail::ReaderT<F, M, Result<Fn&, const B&>> fmap(Fn f, const readerdetail::ReaderT<F, M, B>& x) {
    return {Functor<F>::fmap([f](const App<M, B>& c) { return Functor<M>::fmap(f, c); }, x.getReaderT)};
  }
};

/// Position by position with m's `<.>`.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F> && IsApply<M>
struct Apply<readerdetail::ReaderTF<F, M>> : ApplyDefaults<readerdetail::ReaderTF<F, M>> {
  template <class Fn, class B>
  static auto apF(const readerdetail::ReaderT<F, M, Fn>& a, const readerdetail::ReaderT<F, M, B>& b) {
    using R = adjunctions::functor::rep::Rep<F>;
    return readerdetail::detail::wrap<F, M>(adjunctions::functor::rep::Representable<F>::tabulate(
        [a, b](const R& i) { return Apply<M>::apF(readerdetail::detail::at(a, i), readerdetail::detail::at(b, i)); }));
  }
};

/// pure places one shared inner value at every position; `<*>` is position by position.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F> && IsApplicative<M>
struct Applicative<readerdetail::ReaderTF<F, M>> : ApplicativeDefaults<readerdetail::ReaderTF<F, M>> {
  template <class X>
  static auto pure(X&& v) {
    return readerdetail::detail::wrap<F, M>(
        adjunctions::functor::rep::pureRep<F>(Applicative<M>::pure(std::forward<X>(v))));
  }
  template <class Fn, class B>
  static auto ap(const readerdetail::ReaderT<F, M, Fn>& a, const readerdetail::ReaderT<F, M, B>& b) {
    using R = adjunctions::functor::rep::Rep<F>;
    return readerdetail::detail::wrap<F, M>(adjunctions::functor::rep::Representable<F>::tabulate([a, b](const R& i) {
      return Applicative<M>::ap(readerdetail::detail::at(a, i), readerdetail::detail::at(b, i));
    }));
  }
};

/// Each position runs its own computation and continues at the same position of the next step.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F> && IsBind<M>
struct Bind<readerdetail::ReaderTF<F, M>> : BindDefaults<readerdetail::ReaderTF<F, M>> {
  template <class B, class K>
  static auto bindF(const readerdetail::ReaderT<F, M, B>& x, K k) {
    using R = adjunctions::functor::rep::Rep<F>;
    return readerdetail::detail::wrap<F, M>(adjunctions::functor::rep::Representable<F>::tabulate([x, k](const R& i) {
      return Bind<M>::bindF(readerdetail::detail::at(x, i),
                            [k, i](const B& a) { return readerdetail::detail::at(k(a), i); });
    }));
  }
};

template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F> && IsMonad<M>
struct Monad<readerdetail::ReaderTF<F, M>> : MonadDefaults<readerdetail::ReaderTF<F, M>> {
  template <class B, class K>
  static auto bind(const readerdetail::ReaderT<F, M, B>& x, K k) {
    using R = adjunctions::functor::rep::Rep<F>;
    return readerdetail::detail::wrap<F, M>(adjunctions::functor::rep::Representable<F>::tabulate([x, k](const R& i) {
      return Monad<M>::bind(readerdetail::detail::at(x, i),
                            [k, i](const B& a) { return readerdetail::detail::at(k(a), i); });
    }));
  }
};

/// lift c: c itself at every position.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F>
struct MonadTrans<readerdetail::ReaderTF<F, M>> {
  template <class MA>
  static readerdetail::ReaderT<F, M, ElemOf<MA>> lift(const MA& c) {
    return {adjunctions::functor::rep::pureRep<F>(c)};
  }
};

/// The environment is f's index.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F> && IsMonad<M>
struct MonadReader<readerdetail::ReaderTF<F, M>> : MonadReaderDefaults<readerdetail::ReaderTF<F, M>> {
  using env_type = adjunctions::functor::rep::Rep<F>;
  static auto ask() { return readerdetail::ask<F, M>(); }
  template <class Fn, class B>
  static readerdetail::ReaderT<F, M, B> local(Fn h, const readerdetail::ReaderT<F, M, B>& x) {
    return readerdetail::local(std::move(h), x);
  }
  template <class Fn>
  static auto reader(Fn g) {
    return readerdetail::reader<F, M>(std::move(g));
  }
};

/// tell places one shared inner value everywhere; listen and pass work position by position.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F> && IsMonadWriter<M>
struct MonadWriter<readerdetail::ReaderTF<F, M>> : MonadWriterDefaults<readerdetail::ReaderTF<F, M>> {
  using output_type = typename MonadWriter<M>::output_type;
  static auto tell(const output_type& w) {
    return readerdetail::detail::wrap<F, M>(adjunctions::functor::rep::pureRep<F>(MonadWriter<M>::tell(w)));
  }
  template <class B>
  static auto listen(const readerdetail::ReaderT<F, M, B>& x) {
    return readerdetail::detail::wrap<F, M>(
        adjunctions::functor::rep::fmapRep([](const App<M, B>& c) { return MonadWriter<M>::listen(c); }, x.getReaderT));
  }
  template <class B>
  static auto pass(const readerdetail::ReaderT<F, M, B>& x) {
    return readerdetail::detail::wrap<F, M>(
        adjunctions::functor::rep::fmapRep([](const App<M, B>& c) { return MonadWriter<M>::pass(c); }, x.getReaderT));
  }
};

/// The inner computations' elements, f's positions in f's order.
template <class F, class M>
requires IsFoldable<F> && IsFoldable<M>
struct Foldable<readerdetail::ReaderTF<F, M>> : FoldableDefaults<readerdetail::ReaderTF<F, M>> {
  template <class Fn, class Z, class B>
  static Z foldr(Fn g, Z z, const readerdetail::ReaderT<F, M, B>& x) {
    // f's positions right to left, each inner computation folded into the accumulator.
    return Foldable<F>::foldr([g](const App<M, B>& c, Z acc) { return Foldable<M>::foldr(g, std::move(acc), c); },
                              std::move(z), x.getReaderT);
  }
};

/// Each inner computation folded, then f's positions combined in f's order.
template <class F, class M>
requires IsFoldable1<F> && IsFoldable1<M>
struct Foldable1<readerdetail::ReaderTF<F, M>> : Foldable1Defaults<readerdetail::ReaderTF<F, M>> {
  template <class Fn, class B>
  static auto foldMap1(Fn g, const readerdetail::ReaderT<F, M, B>& x) {
    return Foldable1<F>::foldMap1([g](const App<M, B>& c) { return Foldable1<M>::foldMap1(g, c); }, x.getReaderT);
  }
};

/// f's traversal of m's traversals: effects position by position, in f's order then m's.
template <class F, class M>
requires IsTraversable<F> && IsTraversable<M>
struct Traversable<readerdetail::ReaderTF<F, M>> : TraversableDefaults<readerdetail::ReaderTF<F, M>> {
  template <class G, class Fn, class B>
  static auto traverse(Fn g, const readerdetail::ReaderT<F, M, B>& x) {
    auto inside = Traversable<F>::template traverse<G>(
        [g](const App<M, B>& c) { return Traversable<M>::template traverse<G>(g, c); }, x.getReaderT);
    using FMC = ElemOf<decltype(inside)>;
    return Functor<G>::fmap([](const FMC& c) { return readerdetail::detail::wrap<F, M>(c); }, inside);
  }
};

/// f's traverse1 of m's traverse1s: the effect need only be an Apply.
template <class F, class M>
requires IsTraversable1<F> && IsTraversable1<M>
struct Traversable1<readerdetail::ReaderTF<F, M>> : Traversable1Defaults<readerdetail::ReaderTF<F, M>> {
  template <class G, class Fn, class B>
  static auto traverse1(Fn g, const readerdetail::ReaderT<F, M, B>& x) {
    auto inside = Traversable1<F>::template traverse1<G>(
        [g](const App<M, B>& c) { return Traversable1<M>::template traverse1<G>(g, c); }, x.getReaderT);
    using FMC = ElemOf<decltype(inside)>;
    return Functor<G>::fmap([](const FMC& c) { return readerdetail::detail::wrap<F, M>(c); }, inside);
  }
};

/// Re-centred at every pair position, the outer index on the left of `<>`.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<readerdetail::ReaderTF<F, M>> &&
    IsSemigroup<adjunctions::functor::rep::Rep<F>> && IsSemigroup<adjunctions::functor::rep::Rep<M>>
struct Extend<readerdetail::ReaderTF<F, M>> : ExtendDefaults<readerdetail::ReaderTF<F, M>> {
  template <class Fn, class B>
  static auto extended(Fn g, const readerdetail::ReaderT<F, M, B>& x) {
    using P = adjunctions::functor::rep::Rep<readerdetail::ReaderTF<F, M>>;
    auto plus = [](const P& a, const P& b) {
      return P(Semigroup<typename P::first_type>::sappend(a.first, b.first),
               Semigroup<typename P::second_type>::sappend(a.second, b.second));
    };
    return adjunctions::functor::rep::extendRepBy(plus, std::move(g), x);
  }
};

}  // namespace base

namespace comonad {

/// distribute builds one f-structure of w-structures, then each position distributes m.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<F> && IsDistributive<M>
struct Distributive<adjunctions::monad::representable::reader::ReaderTF<F, M>>
    : DistributiveDefaults<adjunctions::monad::representable::reader::ReaderTF<F, M>> {
  template <class WX>
  requires base::HasTag<WX>
  static auto distribute(const WX& d) {
    namespace r = adjunctions::monad::representable::reader;
    using W = base::TagOf<WX>;
    using X = base::ElemOf<WX>;
    using R = adjunctions::functor::rep::Rep<F>;
    auto D = adjunctions::functor::rep::Representable<F>::tabulate(
        [d](const R& i) { return base::Functor<W>::fmap([i](const X& x) { return r::detail::at(x, i); }, d); });
    return r::detail::wrap<F, M>(adjunctions::functor::rep::Representable<F>::tabulate([D](const R& i) {
      return Distributive<M>::distribute(adjunctions::functor::rep::Representable<F>::index(D, i));
    }));
  }
};

/// extract reads the component at (mempty, mempty); extend re-centres with the monoids' `<>`.
template <class F, class M>
requires adjunctions::functor::rep::IsRepresentable<adjunctions::monad::representable::reader::ReaderTF<F, M>> &&
    base::IsMonoid<adjunctions::functor::rep::Rep<F>> && base::IsMonoid<adjunctions::functor::rep::Rep<M>>
struct Comonad<adjunctions::monad::representable::reader::ReaderTF<F, M>>
    : ComonadDefaults<adjunctions::monad::representable::reader::ReaderTF<F, M>> {
  template <class B>
  static B extract(const adjunctions::monad::representable::reader::ReaderT<F, M, B>& x) {
    using RF = adjunctions::functor::rep::Rep<F>;
    using RM = adjunctions::functor::rep::Rep<M>;
    return adjunctions::functor::rep::Representable<M>::index(
        adjunctions::functor::rep::Representable<F>::index(x.getReaderT, base::Monoid<RF>::mempty()),
        base::Monoid<RM>::mempty());
  }
  template <class Fn, class B>
  static auto extend(Fn g, const adjunctions::monad::representable::reader::ReaderT<F, M, B>& x) {
    using P = adjunctions::functor::rep::Rep<adjunctions::monad::representable::reader::ReaderTF<F, M>>;
    auto plus = [](const P& a, const P& b) {
      return P(base::Monoid<typename P::first_type>::mappend(a.first, b.first),
               base::Monoid<typename P::second_type>::mappend(a.second, b.second));
    };
    return adjunctions::functor::rep::extendRepBy(plus, std::move(g), x);
  }
};

}  // namespace comonad
