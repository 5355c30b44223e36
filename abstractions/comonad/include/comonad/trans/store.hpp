#pragma once
// StoreT s w a: inside the comonad w, a function from positions to values (the accessor),
// together with the current position. Both fields are Lazy: `seek t x` builds its result
// without demanding anything of x, so `pos (seek t x)` is t even when x's fields fail.
//
// The module's own `pos`, `peek`, `peeks`, `seek`, `seeks` and `experiment` live in
// `comonad::trans::store` (the ComonadStore operations of the same names are in `comonad`).
#include <functional>
#include <type_traits>
#include <utility>

#include "base/applicative.hpp"
#include "base/lazy.hpp"
#include "comonad/class.hpp"
#include "comonad/env/class.hpp"
#include "comonad/hoist/class.hpp"
#include "comonad/store/class.hpp"
#include "comonad/traced/class.hpp"
#include "comonad/trans/class.hpp"

namespace comonad::trans::store {

template <class S, class W, class A>
struct StoreT {
  using Accessor = base::App<W, std::function<A(S)>>;
  base::Lazy<Accessor> accessor;
  base::Lazy<S> position;

  StoreT(base::Lazy<Accessor> g, base::Lazy<S> s) : accessor(std::move(g)), position(std::move(s)) {}
  StoreT(Accessor g, S s)
      : accessor(base::Lazy<Accessor>::ready(std::move(g))), position(base::Lazy<S>::ready(std::move(s))) {}
};

/// The tag of StoreT<S, W, A> in A.
template <class S, class W>
struct StoreTF {
  template <class A>
  using apply = StoreT<S, W, A>;
};
/// The transformer tag of StoreT over the inner tag.
template <class S>
struct StoreTT {
  template <class W>
  using apply = StoreTF<S, W>;
};

/// `store f s`: over the identity functor.
template <class S, class Fn>
auto store(Fn f, S s) {
  using A = base::Result<Fn&, const S&>;
  return StoreT<S, base::IdentityF, A>(base::Identity<std::function<A(S)>>{std::function<A(S)>(std::move(f))},
                                       std::move(s));
}
/// `runStore`: the pair (function, position).
template <class S, class A>
std::pair<std::function<A(S)>, S> runStore(const StoreT<S, base::IdentityF, A>& x) {
  return {x.accessor.force().runIdentity, x.position.force()};
}
/// `runStoreT`: the pair (accessor, position).
template <class S, class W, class A>
std::pair<base::App<W, std::function<A(S)>>, S> runStoreT(const StoreT<S, W, A>& x) {
  return {x.accessor.force(), x.position.force()};
}
template <class S, class W, class A>
S pos(const StoreT<S, W, A>& x) {
  return x.position.force();
}
/// Moves to s2; nothing of x is demanded.
template <class S, class W, class A>
StoreT<S, W, A> seek(S s2, const StoreT<S, W, A>& x) {
  return {x.accessor, base::Lazy<S>::ready(std::move(s2))};
}
/// x focused at f of its position (computed on demand).
template <class Fn, class S, class W, class A>
StoreT<S, W, A> seeks(Fn f, const StoreT<S, W, A>& x) {
  return {x.accessor, base::Lazy<S>([f, s = x.position]() mutable -> S { return f(s.force()); })};
}
/// The value at s2 (the focused accessor function applied there).
template <class S, class W, class A>
A peek(const S& s2, const StoreT<S, W, A>& x) {
  return comonad::detail::extractView<W>(x.accessor.force())(s2);
}
template <class Fn, class S, class W, class A>
A peeks(Fn&& f, const StoreT<S, W, A>& x) {
  return comonad::detail::extractView<W>(x.accessor.force())(std::forward<Fn>(f)(x.position.force()));
}
/// The values at every position that f proposes, in f's functor.
template <class Fn, class S, class W, class A>
auto experiment(Fn&& f, const StoreT<S, W, A>& x) {
  auto where = std::forward<Fn>(f)(x.position.force());
  return base::Functor<base::TagOf<decltype(where)>>::fmap(comonad::detail::extractView<W>(x.accessor.force()), where);
}

}  // namespace comonad::trans::store

namespace comonad {
using trans::store::runStore;
using trans::store::runStoreT;
using trans::store::store;
using trans::store::StoreT;
using trans::store::StoreTF;
using trans::store::StoreTT;

template <class S, class W, class A>
struct TransTraits<StoreT<S, W, A>> {
  using trans = StoreTT<S>;
};
}  // namespace comonad

