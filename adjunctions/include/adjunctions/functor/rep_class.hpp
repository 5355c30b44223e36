#pragma once
// Representable functors: containers that hold exactly one value at every index of a fixed index
// type, so that a container and a function from that index type carry the same information. The
// class and its derived operations; adjunctions/functor/rep.hpp adds the instances.
//
//   template <> struct Representable<MyF> : RepresentableDefaults<MyF> {
//     using Rep = MyIndex;
//     template <class Fn> static App<MyF, Result<Fn&, const MyIndex&>> tabulate(Fn h);
//     template <class A> static A index(const App<MyF, A>& c, const MyIndex& k);
//   };
//
// Slots, in order: the Distributive table of the same tag (`distributive_table`), `tabulate`,
// `index`; `Rep` names the index type. `index(tabulate(h), k)` is `h(k)` for every k, and every
// derived operation below rests on that. Each derived operation builds its result with one call
// of `tabulate`; a container type decides whether its positions are computed when built or when
// read (functions and readers compute on every read, stored containers once).
//
// `Co<F, A>` wraps an `F` so that the derived operations become its Functor, Apply, Applicative,
// Bind, Monad, Extend, Comonad and Distributive instances.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/apply.hpp"
#include "base/extend.hpp"
#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/lazy.hpp"
#include "base/monad.hpp"
#include "base/monad_reader.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "base/traversable.hpp"
#include "comonad/class.hpp"
#include "comonad/distributive.hpp"
#include "comonad/trans/class.hpp"

namespace adjunctions::functor::rep {

/// The Representable table of a tag (slots listed above).
template <class F>
struct Representable;

/// The shared part of every Representable instance: the superclass slot.
template <class F, class Self = Representable<F>>
struct RepresentableDefaults {
  /// The superclass slot: the Distributive table of the same tag.
  using distributive_table = ::comonad::Distributive<F>;
};

/// The index type of a representable tag.
template <class F>
using Rep = typename Representable<F>::Rep;

namespace detail {
template <class F>
struct ProbeTabulate {
  base::detail::Probe operator()(const Rep<F>&) const { return {}; }
};
}  // namespace detail

/// `F` is Distributive and converts between containers and functions of `Rep<F>`.
template <class F>
concept IsRepresentable = ::comonad::IsDistributive<F> &&
    requires(const base::App<F, base::detail::Probe>& c, const Rep<F>& k) {
  { Representable<F>::tabulate(detail::ProbeTabulate<F>{}) } -> std::same_as<base::App<F, base::detail::Probe>>;
  { Representable<F>::index(c, k) } -> std::same_as<base::detail::Probe>;
};

// ---------------------------------------------------------------------------
// The two slots as free functions

/// The container whose value at each index k is h(k); the tag is named.
template <class F, class Fn>
auto tabulate(Fn&& h) {
  return Representable<F>::tabulate(std::forward<Fn>(h));
}
/// The value of c at index k.
template <class FA>
auto index(const FA& c, const Rep<base::TagOf<FA>>& k) {
  return Representable<base::TagOf<FA>>::index(c, k);
}

// ---------------------------------------------------------------------------
// Derived operations

/// `fmapRep h c`: h applied at every index.
template <class Fn, class FA>
auto fmapRep(Fn h, const FA& c) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate([h, c](const Rep<F>& k) { return h(Representable<F>::index(c, k)); });
}
/// `pureRep x`: x at every index.
template <class F, class A>
auto pureRep(A x) {
  return Representable<F>::tabulate([x](const Rep<F>&) { return x; });
}
/// `apRep cf cx`: at every index, the function of cf applied to the value of cx.
template <class FF, class FA>
auto apRep(const FF& cf, const FA& cx) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate(
      [cf, cx](const Rep<F>& k) { return Representable<F>::index(cf, k)(Representable<F>::index(cx, k)); });
}
/// `liftR2 h a b`: h of the two values at every index.
template <class Fn, class FA, class FB>
auto liftR2(Fn h, const FA& a, const FB& b) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate(
      [h, a, b](const Rep<F>& k) { return h(Representable<F>::index(a, k), Representable<F>::index(b, k)); });
}
/// `liftR3 h a b c`: h of the three values at every index.
template <class Fn, class FA, class FB, class FC>
auto liftR3(Fn h, const FA& a, const FB& b, const FC& c) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate([h, a, b, c](const Rep<F>& k) {
    return h(Representable<F>::index(a, k), Representable<F>::index(b, k), Representable<F>::index(c, k));
  });
}
/// `mzipWithRep`: the same operation as liftR2.
template <class Fn, class FA, class FB>
auto mzipWithRep(Fn h, const FA& a, const FB& b) {
  return liftR2(std::move(h), a, b);
}
/// `mzipRep a b`: the pair of the two values at every index.
template <class FA, class FB>
auto mzipRep(const FA& a, const FB& b) {
  using A = base::ElemOf<FA>;
  using B = base::ElemOf<FB>;
  return liftR2([](const A& x, const B& y) { return std::pair<A, B>(x, y); }, a, b);
}
/// `bindRep m g`: the diagonal, g's container read at the index that selected it.
template <class FA, class K>
auto bindRep(const FA& m, K g) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate(
      [m, g](const Rep<F>& k) { return Representable<F>::index(g(Representable<F>::index(m, k)), k); });
}

