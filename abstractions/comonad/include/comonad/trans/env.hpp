#pragma once
// EnvT e w a: a value of the comonad w with an environment that travels alongside it. Both
// fields are Lazy: building an EnvT evaluates neither, and an operation that needs only one
// field never demands the other (`extract (EnvT ⊥ w)` is `extract w`).
//
// The module's own operations live in `comonad::trans::env` (its `ask`/`asks` read the field,
// unlike the ComonadEnv operations of the same names in `comonad`); the names that clash with
// nothing are also brought into `comonad`.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/applicative.hpp"
#include "base/foldable.hpp"
#include "base/lazy.hpp"
#include "base/traversable.hpp"
#include "comonad/class.hpp"
#include "comonad/env/class.hpp"
#include "comonad/hoist/class.hpp"
#include "comonad/store/class.hpp"
#include "comonad/traced/class.hpp"
#include "comonad/trans/class.hpp"

namespace comonad::trans::env {

template <class E, class W, class A>
struct EnvT {
  base::Lazy<E> environment;
  base::Lazy<base::App<W, A>> wrapped;

  EnvT(base::Lazy<E> e, base::Lazy<base::App<W, A>> w) : environment(std::move(e)), wrapped(std::move(w)) {}
  EnvT(E e, base::App<W, A> w)
      : environment(base::Lazy<E>::ready(std::move(e))), wrapped(base::Lazy<base::App<W, A>>::ready(std::move(w))) {}
};

/// The tag of EnvT<E, W, A> in A.
template <class E, class W>
struct EnvTF {
  template <class A>
  using apply = EnvT<E, W, A>;
};
/// The transformer tag of EnvT over the inner tag.
template <class E>
struct EnvTT {
  template <class W>
  using apply = EnvTF<E, W>;
};

/// `env e a`: over the identity functor.
template <class E, class A>
EnvT<E, base::IdentityF, A> env(E e, A a) {
  return EnvT<E, base::IdentityF, A>(std::move(e), base::Identity<A>{std::move(a)});
}
/// `runEnv`: the pair (environment, element).
template <class E, class A>
std::pair<E, A> runEnv(const EnvT<E, base::IdentityF, A>& x) {
  return {x.environment.force(), x.wrapped.force().runIdentity};
}
/// `runEnvT`: the pair (environment, wrapped value).
template <class E, class W, class A>
std::pair<E, base::App<W, A>> runEnvT(const EnvT<E, W, A>& x) {
  return {x.environment.force(), x.wrapped.force()};
}
/// The wrapped comonad value.
template <class E, class W, class A>
base::App<W, A> lowerEnvT(const EnvT<E, W, A>& x) {
  return x.wrapped.force();
}
/// The environment field.
template <class E, class W, class A>
E ask(const EnvT<E, W, A>& x) {
  return x.environment.force();
}
/// f of the environment.
template <class Fn, class E, class W, class A>
auto asks(Fn&& f, const EnvT<E, W, A>& x) {
  return std::forward<Fn>(f)(x.environment.force());
}
/// `local f x`: a new environment (computed on demand), the same wrapped value.
template <class Fn, class E, class W, class A>
EnvT<base::Result<Fn&, const E&>, W, A> local(Fn f, const EnvT<E, W, A>& x) {
  using E2 = base::Result<Fn&, const E&>;
  return {base::Lazy<E2>([f, e = x.environment]() mutable { return f(e.force()); }), x.wrapped};
}

}  // namespace comonad::trans::env

namespace comonad {
using trans::env::env;
using trans::env::EnvT;
using trans::env::EnvTF;
using trans::env::EnvTT;
using trans::env::local;
using trans::env::lowerEnvT;
using trans::env::runEnv;
using trans::env::runEnvT;

template <class E, class W, class A>
struct TransTraits<EnvT<E, W, A>> {
  using trans = EnvTT<E>;
};
}  // namespace comonad