template <class S, class W, class A>
struct base::TagTraits<comonad::StoreT<S, W, A>> {
  using tag = comonad::StoreTF<S, W>;
  using elem = A;
};

namespace base {

template <class S, class W>
requires IsFunctor<W>
struct Functor<comonad::StoreTF<S, W>> : FunctorDefaults<comonad::StoreTF<S, W>> {
  template <class Fn, class A>
  static comonad::StoreT<S, W, Result<Fn&, const A&>> fmap(Fn&& f, const comonad::StoreT<S, W, A>& x) {
    using B = Result<Fn&, const A&>;
    using G = App<W, std::function<B(S)>>;
    return {Lazy<G>([f = std::decay_t<Fn>(std::forward<Fn>(f)), g = x.accessor] {
              return Functor<W>::fmap(
                  [f](const std::function<A(S)>& p) {
                    return std::function<B(S)>([f, p](S s) mutable { return f(p(s)); });
                  },
                  g.force());
            }),
            x.position};
  }
  /// Every accessor replaced by one that ignores the position (the old one is never called).
  template <class B, class A>
  static comonad::StoreT<S, W, B> replaceWith(const B& b, const comonad::StoreT<S, W, A>& x) {
    using G = App<W, std::function<B(S)>>;
    return {Lazy<G>([b, g = x.accessor] {
              return Functor<W>::fmap(
                  [b](const std::function<A(S)>&) { return std::function<B(S)>([b](S) { return b; }); }, g.force());
            }),
            x.position};
  }
};

/// Positions combine with the monoid's mappend, left operand first.
template <class S, class W>
requires IsMonoid<S> && IsApplicative<W>
struct Applicative<comonad::StoreTF<S, W>> : ApplicativeDefaults<comonad::StoreTF<S, W>> {
  template <class X>
  static comonad::StoreT<S, W, std::decay_t<X>> pure(X&& x) {
    using A = std::decay_t<X>;
    return {Applicative<W>::pure(std::function<A(S)>([x = A(std::forward<X>(x))](S) { return x; })),
            Monoid<S>::mempty()};
  }
  template <class Fn, class A>
  static comonad::StoreT<S, W, Result<const Fn&, const A&>> ap(const comonad::StoreT<S, W, Fn>& x,
                                                               const comonad::StoreT<S, W, A>& y) {
    using B = Result<const Fn&, const A&>;
    using G = App<W, std::function<B(S)>>;
    return {Lazy<G>([g1 = x.accessor, g2 = y.accessor] {
              return Applicative<W>::ap(Functor<W>::fmap(comonad::detail::pointwise<S, Fn, A>, g1.force()), g2.force());
            }),
            Lazy<S>([s1 = x.position, s2 = y.position] { return Monoid<S>::mappend(s1.force(), s2.force()); })};
  }
};

}  // namespace base

