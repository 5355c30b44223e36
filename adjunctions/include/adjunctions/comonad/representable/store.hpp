#pragma once
// StoreT g w a: an inner comonad w full of representable containers g a, with a current index into
// g. The value at an index is read from the container the inner comonad extracts; moving replaces
// the index; duplicating builds, with tabulate, a container of stores, one for every index. The
// plain store is the transformer over Identity.
//
// Neither field is evaluated when a store is built; the operations build the fields of their
// results as values computed on demand. The store operations of the ComonadStore interface (pos,
// peek, peeks, seek, seeks, experiment) are reached through `comonad::pos` and friends.
#include <functional>
#include <type_traits>
#include <utility>

#include "adjunctions/functor/rep.hpp"
#include "base/applicative.hpp"
#include "base/apply.hpp"
#include "base/cofree.hpp"
#include "base/extend.hpp"
#include "base/identity.hpp"
#include "base/lazy.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "comonad/class.hpp"
#include "comonad/env/class.hpp"
#include "comonad/hoist/class.hpp"
#include "comonad/store/class.hpp"
#include "comonad/traced/class.hpp"
#include "comonad/trans/class.hpp"

namespace adjunctions::comonad::representable::store {

using functor::rep::Rep;
using functor::rep::Representable;

/// The store: contents (an inner comonad of containers) and the current index, both pending.
template <class G, class W, class A>
struct StoreT {
  using Container = base::App<G, A>;
  using Contents = base::App<W, Container>;
  using Index = Rep<G>;
  base::Lazy<Contents> contents;
  base::Lazy<Index> index;