template <class E, class W, class A>
struct base::TagTraits<comonad::EnvT<E, W, A>> {
  using tag = comonad::EnvTF<E, W>;
  using elem = A;
};

namespace base {

template <class E, class W>
requires IsFunctor<W>
struct Functor<comonad::EnvTF<E, W>> : FunctorDefaults<comonad::EnvTF<E, W>> {
  template <class Fn, class A>
  static comonad::EnvT<E, W, Result<Fn&, const A&>> fmap(Fn&& f, const comonad::EnvT<E, W, A>& x) {
    using WB = App<W, Result<Fn&, const A&>>;
    return {x.environment, Lazy<WB>([f = std::decay_t<Fn>(std::forward<Fn>(f)), w = x.wrapped] {
              return Functor<W>::fmap(f, w.force());
            })};
  }
  // replaceWith: the default, fmap of the constant function.
};

/// Only foldMap is given; the environment is never visited.
template <class E, class W>
requires IsFoldable<W>
struct Foldable<comonad::EnvTF<E, W>> : FoldableDefaults<comonad::EnvTF<E, W>> {
  template <class Fn, class A>
  static auto foldMap(Fn f, const comonad::EnvT<E, W, A>& x) {
    return Foldable<W>::foldMap(std::move(f), x.wrapped.force());
  }
};

template <class E, class W>
requires IsTraversable<W>
struct Traversable<comonad::EnvTF<E, W>> : TraversableDefaults<comonad::EnvTF<E, W>> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const comonad::EnvT<E, W, A>& x) {
    auto inner = Traversable<W>::template traverse<G>(std::move(f), x.wrapped.force());
    using WB = ElemOf<decltype(inner)>;
    using B = ElemOf<WB>;
    return Functor<G>::fmap(
        [e = x.environment](const WB& wb) { return comonad::EnvT<E, W, B>(e, Lazy<WB>::ready(wb)); }, inner);
  }
};

/// Environments combine with the monoid's mappend, left operand first.
template <class E, class W>
requires IsMonoid<E> && IsApplicative<W>
struct Applicative<comonad::EnvTF<E, W>> : ApplicativeDefaults<comonad::EnvTF<E, W>> {
  template <class X>
  static comonad::EnvT<E, W, std::decay_t<X>> pure(X&& x) {
    return {Monoid<E>::mempty(), Applicative<W>::pure(std::forward<X>(x))};
  }
  template <class Fn, class A>
  static comonad::EnvT<E, W, Result<const Fn&, const A&>> ap(const comonad::EnvT<E, W, Fn>& x,
                                                             const comonad::EnvT<E, W, A>& y) {
    using WB = App<W, Result<const Fn&, const A&>>;
    return {Lazy<E>([e1 = x.environment, e2 = y.environment] { return Monoid<E>::mappend(e1.force(), e2.force()); }),
            Lazy<WB>([w1 = x.wrapped, w2 = y.wrapped] { return Applicative<W>::ap(w1.force(), w2.force()); })};
  }
};

}  // namespace base