namespace detail {
/// Ties x = step(x) through a Lazy cell that refers to itself weakly (a strong self-reference
/// would never be freed); a step that demands its own result raises NonTermination.
template <class T, class Step>
T knot(Step step) {
  auto cell = std::make_shared<std::optional<base::Lazy<T>>>();
  std::weak_ptr<std::optional<base::Lazy<T>>> weak = cell;
  cell->emplace([weak, step]() -> T { return step(weak.lock()->value()); });
  return cell->value().force();
}
}  // namespace detail

/// `mfixRep g`: at index k the value x with x = index (g x) k. g receives x pending and must build
/// its container without demanding it.
template <class F, class A, class G>
auto mfixRep(G g) {
  return Representable<F>::tabulate([g](const Rep<F>& k) {
    return detail::knot<A>([g, k](const base::Lazy<A>& x) { return Representable<F>::index(g(x), k); });
  });
}
/// `askRep`: every position holds its own index.
template <class F>
auto askRep() {
  return Representable<F>::tabulate([](const Rep<F>& k) { return k; });
}
/// `localRep r c`: c read at r of each index.
template <class Fn, class FA>
auto localRep(Fn r, const FA& c) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate([r, c](const Rep<F>& k) { return Representable<F>::index(c, r(k)); });
}
/// `distributeRep wc`: at index k, wc with every container read at k.
template <class F, class WC>
auto distributeRep(const WC& wc) {
  using W = base::TagOf<WC>;
  using C = base::ElemOf<WC>;
  return Representable<F>::tabulate([wc](const Rep<F>& k) {
    return base::Functor<W>::fmap([k](const C& c) { return Representable<F>::index(c, k); }, wc);
  });
}
/// `collectRep g wa`: at index k, wa with every x replaced by g(x) read at k.
template <class F, class Fn, class WA>
auto collectRep(Fn g, const WA& wa) {
  using W = base::TagOf<WA>;
  using A = base::ElemOf<WA>;
  return Representable<F>::tabulate([g, wa](const Rep<F>& k) {
    return base::Functor<W>::fmap([g, k](const A& x) { return Representable<F>::index(g(x), k); }, wa);
  });
}
/// `duplicateRepBy plus c`: position m holds the container that reads c at plus(m, n) at n.
template <class Plus, class FA>
auto duplicateRepBy(Plus plus, const FA& c) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate([plus, c](const Rep<F>& m) {
    return Representable<F>::tabulate([plus, c, m](const Rep<F>& n) { return Representable<F>::index(c, plus(m, n)); });
  });
}
/// `extendRepBy plus g c`: g applied to each container of duplicateRepBy plus c.
template <class Plus, class Fn, class FA>
auto extendRepBy(Plus plus, Fn g, const FA& c) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate([plus, g, c](const Rep<F>& m) {
    return g(
        Representable<F>::tabulate([plus, c, m](const Rep<F>& n) { return Representable<F>::index(c, plus(m, n)); }));
  });
}
/// `extractRepBy r c`: c at r (the index comes first).
template <class FA>
auto extractRepBy(const Rep<base::TagOf<FA>>& r, const FA& c) {
  return Representable<base::TagOf<FA>>::index(c, r);
}