  StoreT(base::Lazy<Contents> c, base::Lazy<Index> s) : contents(std::move(c)), index(std::move(s)) {}
  StoreT(Contents c, Index s)
      : contents(base::Lazy<Contents>::ready(std::move(c))), index(base::Lazy<Index>::ready(std::move(s))) {}
};

/// The tag of StoreT<G, W, A> in A.
template <class G, class W>
struct StoreTF {
  template <class A>
  using apply = StoreT<G, W, A>;
};
/// The transformer tag of StoreT over the inner tag.
template <class G>
struct StoreTT {
  template <class W>
  using apply = StoreTF<G, W>;
};

namespace detail {
/// The container the inner comonad holds in focus: a reference over Identity (no copy).
template <class W, class C>
decltype(auto) container(const C& contents) {
  if constexpr (std::is_same_v<W, base::IdentityF>)
    return (contents.runIdentity);
  else
    return ::comonad::Comonad<W>::extract(contents);
}
/// The value at index i of a store's contents.
template <class G, class W, class A>
A at(const StoreT<G, W, A>& st, const Rep<G>& i) {
  return Representable<G>::index(container<W>(st.contents.force()), i);
}
/// A store around an evaluated inner value and an index.
template <class G, class W, class A>
StoreT<G, W, A> make(const base::Lazy<base::App<W, base::App<G, A>>>& c, Rep<G> i) {
  return StoreT<G, W, A>(c, base::Lazy<Rep<G>>::ready(std::move(i)));
}
/// The containers of c combined position by position with apRep, through the inner `op`.
template <class G, class W, class Fn, class A, class Op>
auto combineContents(const StoreT<G, W, Fn>& x, const StoreT<G, W, A>& y, Op op) {
  using B = base::Result<const Fn&, const A&>;
  using C = base::App<W, base::App<G, B>>;
  using GF = base::App<G, Fn>;
  using GA = base::App<G, A>;
  return base::Lazy<C>([cx = x.contents, cy = y.contents, op] {
    auto lifted = base::Functor<W>::fmap(
        [](const GF& gf) {
          return std::function<base::App<G, B>(const GA&)>([gf](const GA& ga) { return functor::rep::apRep(gf, ga); });
        },
        cx.force());
    return op(lifted, cy.force());
  });
}
}  // namespace detail

/// `store f s`: the plain store (tabulate f, s).
template <class G, class Fn>
auto store(Fn f, Rep<G> s) {
  auto c = Representable<G>::tabulate(std::move(f));
  using A = base::ElemOf<decltype(c)>;
  return StoreT<G, base::IdentityF, A>(base::Identity<decltype(c)>{std::move(c)}, std::move(s));
}
/// `store f`: a function of the index; every store it makes shares the one container tabulate f,
/// built when first read.
template <class G, class Fn>
auto store(Fn f) {
  using A = base::Result<Fn&, const Rep<G>&>;
  using C = base::Identity<base::App<G, A>>;
  base::Lazy<C> shared([f]() mutable { return C{Representable<G>::tabulate(f)}; });
  return [shared](Rep<G> s) { return StoreT<G, base::IdentityF, A>(shared, base::Lazy<Rep<G>>::ready(std::move(s))); };
}
/// `runStore`: the function that reads the container, and the index.
template <class G, class A>
std::pair<std::function<A(const Rep<G>&)>, Rep<G>> runStore(const StoreT<G, base::IdentityF, A>& st) {
  auto c = st.contents.force().runIdentity;
  return {[c](const Rep<G>& i) { return Representable<G>::index(c, i); }, st.index.force()};
}
/// `storeT wf s`: the inner comonad's functions tabulated, and the index.
template <class G, class WF>
auto storeT(const WF& wf, Rep<G> s) {
  using W = base::TagOf<WF>;
  using Fn = base::ElemOf<WF>;
  auto c = base::Functor<W>::fmap([](const Fn& f) { return Representable<G>::tabulate(f); }, wf);
  using A = base::ElemOf<base::ElemOf<decltype(c)>>;
  return StoreT<G, W, A>(std::move(c), std::move(s));
}
/// `storeT wf`: a function of the index; every store it makes shares one tabulated inner value.
template <class G, class WF>
auto storeT(const WF& wf) {
  using W = base::TagOf<WF>;
  using Fn = base::ElemOf<WF>;
  using C = decltype(base::Functor<W>::fmap([](const Fn& f) { return Representable<G>::tabulate(f); }, wf));
  using A = base::ElemOf<base::ElemOf<C>>;
  base::Lazy<C> shared(
      [wf] { return base::Functor<W>::fmap([](const Fn& f) { return Representable<G>::tabulate(f); }, wf); });
  return [shared](Rep<G> s) { return StoreT<G, W, A>(shared, base::Lazy<Rep<G>>::ready(std::move(s))); };
}
/// `runStoreT`: the inner comonad of reading functions, and the index.
template <class G, class W, class A>
auto runStoreT(const StoreT<G, W, A>& st) {
  using GA = base::App<G, A>;
  auto fs = base::Functor<W>::fmap(
      [](const GA& c) {
        return std::function<A(const Rep<G>&)>([c](const Rep<G>& i) { return Representable<G>::index(c, i); });
      },
      st.contents.force());
  return std::pair<decltype(fs), Rep<G>>(std::move(fs), st.index.force());
}

}  // namespace adjunctions::comonad::representable::store

namespace adjunctions {
using comonad::representable::store::runStore;
using comonad::representable::store::runStoreT;
using comonad::representable::store::store;
using comonad::representable::store::storeT;
using comonad::representable::store::StoreT;
using comonad::representable::store::StoreTF;
using comonad::representable::store::StoreTT;
}  // namespace adjunctions

template <class G, class W, class A>
struct base::TagTraits<adjunctions::StoreT<G, W, A>> {
  using tag = adjunctions::StoreTF<G, W>;
  using elem = A;
};
template <class G, class W, class A>
struct comonad::TransTraits<adjunctions::StoreT<G, W, A>> {
  using trans = adjunctions::StoreTT<G>;
};