namespace comonad {

template <class E, class W>
requires IsComonad<W>
struct Comonad<EnvTF<E, W>> : ComonadDefaults<EnvTF<E, W>> {
  /// The environment is not consulted.
  template <class A>
  static A extract(const EnvT<E, W, A>& x) {
    return Comonad<W>::extract(x.wrapped.force());
  }
  template <class A>
  static EnvT<E, W, EnvT<E, W, A>> duplicate(const EnvT<E, W, A>& x) {
    using WA = base::App<W, A>;
    using R = base::App<W, EnvT<E, W, A>>;
    return {x.environment, base::Lazy<R>([e = x.environment, w = x.wrapped] {
              return Comonad<W>::extend([e](const WA& c) { return EnvT<E, W, A>(e, base::Lazy<WA>::ready(c)); },
                                        w.force());
            })};
  }
  template <class Fn, class A>
  static EnvT<E, W, base::Result<Fn&, const EnvT<E, W, A>&>> extend(Fn&& f, const EnvT<E, W, A>& x) {
    using WA = base::App<W, A>;
    using R = base::App<W, base::Result<Fn&, const EnvT<E, W, A>&>>;
    return {x.environment, base::Lazy<R>([f = std::decay_t<Fn>(std::forward<Fn>(f)), e = x.environment, w = x.wrapped] {
              auto contexts = Comonad<W>::extend(
                  [e](const WA& c) { return EnvT<E, W, A>(e, base::Lazy<WA>::ready(c)); }, w.force());
              return base::Functor<W>::fmap(f, contexts);
            })};
  }
};

/// Environments combine with the semigroup's `<>`, left operand first.
template <class E, class W>
requires base::IsSemigroup<E> && IsComonadApply<W>
struct ComonadApply<EnvTF<E, W>> : ComonadApplyDefaults<EnvTF<E, W>> {
  template <class Fn, class A>
  static EnvT<E, W, base::Result<const Fn&, const A&>> apW(const EnvT<E, W, Fn>& x, const EnvT<E, W, A>& y) {
    using WB = base::App<W, base::Result<const Fn&, const A&>>;
    return {base::Lazy<E>([e1 = x.environment, e2 = y.environment] {
              return base::Semigroup<E>::sappend(e1.force(), e2.force());
            }),
            base::Lazy<WB>([w1 = x.wrapped, w2 = y.wrapped] { return ComonadApply<W>::apW(w1.force(), w2.force()); })};
  }
};

template <class E>
struct ComonadTrans<EnvTT<E>> {
  template <class W, class A>
  static base::App<W, A> lower(const EnvT<E, W, A>& x) {
    return x.wrapped.force();
  }
};

template <class E>
struct ComonadHoist<EnvTT<E>> {
  template <class L, class W, class A>
  static auto cohoist(L l, const EnvT<E, W, A>& x) {
    using V = base::TagOf<decltype(l(x.wrapped.force()))>;
    using VA = base::App<V, A>;
    return EnvT<E, V, A>(x.environment, base::Lazy<VA>([l, w = x.wrapped]() mutable { return l(w.force()); }));
  }
};

// Companion interfaces: EnvT owns the environment and passes store and trace through.

template <class E, class W>
requires IsComonad<W>
struct ComonadEnv<EnvTF<E, W>> {
  using env_type = E;
  template <class A>
  static E ask(const EnvT<E, W, A>& x) {
    return x.environment.force();
  }
};

/// pos, peek and experiment read the wrapped store (the environment is never demanded);
/// peeks, seek and seeks are the defaults at EnvT, so a moved value keeps the environment.
template <class E, class W>
requires IsComonadStore<W>
struct ComonadStore<EnvTF<E, W>> : ComonadStoreDefaults<EnvTF<E, W>> {
  using pos_type = typename ComonadStore<W>::pos_type;
  template <class A>
  static pos_type pos(const EnvT<E, W, A>& x) {
    return ComonadStore<W>::pos(x.wrapped.force());
  }
  template <class A>
  static A peek(const pos_type& s, const EnvT<E, W, A>& x) {
    return ComonadStore<W>::peek(s, x.wrapped.force());
  }
  template <class Fn, class A>
  static auto experiment(Fn&& h, const EnvT<E, W, A>& x) {
    return ComonadStore<W>::experiment(std::forward<Fn>(h), x.wrapped.force());
  }
};

template <class E, class W>
requires IsComonadTraced<W>
struct ComonadTraced<EnvTF<E, W>> {
  using trace_type = typename ComonadTraced<W>::trace_type;
  template <class A>
  static A trace(const trace_type& m, const EnvT<E, W, A>& x) {
    return ComonadTraced<W>::trace(m, x.wrapped.force());
  }
};

}  // namespace comonad

#include "comonad/trans/env_data.hpp"
