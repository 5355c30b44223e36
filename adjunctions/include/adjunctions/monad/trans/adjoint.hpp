#pragma once
// AdjointT f g m a: for an adjunction f -| g and a monad m, the monad g (m (f a)). Over a pair
// with an environment s against functions from s it is a state transformer with state s.
#include <utility>

#include "adjunctions/detail/chain.hpp"
#include "adjunctions/functor/adjunction.hpp"
#include "base/applicative.hpp"
#include "base/identity.hpp"
#include "base/monad.hpp"
#include "base/trans/class.hpp"
#include "base/traversable.hpp"

namespace adjunctions::monad::trans::adjoint {

/// The right functor outside, computations of m inside, left-functor values as their results.
template <class F, class G, class M, class A>
struct AdjointT {
  base::App<G, base::App<M, base::App<F, A>>> runAdjointT;
};
/// The tag of AdjointT over F, G and M.
template <class F, class G, class M>
struct AdjointTF {
  using inner = M;
  template <class A>
  using apply = AdjointT<F, G, M, A>;
};

/// The field.
template <class F, class G, class M, class A>
const auto& runAdjointT(const AdjointT<F, G, M, A>& t) {
  return t.runAdjointT;
}
/// `adjoint v`: every f-value of v wrapped in Identity.
template <class F, class G, class GFA>
auto adjoint(const GFA& v) {
  using FA = base::ElemOf<GFA>;
  auto inner = base::Functor<G>::fmap([](const FA& fa) { return base::Identity<FA>{fa}; }, v);
  return AdjointT<F, G, base::IdentityF, base::ElemOf<FA>>{std::move(inner)};
}
/// `runAdjoint t`: Identity removed at every position.
template <class F, class G, class A>
auto runAdjoint(const AdjointT<F, G, base::IdentityF, A>& t) {
  using FA = base::App<F, A>;
  return base::Functor<G>::fmap([](const base::Identity<FA>& x) { return x.runIdentity; }, t.runAdjointT);
}

}  // namespace adjunctions::monad::trans::adjoint

template <class F, class G, class M, class A>
struct base::TagTraits<adjunctions::monad::trans::adjoint::AdjointT<F, G, M, A>> {
  using tag = adjunctions::monad::trans::adjoint::AdjointTF<F, G, M>;
  using elem = A;
};

namespace base {

namespace adjointdetail = adjunctions::monad::trans::adjoint;

/// Maps through m's bind and return (not m's fmap), so m must be a monad.
template <class F, class G, class M>
requires adjunctions::IsAdjunction<F, G> && IsMonad<M>
struct Functor<adjointdetail::AdjointTF<F, G, M>> : FunctorDefaults<adjointdetail::AdjointTF<F, G, M>> {
  template <class Fn, class A>
  static auto fmap(Fn h, const adjointdetail::AdjointT<F, G, M, A>& t) {
    using B = Result<Fn&, const A&>;
    using FA = App<F, A>;
    auto out = adjunctions::detail::mapOuter<G>(
        [h](const App<M, FA>& c) {
          return Monad<M>::bind(c, [h](const FA& fa) { return Monad<M>::return_(Functor<F>::fmap(h, fa)); });
        },
        t.runAdjointT);
    return adjointdetail::AdjointT<F, G, M, B>{std::move(out)};
  }
};

/// `t >>= k`: each inner computation continues with rightAdjunct (runAdjointT . k).
template <class F, class G, class M>
requires adjunctions::IsAdjunction<F, G> && IsMonad<M>
struct Monad<adjointdetail::AdjointTF<F, G, M>> : MonadDefaults<adjointdetail::AdjointTF<F, G, M>> {
  template <class A, class K>
  static auto bind(const adjointdetail::AdjointT<F, G, M, A>& t, K k) {
    using Y = Result<K&, const A&>;
    using FA = App<F, A>;
    auto out = adjunctions::detail::mapOuter<G>(
        [k](const App<M, FA>& c) {
          return Monad<M>::bind(c, [k](const FA& fa) {
            return adjunctions::Adjunction<F, G>::rightAdjunct([k](const A& a) { return k(a).runAdjointT; }, fa);
          });
        },
        t.runAdjointT);
    return Y{std::move(out)};
  }
};

/// pure: leftAdjunct of m's return.
template <class F, class G, class M>
requires adjunctions::IsAdjunction<F, G> && IsMonad<M>
struct Applicative<adjointdetail::AdjointTF<F, G, M>> : ApplicativeDefaults<adjointdetail::AdjointTF<F, G, M>> {
  template <class X>
  static auto pure(X&& x) {
    using A = std::decay_t<X>;
    auto out = adjunctions::Adjunction<F, G>::leftAdjunct([](const App<F, A>& fa) { return Monad<M>::return_(fa); },
                                                          A(std::forward<X>(x)));
    return adjointdetail::AdjointT<F, G, M, A>{std::move(out)};
  }
  template <class Fn, class A>
  static auto ap(const adjointdetail::AdjointT<F, G, M, Fn>& mf, const adjointdetail::AdjointT<F, G, M, A>& mx) {
    using T = adjointdetail::AdjointTF<F, G, M>;
    return Monad<T>::bind(
        mf, [mx](const Fn& h) { return Monad<T>::bind(mx, [h](const A& y) { return Applicative<T>::pure(h(y)); }); });
  }
};

/// lift c: g's fmap of sequence (f over m) applied to unit c; needs f Traversable.
template <class F, class G, class M>
requires adjunctions::IsAdjunction<F, G> && IsTraversable<F> && IsMonad<M>
struct MonadTrans<adjointdetail::AdjointTF<F, G, M>> {
  template <class MA>
  static auto lift(const MA& c) {
    using FMA = App<F, MA>;
    auto out = Functor<G>::fmap([](const FMA& x) { return Traversable<F>::template sequenceA<M>(x); },
                                adjunctions::Adjunction<F, G>::unit(c));
    return adjointdetail::AdjointT<F, G, M, ElemOf<MA>>{std::move(out)};
  }
};

}  // namespace base