namespace base {

/// Every container mapped with g's fmap, inside w's fmap; the index kept.
template <class G, class W>
requires IsFunctor<W> && IsFunctor<G>
struct Functor<adjunctions::StoreTF<G, W>> : FunctorDefaults<adjunctions::StoreTF<G, W>> {
  template <class Fn, class A>
  static adjunctions::StoreT<G, W, Result<Fn&, const A&>> fmap(Fn&& f, const adjunctions::StoreT<G, W, A>& x) {
    using B = Result<Fn&, const A&>;
    using C = App<W, App<G, B>>;
    return {Lazy<C>([f = std::decay_t<Fn>(std::forward<Fn>(f)), c = x.contents] {
              return Functor<W>::fmap([f](const App<G, A>& g) { return Functor<G>::fmap(f, g); }, c.force());
            }),
            x.index};
  }
};

/// Contents combined through w's `<.>`, indices with `<>` (the first store's on the left).
template <class G, class W>
requires IsApply<W> && IsFunctor<G> && IsSemigroup<adjunctions::Rep<G>>
struct Apply<adjunctions::StoreTF<G, W>> : ApplyDefaults<adjunctions::StoreTF<G, W>> {
  template <class Fn, class A>
  static auto apF(const adjunctions::StoreT<G, W, Fn>& x, const adjunctions::StoreT<G, W, A>& y) {
    using R = adjunctions::Rep<G>;
    using B = Result<const Fn&, const A&>;
    return adjunctions::StoreT<G, W, B>(
        adjunctions::comonad::representable::store::detail::combineContents(
            x, y, [](const auto& l, const auto& r) { return Apply<W>::apF(l, r); }),
        Lazy<R>([m = x.index, n = y.index] { return Semigroup<R>::sappend(m.force(), n.force()); }));
  }
};

/// pure: w's pure of a constant container at index mempty; `<*>` through w's, indices by mappend.
template <class G, class W>
requires IsApplicative<W> && IsFunctor<G> && IsMonoid<adjunctions::Rep<G>>
struct Applicative<adjunctions::StoreTF<G, W>> : ApplicativeDefaults<adjunctions::StoreTF<G, W>> {
  template <class X>
  static auto pure(X&& x) {
    using A = std::decay_t<X>;
    using R = adjunctions::Rep<G>;
    auto c = adjunctions::Representable<G>::tabulate([x = A(std::forward<X>(x))](const R&) { return x; });
    return adjunctions::StoreT<G, W, A>(Applicative<W>::pure(std::move(c)), Monoid<R>::mempty());
  }
  template <class Fn, class A>
  static auto ap(const adjunctions::StoreT<G, W, Fn>& x, const adjunctions::StoreT<G, W, A>& y) {
    using R = adjunctions::Rep<G>;
    using B = Result<const Fn&, const A&>;
    return adjunctions::StoreT<G, W, B>(
        adjunctions::comonad::representable::store::detail::combineContents(
            x, y, [](const auto& l, const auto& r) { return Applicative<W>::ap(l, r); }),
        Lazy<R>([m = x.index, n = y.index] { return Monoid<R>::mappend(m.force(), n.force()); }));
  }
};

/// At every place of w (w's `extended`) and every index i, f of the store (that place, i).
template <class G, class W>
requires IsExtend<W> && IsFunctor<G>
struct Extend<adjunctions::StoreTF<G, W>> : ExtendDefaults<adjunctions::StoreTF<G, W>> {
  template <class Fn, class A>
  static auto extended(Fn f, const adjunctions::StoreT<G, W, A>& x) {
    namespace s = adjunctions::comonad::representable::store;
    using R = adjunctions::Rep<G>;
    using C = App<W, App<G, A>>;
    using B = Result<Fn&, const adjunctions::StoreT<G, W, A>&>;
    using D = App<W, App<G, B>>;
    return adjunctions::StoreT<G, W, B>(Lazy<D>([f, c = x.contents]() {
                                          return Extend<W>::extended(
                                              [f](const C& here) {
                                                auto shared = Lazy<C>::ready(here);
                                                return adjunctions::Representable<G>::tabulate([f, shared](const R& i) {
                                                  return f(s::detail::make<G, W, A>(shared, i));
                                                });
                                              },
                                              c.force());
                                        }),
                                        x.index);
  }
};

}  // namespace base

