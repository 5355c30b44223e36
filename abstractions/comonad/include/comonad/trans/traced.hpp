#pragma once
// TracedT m w a: inside the comonad w, functions from a trace argument (a monoid) to values.
// The focus is at mempty; moving along the trace combines arguments with mappend, the one
// already travelled first. The one field is Lazy: wrapping and unwrapping evaluate nothing.
//
// The module's own `trace` lives in `comonad::trans::traced` (the ComonadTraced operation of the
// same name is in `comonad`).
#include <functional>
#include <type_traits>
#include <utility>

#include "base/applicative.hpp"
#include "base/lazy.hpp"
#include "base/monoid.hpp"
#include "comonad/class.hpp"
#include "comonad/distributive.hpp"
#include "comonad/env/class.hpp"
#include "comonad/hoist/class.hpp"
#include "comonad/store/class.hpp"
#include "comonad/traced/class.hpp"
#include "comonad/trans/class.hpp"

namespace comonad::trans::traced {

template <class M, class W, class A>
struct TracedT {
  using Field = base::App<W, std::function<A(M)>>;
  base::Lazy<Field> wrapped;

  explicit TracedT(base::Lazy<Field> g) : wrapped(std::move(g)) {}
  explicit TracedT(Field g) : wrapped(base::Lazy<Field>::ready(std::move(g))) {}
};

/// The tag of TracedT<M, W, A> in A.
template <class M, class W>
struct TracedTF {
  template <class A>
  using apply = TracedT<M, W, A>;
};
/// The transformer tag of TracedT over the inner tag.
template <class M>
struct TracedTT {
  template <class W>
  using apply = TracedTF<M, W>;
};

/// The field: a `w` of functions from the trace argument.
template <class M, class W, class A>
base::App<W, std::function<A(M)>> runTracedT(const TracedT<M, W, A>& x) {
  return x.wrapped.force();
}
/// `traced f`: over the identity functor.
template <class M, class Fn>
auto traced(Fn f) {
  using A = base::Result<Fn&, const M&>;
  return TracedT<M, base::IdentityF, A>(base::Identity<std::function<A(M)>>{std::function<A(M)>(std::move(f))});
}
template <class M, class A>
std::function<A(M)> runTraced(const TracedT<M, base::IdentityF, A>& x) {
  return x.wrapped.force().runIdentity;
}
/// The focused function applied to t.
template <class M, class W, class A>
A trace(const M& t, const TracedT<M, W, A>& x) {
  return comonad::detail::extractView<W>(x.wrapped.force())(t);
}

namespace detail {
template <class M, class W, class A, class Step>
auto mapAccessors(const TracedT<M, W, A>& x, Step step) {
  using F = base::Result<Step&, const std::function<A(M)>&>;
  using B = base::ElemOf<F>;
  using G = base::App<W, std::function<B(M)>>;
  return TracedT<M, W, B>(
      base::Lazy<G>([g = x.wrapped, step]() mutable { return base::Functor<W>::fmap(step, g.force()); }));
}
}  // namespace detail

/// Each accessor p becomes t -> (p t, t).
template <class M, class W, class A>
TracedT<M, W, std::pair<A, M>> listen(const TracedT<M, W, A>& x) {
  return detail::mapAccessors(x, [](const std::function<A(M)>& p) {
    return std::function<std::pair<A, M>(M)>([p](M t) { return std::pair<A, M>(p(t), t); });
  });
}
/// Each accessor p becomes t -> (p t, h t).
template <class Fn, class M, class W, class A>
auto listens(Fn h, const TracedT<M, W, A>& x) {
  using C = base::Result<Fn&, const M&>;
  return detail::mapAccessors(x, [h](const std::function<A(M)>& p) {
    return std::function<std::pair<A, C>(M)>([p, h](M t) mutable { return std::pair<A, C>(p(t), h(t)); });
  });
}
/// Each accessor p becomes t -> p (h t).
template <class Fn, class M, class W, class A>
TracedT<M, W, A> censor(Fn h, const TracedT<M, W, A>& x) {
  return detail::mapAccessors(x, [h](const std::function<A(M)>& p) {
    return std::function<A(M)>([p, h](M t) mutable { return p(h(std::move(t))); });
  });
}

}  // namespace comonad::trans::traced