namespace detail {
template <class R>
struct SemigroupPlus {
  R operator()(const R& m, const R& n) const { return base::Semigroup<R>::sappend(m, n); }
};
template <class R>
struct MonoidPlus {
  R operator()(const R& m, const R& n) const { return base::Monoid<R>::mappend(m, n); }
};
}  // namespace detail

/// `duplicatedRep`: duplicateRepBy with the index semigroup's `<>`.
template <class FA>
requires base::IsSemigroup<Rep<base::TagOf<FA>>>
auto duplicatedRep(const FA& c) { return duplicateRepBy(detail::SemigroupPlus<Rep<base::TagOf<FA>>>{}, c); }
/// `extendedRep`: extendRepBy with the index semigroup's `<>`.
template <class Fn, class FA>
requires base::IsSemigroup<Rep<base::TagOf<FA>>>
auto extendedRep(Fn g, const FA& c) {
  return extendRepBy(detail::SemigroupPlus<Rep<base::TagOf<FA>>>{}, std::move(g), c);
}
/// `duplicateRep`: duplicateRepBy with the index monoid's mappend.
template <class FA>
requires base::IsMonoid<Rep<base::TagOf<FA>>>
auto duplicateRep(const FA& c) { return duplicateRepBy(detail::MonoidPlus<Rep<base::TagOf<FA>>>{}, c); }
/// `extendRep`: extendRepBy with the index monoid's mappend.
template <class Fn, class FA>
requires base::IsMonoid<Rep<base::TagOf<FA>>>
auto extendRep(Fn g, const FA& c) { return extendRepBy(detail::MonoidPlus<Rep<base::TagOf<FA>>>{}, std::move(g), c); }
/// `extractRep`: c at mempty.
template <class FA>
requires base::IsMonoid<Rep<base::TagOf<FA>>>
auto extractRep(const FA& c) {
  return Representable<base::TagOf<FA>>::index(c, base::Monoid<Rep<base::TagOf<FA>>>::mempty());
}
/// `imapRep g c`: g of the index and the value, at every index.
template <class Fn, class FA>
auto imapRep(Fn g, const FA& c) {
  using F = base::TagOf<FA>;
  return Representable<F>::tabulate([g, c](const Rep<F>& l) { return g(l, Representable<F>::index(c, l)); });
}
/// `ifoldMapRep g c`: the values g(l, c at l) combined in the container's own fold order.
template <class Fn, class FA>
auto ifoldMapRep(Fn g, const FA& c) {
  return base::Foldable<base::TagOf<FA>>::fold(imapRep(std::move(g), c));
}
/// `itraverseRep g c`: the effects g(l, c at l) run in the container's own traversal order.
template <class Fn, class FA>
auto itraverseRep(Fn g, const FA& c) {
  auto effects = imapRep(std::move(g), c);
  using G = base::TagOf<base::ElemOf<decltype(effects)>>;
  return base::Traversable<base::TagOf<FA>>::template sequenceA<G>(effects);
}
/// `tabulated` over the function profunctor: a function between containers seen as one between
/// the functions they represent (inputs built with tabulate, outputs of the functor H read with
/// index).
template <class F, class G, class P>
auto tabulated(P p) {
  return [p](const auto& h) {
    auto out = p(Representable<F>::tabulate(h));
    using GB = base::ElemOf<decltype(out)>;
    using B = base::ElemOf<GB>;
    return base::Functor<base::TagOf<decltype(out)>>::fmap(
        [](const GB& gb) {
          return std::function<B(const Rep<G>&)>([gb](const Rep<G>& k) { return Representable<G>::index(gb, k); });
        },
        out);
  };
}

// ---------------------------------------------------------------------------
// Co: the derived operations as instances

/// A container of F whose instances are the derived operations.
template <class F, class A>
struct Co {
  base::App<F, A> unCo;
};
/// The tag of Co over F.
template <class F>
struct CoF {
  template <class A>
  using apply = Co<F, A>;
};
/// The transformer tag of Co (for `lower`).
struct CoT {
  template <class W>
  using apply = CoF<W>;
};

namespace detail {
template <class F, class FA>
Co<F, base::ElemOf<FA>> co(FA x) {
  return {std::move(x)};
}
}  // namespace detail