namespace comonad {

/// extract reads the focused container at the index; duplicate and extend tabulate stores.
template <class G, class W>
requires IsComonad<W> && adjunctions::IsRepresentable<G>
struct Comonad<adjunctions::StoreTF<G, W>> : ComonadDefaults<adjunctions::StoreTF<G, W>> {
  template <class A>
  static A extract(const adjunctions::StoreT<G, W, A>& x) {
    return adjunctions::comonad::representable::store::detail::at(x, x.index.force());
  }
  template <class A>
  static auto duplicate(const adjunctions::StoreT<G, W, A>& x) {
    return extend([](const adjunctions::StoreT<G, W, A>& st) { return st; }, x);
  }
  /// The value at index i of the place with context c' is f of the store (c', i); each place's
  /// context is shared by all its stores.
  template <class Fn, class A>
  static auto extend(Fn f, const adjunctions::StoreT<G, W, A>& x) {
    namespace s = adjunctions::comonad::representable::store;
    using R = adjunctions::Rep<G>;
    using C = base::App<W, base::App<G, A>>;
    using B = base::Result<Fn&, const adjunctions::StoreT<G, W, A>&>;
    using D = base::App<W, base::App<G, B>>;
    return adjunctions::StoreT<G, W, B>(
        base::Lazy<D>([f, c = x.contents]() {
          if constexpr (std::is_same_v<W, base::IdentityF>) {
            // Over Identity the only place is c itself: share its cell instead of copying.
            return D{adjunctions::Representable<G>::tabulate(
                [f, c](const R& i) { return f(s::detail::make<G, W, A>(c, i)); })};
          } else {
            return Comonad<W>::extend(
                [f](const C& here) {
                  auto shared = base::Lazy<C>::ready(here);
                  return adjunctions::Representable<G>::tabulate(
                      [f, shared](const R& i) { return f(s::detail::make<G, W, A>(shared, i)); });
                },
                c.force());
          }
        }),
        x.index);
  }
};

/// Contents combined through w's `<@>`, indices with `<>` (the first store's on the left).
template <class G, class W>
requires IsComonadApply<W> && adjunctions::IsRepresentable<G> && base::IsSemigroup<adjunctions::Rep<G>>
struct ComonadApply<adjunctions::StoreTF<G, W>> : ComonadApplyDefaults<adjunctions::StoreTF<G, W>> {
  template <class Fn, class A>
  static auto apW(const adjunctions::StoreT<G, W, Fn>& x, const adjunctions::StoreT<G, W, A>& y) {
    using R = adjunctions::Rep<G>;
    using B = base::Result<const Fn&, const A&>;
    return adjunctions::StoreT<G, W, B>(
        adjunctions::comonad::representable::store::detail::combineContents(
            x, y, [](const auto& l, const auto& r) { return ComonadApply<W>::apW(l, r); }),
        base::Lazy<R>([m = x.index, n = y.index] { return base::Semigroup<R>::sappend(m.force(), n.force()); }));
  }
};

/// The index is the position; every operation is defined here.
template <class G, class W>
requires IsComonad<W> && adjunctions::IsRepresentable<G>
struct ComonadStore<adjunctions::StoreTF<G, W>> : ComonadStoreDefaults<adjunctions::StoreTF<G, W>> {
  using pos_type = adjunctions::Rep<G>;
  template <class A>
  static pos_type pos(const adjunctions::StoreT<G, W, A>& x) {
    return x.index.force();
  }
  template <class A>
  static A peek(const pos_type& i, const adjunctions::StoreT<G, W, A>& x) {
    return adjunctions::comonad::representable::store::detail::at(x, i);
  }
  template <class Fn, class A>
  static A peeks(Fn&& f, const adjunctions::StoreT<G, W, A>& x) {
    return adjunctions::comonad::representable::store::detail::at(x, std::forward<Fn>(f)(x.index.force()));
  }
  /// Moves to i; nothing of x is demanded.
  template <class A>
  static adjunctions::StoreT<G, W, A> seek(const pos_type& i, const adjunctions::StoreT<G, W, A>& x) {
    return {x.contents, base::Lazy<pos_type>::ready(i)};
  }
  /// Moves to f of the index, computed on demand.
  template <class Fn, class A>
  static adjunctions::StoreT<G, W, A> seeks(Fn f, const adjunctions::StoreT<G, W, A>& x) {
    return {x.contents, base::Lazy<pos_type>([f, s = x.index]() mutable -> pos_type { return f(s.force()); })};
  }
  template <class Fn, class A>
  static auto experiment(Fn&& f, const adjunctions::StoreT<G, W, A>& x) {
    auto where = std::forward<Fn>(f)(x.index.force());
    return base::Functor<base::TagOf<decltype(where)>>::fmap(
        [&x](const pos_type& i) { return adjunctions::comonad::representable::store::detail::at(x, i); }, where);
  }
};

/// lower: the inner comonad with every container read at the index.
template <class G>
requires adjunctions::IsRepresentable<G>
struct ComonadTrans<adjunctions::StoreTT<G>> {
  template <class W, class A>
  static base::App<W, A> lower(const adjunctions::StoreT<G, W, A>& x) {
    using R = adjunctions::Rep<G>;
    R s = x.index.force();
    return base::Functor<W>::fmap([s](const base::App<G, A>& c) { return adjunctions::Representable<G>::index(c, s); },
                                  x.contents.force());
  }
};

/// cohoist: the transformation applied to the contents, the index kept.
template <class G>
struct ComonadHoist<adjunctions::StoreTT<G>> {
  template <class L, class W, class A>
  static auto cohoist(L l, const adjunctions::StoreT<G, W, A>& x) {
    using C = decltype(l(x.contents.force()));
    using V = base::TagOf<C>;
    return adjunctions::StoreT<G, V, A>(base::Lazy<C>([l, c = x.contents]() mutable { return l(c.force()); }), x.index);
  }
};

}  // namespace comonad