namespace comonad {
using trans::traced::censor;
using trans::traced::listen;
using trans::traced::listens;
using trans::traced::runTraced;
using trans::traced::runTracedT;
using trans::traced::traced;
using trans::traced::TracedT;
using trans::traced::TracedTF;
using trans::traced::TracedTT;

template <class M, class W, class A>
struct TransTraits<TracedT<M, W, A>> {
  using trans = TracedTT<M>;
};
}  // namespace comonad

template <class M, class W, class A>
struct base::TagTraits<comonad::TracedT<M, W, A>> {
  using tag = comonad::TracedTF<M, W>;
  using elem = A;
};

namespace base {

template <class M, class W>
requires IsFunctor<W>
struct Functor<comonad::TracedTF<M, W>> : FunctorDefaults<comonad::TracedTF<M, W>> {
  template <class Fn, class A>
  static comonad::TracedT<M, W, Result<Fn&, const A&>> fmap(Fn&& f, const comonad::TracedT<M, W, A>& x) {
    using B = Result<Fn&, const A&>;
    return comonad::trans::traced::detail::mapAccessors(
        x, [f = std::decay_t<Fn>(std::forward<Fn>(f))](const std::function<A(M)>& p) {
          return std::function<B(M)>([f, p](M t) mutable { return f(p(std::move(t))); });
        });
  }
  /// Every accessor replaced by one that ignores the trace argument (the old one is never called).
  template <class B, class A>
  static comonad::TracedT<M, W, B> replaceWith(const B& b, const comonad::TracedT<M, W, A>& x) {
    return comonad::trans::traced::detail::mapAccessors(
        x, [b](const std::function<A(M)>&) { return std::function<B(M)>([b](M) { return b; }); });
  }
};

/// The trace monoid plays no part: pure ignores the argument, <*> applies at the same one.
template <class M, class W>
requires IsApplicative<W>
struct Applicative<comonad::TracedTF<M, W>> : ApplicativeDefaults<comonad::TracedTF<M, W>> {
  template <class X>
  static comonad::TracedT<M, W, std::decay_t<X>> pure(X&& x) {
    using A = std::decay_t<X>;
    return comonad::TracedT<M, W, A>(
        Applicative<W>::pure(std::function<A(M)>([x = A(std::forward<X>(x))](M) { return x; })));
  }
  template <class Fn, class A>
  static comonad::TracedT<M, W, Result<const Fn&, const A&>> ap(const comonad::TracedT<M, W, Fn>& x,
                                                                const comonad::TracedT<M, W, A>& y) {
    using B = Result<const Fn&, const A&>;
    using G = App<W, std::function<B(M)>>;
    return comonad::TracedT<M, W, B>(Lazy<G>([g1 = x.wrapped, g2 = y.wrapped] {
      return Applicative<W>::ap(Functor<W>::fmap(comonad::detail::pointwise<M, Fn, A>, g1.force()), g2.force());
    }));
  }
};

}  // namespace base