namespace comonad {

template <class S, class W>
requires IsComonad<W>
struct Comonad<StoreTF<S, W>> : ComonadDefaults<StoreTF<S, W>> {
  template <class A>
  static A extract(const StoreT<S, W, A>& x) {
    return comonad::detail::extractView<W>(x.accessor.force())(x.position.force());
  }
  template <class A>
  static StoreT<S, W, StoreT<S, W, A>> duplicate(const StoreT<S, W, A>& x) {
    using G = base::App<W, std::function<A(S)>>;
    using R = base::App<W, std::function<StoreT<S, W, A>(S)>>;
    return {base::Lazy<R>([g = x.accessor] {
              return Comonad<W>::extend(
                  [](const G& here) {
                    auto shared = base::Lazy<G>::ready(here);  // one cell per place, shared by every position
                    return std::function<StoreT<S, W, A>(S)>(
                        [shared](S t) { return StoreT<S, W, A>(shared, base::Lazy<S>::ready(std::move(t))); });
                  },
                  g.force());
            }),
            x.position};
  }
  /// Defined directly: each place's accessor becomes t -> f (StoreT here t).
  template <class Fn, class A>
  static StoreT<S, W, base::Result<Fn&, const StoreT<S, W, A>&>> extend(Fn&& f, const StoreT<S, W, A>& x) {
    using B = base::Result<Fn&, const StoreT<S, W, A>&>;
    using G = base::App<W, std::function<A(S)>>;
    using R = base::App<W, std::function<B(S)>>;
    return {base::Lazy<R>([f = std::decay_t<Fn>(std::forward<Fn>(f)), g = x.accessor] {
              return Comonad<W>::extend(
                  [f](const G& here) {
                    auto shared = base::Lazy<G>::ready(here);  // one cell per place, shared by every position
                    return std::function<B(S)>([f, shared](S t) mutable {
                      return f(StoreT<S, W, A>(shared, base::Lazy<S>::ready(std::move(t))));
                    });
                  },
                  g.force());
            }),
            x.position};
  }
};

/// Positions combine with the semigroup's `<>`, left operand first.
template <class S, class W>
requires base::IsSemigroup<S> && IsComonadApply<W>
struct ComonadApply<StoreTF<S, W>> : ComonadApplyDefaults<StoreTF<S, W>> {
  template <class Fn, class A>
  static StoreT<S, W, base::Result<const Fn&, const A&>> apW(const StoreT<S, W, Fn>& x, const StoreT<S, W, A>& y) {
    using B = base::Result<const Fn&, const A&>;
    using G = base::App<W, std::function<B(S)>>;
    return {base::Lazy<G>([g1 = x.accessor, g2 = y.accessor] {
              return ComonadApply<W>::apW(base::Functor<W>::fmap(detail::pointwise<S, Fn, A>, g1.force()), g2.force());
            }),
            base::Lazy<S>(
                [s1 = x.position, s2 = y.position] { return base::Semigroup<S>::sappend(s1.force(), s2.force()); })};
  }
};

template <class S>
struct ComonadTrans<StoreTT<S>> {
  /// Every accessor function read at the current position.
  template <class W, class A>
  static base::App<W, A> lower(const StoreT<S, W, A>& x) {
    S s = x.position.force();
    return base::Functor<W>::fmap([s](const std::function<A(S)>& p) { return p(s); }, x.accessor.force());
  }
};

template <class S>
struct ComonadHoist<StoreTT<S>> {
  template <class L, class W, class A>
  static auto cohoist(L l, const StoreT<S, W, A>& x) {
    using V = base::TagOf<decltype(l(x.accessor.force()))>;
    using G = base::App<V, std::function<A(S)>>;
    return StoreT<S, V, A>(base::Lazy<G>([l, g = x.accessor]() mutable { return l(g.force()); }), x.position);
  }
};

// Companion interfaces: StoreT owns the store and passes environment and trace through.

template <class S, class W>
requires IsComonad<W>
struct ComonadStore<StoreTF<S, W>> {
  using pos_type = S;
  template <class A>
  static S pos(const StoreT<S, W, A>& x) {
    return trans::store::pos(x);
  }
  template <class A>
  static A peek(const S& s, const StoreT<S, W, A>& x) {
    return trans::store::peek(s, x);
  }
  template <class Fn, class A>
  static A peeks(Fn&& f, const StoreT<S, W, A>& x) {
    return trans::store::peeks(std::forward<Fn>(f), x);
  }
  template <class A>
  static StoreT<S, W, A> seek(const S& s, const StoreT<S, W, A>& x) {
    return trans::store::seek(s, x);
  }
  template <class Fn, class A>
  static StoreT<S, W, A> seeks(Fn f, const StoreT<S, W, A>& x) {
    return trans::store::seeks(std::move(f), x);
  }
  template <class Fn, class A>
  static auto experiment(Fn&& f, const StoreT<S, W, A>& x) {
    return trans::store::experiment(std::forward<Fn>(f), x);
  }
};

template <class S, class W>
requires IsComonadEnv<W>
struct ComonadEnv<StoreTF<S, W>> {
  using env_type = typename ComonadEnv<W>::env_type;
  template <class A>
  static env_type ask(const StoreT<S, W, A>& x) {
    return ComonadEnv<W>::ask(ComonadTrans<StoreTT<S>>::lower(x));
  }
};

template <class S, class W>
requires IsComonadTraced<W>
struct ComonadTraced<StoreTF<S, W>> {
  using trace_type = typename ComonadTraced<W>::trace_type;
  template <class A>
  static A trace(const trace_type& m, const StoreT<S, W, A>& x) {
    return ComonadTraced<W>::trace(m, ComonadTrans<StoreTT<S>>::lower(x));
  }
};

}  // namespace comonad