/// unwrap: the inner comonad's layer, each branch a store at the same index.
template <class G, class W>
requires adjunctions::IsRepresentable<G> && requires { typename base::ComonadCofree<W>::branch_tag; }
struct base::ComonadCofree<adjunctions::StoreTF<G, W>> {
  using branch_tag = typename base::ComonadCofree<W>::branch_tag;
  template <class A>
  static auto unwrap(const adjunctions::StoreT<G, W, A>& x) {
    using C = base::App<W, base::App<G, A>>;
    return base::Functor<branch_tag>::fmap(
        [s = x.index](const C& c) { return adjunctions::StoreT<G, W, A>(base::Lazy<C>::ready(c), s); },
        base::ComonadCofree<W>::unwrap(x.contents.force()));
  }
};

namespace comonad {

/// The inner comonad's trace, of the lowered store.
template <class G, class W>
requires IsComonadTraced<W> && adjunctions::IsRepresentable<G>
struct ComonadTraced<adjunctions::StoreTF<G, W>> {
  using trace_type = typename ComonadTraced<W>::trace_type;
  template <class A>
  static A trace(const trace_type& m, const adjunctions::StoreT<G, W, A>& x) {
    return ComonadTraced<W>::trace(m, ComonadTrans<adjunctions::StoreTT<G>>::lower(x));
  }
};

/// The inner comonad's environment, of the lowered store.
template <class G, class W>
requires IsComonadEnv<W> && adjunctions::IsRepresentable<G>
struct ComonadEnv<adjunctions::StoreTF<G, W>> {
  using env_type = typename ComonadEnv<W>::env_type;
  template <class A>
  static env_type ask(const adjunctions::StoreT<G, W, A>& x) {
    return ComonadEnv<W>::ask(ComonadTrans<adjunctions::StoreTT<G>>::lower(x));
  }
};

}  // namespace comonad