namespace comonad {

template <class M, class W>
requires IsComonad<W> && base::IsMonoid<M>
struct Comonad<TracedTF<M, W>> : ComonadDefaults<TracedTF<M, W>> {
  template <class A>
  static A extract(const TracedT<M, W, A>& x) {
    return comonad::detail::extractView<W>(x.wrapped.force())(base::Monoid<M>::mempty());
  }
  /// At a place g' and argument t: f of g' with every accessor p read at mappend t u.
  template <class Fn, class A>
  static TracedT<M, W, base::Result<Fn&, const TracedT<M, W, A>&>> extend(Fn&& f, const TracedT<M, W, A>& x) {
    using B = base::Result<Fn&, const TracedT<M, W, A>&>;
    using G = base::App<W, std::function<A(M)>>;
    using R = base::App<W, std::function<B(M)>>;
    return TracedT<M, W, B>(base::Lazy<R>([f = std::decay_t<Fn>(std::forward<Fn>(f)), g = x.wrapped] {
      return Comonad<W>::extend(
          [f](const G& here) {
            return std::function<B(M)>([f, here](M t) mutable {
              auto shifted = base::Functor<W>::fmap(
                  [t](const std::function<A(M)>& p) {
                    return std::function<A(M)>([p, t](M u) { return p(base::Monoid<M>::mappend(t, u)); });
                  },
                  here);
              return f(TracedT<M, W, A>(std::move(shifted)));
            });
          },
          g.force());
    }));
  }
};

template <class M, class W>
requires IsComonadApply<W> && base::IsMonoid<M>
struct ComonadApply<TracedTF<M, W>> : ComonadApplyDefaults<TracedTF<M, W>> {
  template <class Fn, class A>
  static TracedT<M, W, base::Result<const Fn&, const A&>> apW(const TracedT<M, W, Fn>& x, const TracedT<M, W, A>& y) {
    using B = base::Result<const Fn&, const A&>;
    using G = base::App<W, std::function<B(M)>>;
    return TracedT<M, W, B>(base::Lazy<G>([g1 = x.wrapped, g2 = y.wrapped] {
      return ComonadApply<W>::apW(base::Functor<W>::fmap(detail::pointwise<M, Fn, A>, g1.force()), g2.force());
    }));
  }
};

template <class M>
requires base::IsMonoid<M>
struct ComonadTrans<TracedTT<M>> {
  /// Every accessor function read at mempty.
  template <class W, class A>
  static base::App<W, A> lower(const TracedT<M, W, A>& x) {
    return base::Functor<W>::fmap([](const std::function<A(M)>& p) { return p(base::Monoid<M>::mempty()); },
                                  x.wrapped.force());
  }
};

template <class M>
struct ComonadHoist<TracedTT<M>> {
  template <class L, class W, class A>
  static auto cohoist(L l, const TracedT<M, W, A>& x) {
    using V = base::TagOf<decltype(l(x.wrapped.force()))>;
    using G = base::App<V, std::function<A(M)>>;
    return TracedT<M, V, A>(base::Lazy<G>([l, g = x.wrapped]() mutable { return l(g.force()); }));
  }
};

/// distribute fx: the inner functions collected with w's collect, then turned inside out: at
/// each place, t -> fx's structure with every accessor function applied to t.
template <class M, class W>
requires IsDistributive<W>
struct Distributive<TracedTF<M, W>> : DistributiveDefaults<TracedTF<M, W>> {
  template <class FX>
  requires base::HasTag<FX>
  static auto distribute(const FX& fx) {
    using F = base::TagOf<FX>;
    using T = base::ElemOf<FX>;  // a TracedT<M, W, A>
    using A = base::ElemOf<T>;
    using FP = base::App<F, std::function<A(M)>>;
    using FA = base::App<F, A>;
    using G = base::App<W, std::function<FA(M)>>;
    return TracedT<M, W, FA>(base::Lazy<G>([fx] {
      auto collected = Distributive<W>::collect([](const T& x) { return x.wrapped.force(); }, fx);
      return base::Functor<W>::fmap(
          [](const FP& fm) {
            return std::function<FA(M)>(
                [fm](M t) { return base::Functor<F>::fmap([t](const std::function<A(M)>& p) { return p(t); }, fm); });
          },
          collected);
    }));
  }
};

// Companion interfaces: TracedT owns the trace and passes environment and store through.

template <class M, class W>
requires IsComonad<W> && base::IsMonoid<M>
struct ComonadTraced<TracedTF<M, W>> {
  using trace_type = M;
  template <class A>
  static A trace(const M& m, const TracedT<M, W, A>& x) {
    return trans::traced::trace(m, x);
  }
};

template <class M, class W>
requires IsComonadEnv<W> && base::IsMonoid<M>
struct ComonadEnv<TracedTF<M, W>> {
  using env_type = typename ComonadEnv<W>::env_type;
  template <class A>
  static env_type ask(const TracedT<M, W, A>& x) {
    return ComonadEnv<W>::ask(ComonadTrans<TracedTT<M>>::lower(x));
  }
};

template <class M, class W>
requires IsComonadStore<W> && base::IsMonoid<M>
struct ComonadStore<TracedTF<M, W>> : ComonadStoreDefaults<TracedTF<M, W>> {
  using pos_type = typename ComonadStore<W>::pos_type;
  template <class A>
  static pos_type pos(const TracedT<M, W, A>& x) {
    return ComonadStore<W>::pos(ComonadTrans<TracedTT<M>>::lower(x));
  }
  template <class A>
  static A peek(const pos_type& s, const TracedT<M, W, A>& x) {
    return ComonadStore<W>::peek(s, ComonadTrans<TracedTT<M>>::lower(x));
  }
  template <class Fn, class A>
  static auto experiment(Fn&& h, const TracedT<M, W, A>& x) {
    return ComonadStore<W>::experiment(std::forward<Fn>(h), ComonadTrans<TracedTT<M>>::lower(x));
  }
};

}  // namespace comonad