/// Co's index type is F's; tabulate and index are F's.
template <class F>
requires IsRepresentable<F>
struct Representable<CoF<F>> : RepresentableDefaults<CoF<F>> {
  using Rep = typename Representable<F>::Rep;
  template <class Fn>
  static auto tabulate(Fn h) {
    return detail::co<F>(Representable<F>::tabulate(std::move(h)));
  }
  template <class A>
  static A index(const Co<F, A>& c, const Rep& k) {
    return Representable<F>::index(c.unCo, k);
  }
};

}  // namespace adjunctions::functor::rep

template <class F, class A>
struct base::TagTraits<adjunctions::functor::rep::Co<F, A>> {
  using tag = adjunctions::functor::rep::CoF<F>;
  using elem = A;
};
template <class F, class A>
struct comonad::TransTraits<adjunctions::functor::rep::Co<F, A>> {
  using trans = adjunctions::functor::rep::CoT;
};

namespace base {

/// F's own fmap.
template <class F>
requires IsFunctor<F>
struct Functor<adjunctions::functor::rep::CoF<F>> : FunctorDefaults<adjunctions::functor::rep::CoF<F>> {
  template <class Fn, class A>
  static adjunctions::functor::rep::Co<F, Result<Fn&, const A&>> fmap(Fn&& f,
                                                                      const adjunctions::functor::rep::Co<F, A>& x) {
    return {Functor<F>::fmap(std::forward<Fn>(f), x.unCo)};
  }
};

/// `<.>` is apRep.
template <class F>
requires adjunctions::functor::rep::IsRepresentable<F>
struct Apply<adjunctions::functor::rep::CoF<F>> : ApplyDefaults<adjunctions::functor::rep::CoF<F>> {
  template <class Fn, class A>
  static auto apF(const adjunctions::functor::rep::Co<F, Fn>& f, const adjunctions::functor::rep::Co<F, A>& x) {
    return adjunctions::functor::rep::apRep(f, x);
  }
};

/// pure is pureRep, `<*>` is apRep.
template <class F>
requires adjunctions::functor::rep::IsRepresentable<F>
struct Applicative<adjunctions::functor::rep::CoF<F>> : ApplicativeDefaults<adjunctions::functor::rep::CoF<F>> {
  template <class A>
  static auto pure(A&& x) {
    return adjunctions::functor::rep::pureRep<adjunctions::functor::rep::CoF<F>>(std::decay_t<A>(std::forward<A>(x)));
  }
  template <class Fn, class A>
  static auto ap(const adjunctions::functor::rep::Co<F, Fn>& f, const adjunctions::functor::rep::Co<F, A>& x) {
    return adjunctions::functor::rep::apRep(f, x);
  }
};

/// `>>-` is bindRep; join reads the inner container at the index that selected it.
template <class F>
requires adjunctions::functor::rep::IsRepresentable<F>
struct Bind<adjunctions::functor::rep::CoF<F>> : BindDefaults<adjunctions::functor::rep::CoF<F>> {
  template <class A, class K>
  static auto bindF(const adjunctions::functor::rep::Co<F, A>& m, K k) {
    return adjunctions::functor::rep::bindRep(m, std::move(k));
  }
  template <class A>
  static auto join(const adjunctions::functor::rep::Co<F, adjunctions::functor::rep::Co<F, A>>& mm) {
    return adjunctions::functor::rep::bindRep(mm, [](const adjunctions::functor::rep::Co<F, A>& m) { return m; });
  }
};

/// `>>=` is bindRep; `m >> n` is a copy of n that never reads m.
template <class F>
requires adjunctions::functor::rep::IsRepresentable<F>
struct Monad<adjunctions::functor::rep::CoF<F>> : MonadDefaults<adjunctions::functor::rep::CoF<F>> {
  template <class A, class K>
  static auto bind(const adjunctions::functor::rep::Co<F, A>& m, K k) {
    return adjunctions::functor::rep::bindRep(m, std::move(k));
  }
  template <class A, class B>
  static adjunctions::functor::rep::Co<F, B> then(const adjunctions::functor::rep::Co<F, A>&,
                                                  const adjunctions::functor::rep::Co<F, B>& n) {
    using R = adjunctions::functor::rep::Rep<F>;
    return {adjunctions::functor::rep::Representable<F>::tabulate(
        [c = n.unCo](const R& k) { return adjunctions::functor::rep::Representable<F>::index(c, k); })};
  }
};

/// The environment is the index: ask is askRep, local is localRep, reader h holds h k at k.
template <class F>
requires adjunctions::functor::rep::IsRepresentable<F>
struct MonadReader<adjunctions::functor::rep::CoF<F>> : MonadReaderDefaults<adjunctions::functor::rep::CoF<F>> {
  using env_type = adjunctions::functor::rep::Rep<F>;
  static auto ask() { return adjunctions::functor::rep::askRep<adjunctions::functor::rep::CoF<F>>(); }
  template <class Fn, class A>
  static adjunctions::functor::rep::Co<F, A> local(Fn h, const adjunctions::functor::rep::Co<F, A>& m) {
    return adjunctions::functor::rep::localRep(std::move(h), m);
  }
  template <class Fn>
  static auto reader(Fn h) {
    return adjunctions::functor::rep::Representable<adjunctions::functor::rep::CoF<F>>::tabulate(std::move(h));
  }
};

/// extended is extendedRep (an index semigroup suffices).
template <class F>
requires adjunctions::functor::rep::IsRepresentable<F> && IsSemigroup<adjunctions::functor::rep::Rep<F>>
struct Extend<adjunctions::functor::rep::CoF<F>> : ExtendDefaults<adjunctions::functor::rep::CoF<F>> {
  template <class Fn, class A>
  static auto extended(Fn f, const adjunctions::functor::rep::Co<F, A>& w) {
    return adjunctions::functor::rep::extendedRep(std::move(f), w);
  }
};

}  // namespace base

