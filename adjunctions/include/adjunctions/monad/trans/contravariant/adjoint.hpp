#pragma once
// AdjointT f g w a: for a contravariant adjunction f -| g and a comonad w, the monad g (w (f a)).
// Over Op with answer r and the identity comonad it is the continuation monad with answer r.
#include <utility>

#include "adjunctions/functor/contravariant/adjunction.hpp"
#include "base/applicative.hpp"
#include "base/identity.hpp"
#include "base/monad.hpp"
#include "comonad/class.hpp"

namespace adjunctions::monad::trans::contravariant::adjoint {

/// A consumer g of w-contexts of consumers f.
template <class F, class G, class W, class A>
struct AdjointT {
  base::App<G, base::App<W, base::App<F, A>>> runAdjointT;
};
/// The tag of AdjointT over F, G and W.
template <class F, class G, class W>
struct AdjointTF {
  template <class A>
  using apply = AdjointT<F, G, W, A>;
};

/// The field.
template <class F, class G, class W, class A>
const auto& runAdjointT(const AdjointT<F, G, W, A>& t) {
  return t.runAdjointT;
}
/// `adjoint v`: v fed through runIdentity.
template <class F, class G, class GFA>
auto adjoint(const GFA& v) {
  using FA = base::ElemOf<GFA>;
  auto out = base::Contravariant<G>::template contramap<base::Identity<FA>>(
      [](const base::Identity<FA>& x) { return x.runIdentity; }, v);
  return AdjointT<F, G, base::IdentityF, base::ElemOf<FA>>{std::move(out)};
}
/// `runAdjoint t`: the field fed through the Identity wrapper.
template <class F, class G, class A>
auto runAdjoint(const AdjointT<F, G, base::IdentityF, A>& t) {
  using FA = base::App<F, A>;
  return base::Contravariant<G>::template contramap<FA>([](const FA& x) { return base::Identity<FA>{x}; },
                                                        t.runAdjointT);
}

}  // namespace adjunctions::monad::trans::contravariant::adjoint

template <class F, class G, class W, class A>
struct base::TagTraits<adjunctions::monad::trans::contravariant::adjoint::AdjointT<F, G, W, A>> {
  using tag = adjunctions::monad::trans::contravariant::adjoint::AdjointTF<F, G, W>;
  using elem = A;
};

namespace base {

namespace cadjointdetail = adjunctions::monad::trans::contravariant::adjoint;

/// contramap of g with (w's fmap of f's contramap with h).
template <class F, class G, class W>
requires IsContravariant<F> && IsContravariant<G> && IsFunctor<W>
struct Functor<cadjointdetail::AdjointTF<F, G, W>> : FunctorDefaults<cadjointdetail::AdjointTF<F, G, W>> {
  template <class Fn, class A>
  static auto fmap(Fn h, const cadjointdetail::AdjointT<F, G, W, A>& t) {
    using B = Result<Fn&, const A&>;
    using WFB = App<W, App<F, B>>;
    auto out = Contravariant<G>::template contramap<WFB>(
        [h](const WFB& w) {
          return Functor<W>::fmap([h](const App<F, B>& fb) { return Contravariant<F>::template contramap<A>(h, fb); },
                                  w);
        },
        t.runAdjointT);
    return cadjointdetail::AdjointT<F, G, W, B>{std::move(out)};
  }
};

/// `t >>= k`: g's contramap with w's extend of rightAdjunct (runAdjointT . k).
template <class F, class G, class W>
requires IsContravariant<F> && IsContravariant<G> && ::comonad::IsComonad<W>
struct Monad<cadjointdetail::AdjointTF<F, G, W>> : MonadDefaults<cadjointdetail::AdjointTF<F, G, W>> {
  template <class A, class K>
  static auto bind(const cadjointdetail::AdjointT<F, G, W, A>& t, K k) {
    using Y = Result<K&, const A&>;
    using B = ElemOf<Y>;
    using WFB = App<W, App<F, B>>;
    auto step = [k](const WFB& w) {
      return ::comonad::Comonad<W>::extend(
          [k](const WFB& c) {
            return adjunctions::functor::contravariant::adjunction::Adjunction<F, G>::template rightAdjunct<A>(
                [k](const A& a) { return k(a).runAdjointT; }, c);
          },
          w);
    };
    return Y{Contravariant<G>::template contramap<WFB>(step, t.runAdjointT)};
  }
};

/// pure: leftAdjunct of w's extract.
template <class F, class G, class W>
requires IsContravariant<F> && IsContravariant<G> && ::comonad::IsComonad<W>
struct Applicative<cadjointdetail::AdjointTF<F, G, W>> : ApplicativeDefaults<cadjointdetail::AdjointTF<F, G, W>> {
  template <class X>
  static auto pure(X&& x) {
    using A = std::decay_t<X>;
    using WFA = App<W, App<F, A>>;
    auto out = adjunctions::functor::contravariant::adjunction::Adjunction<F, G>::template leftAdjunct<WFA>(
        [](const WFA& w) { return ::comonad::Comonad<W>::extract(w); }, A(std::forward<X>(x)));
    return cadjointdetail::AdjointT<F, G, W, A>{std::move(out)};
  }
  template <class Fn, class A>
  static auto ap(const cadjointdetail::AdjointT<F, G, W, Fn>& mf, const cadjointdetail::AdjointT<F, G, W, A>& mx) {
    using T = cadjointdetail::AdjointTF<F, G, W>;
    return Monad<T>::bind(
        mf, [mx](const Fn& h) { return Monad<T>::bind(mx, [h](const A& y) { return Applicative<T>::pure(h(y)); }); });
  }
};

}  // namespace base