namespace comonad {

/// distribute is distributeRep, collect is collectRep.
template <class F>
requires adjunctions::functor::rep::IsRepresentable<F>
struct Distributive<adjunctions::functor::rep::CoF<F>> : DistributiveDefaults<adjunctions::functor::rep::CoF<F>> {
  template <class WC>
  requires base::HasTag<WC>
  static auto distribute(const WC& wc) {
    return adjunctions::functor::rep::distributeRep<adjunctions::functor::rep::CoF<F>>(wc);
  }
  template <class Fn, class WA>
  requires base::HasTag<WA>
  static auto collect(Fn g, const WA& wa) {
    return adjunctions::functor::rep::collectRep<adjunctions::functor::rep::CoF<F>>(std::move(g), wa);
  }
};

/// extract is extractRep, extend is extendRep (the index must be a monoid).
template <class F>
requires adjunctions::functor::rep::IsRepresentable<F> && base::IsMonoid<adjunctions::functor::rep::Rep<F>>
struct Comonad<adjunctions::functor::rep::CoF<F>> : ComonadDefaults<adjunctions::functor::rep::CoF<F>> {
  template <class A>
  static A extract(const adjunctions::functor::rep::Co<F, A>& w) {
    return adjunctions::functor::rep::extractRep(w);
  }
  template <class Fn, class A>
  static auto extend(Fn f, const adjunctions::functor::rep::Co<F, A>& w) {
    return adjunctions::functor::rep::extendRep(std::move(f), w);
  }
};

/// lower is unCo.
template <>
struct ComonadTrans<adjunctions::functor::rep::CoT> {
  template <class W, class A>
  static base::App<W, A> lower(const adjunctions::functor::rep::Co<W, A>& x) {
    return x.unCo;
  }
};

}  // namespace comonad

namespace adjunctions::functor::rep {

/// A Distributive instance for a representable tag, through distributeRep and collectRep.
template <class F>
struct DistributiveFromRep : ::comonad::DistributiveDefaults<F> {
  template <class WC>
  requires base::HasTag<WC>
  static auto distribute(const WC& wc) { return distributeRep<F>(wc); }
  template <class Fn, class WA>
  requires base::HasTag<WA>
  static auto collect(Fn g, const WA& wa) { return collectRep<F>(std::move(g), wa); }
};

}  // namespace adjunctions::functor::rep

namespace adjunctions {
using functor::rep::Co;
using functor::rep::CoF;
using functor::rep::IsRepresentable;
using functor::rep::Rep;
using functor::rep::Representable;
using functor::rep::RepresentableDefaults;
}  // namespace adjunctions
