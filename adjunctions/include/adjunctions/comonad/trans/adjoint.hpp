#pragma once
// AdjointT f g w a: for an adjunction f -| g and a comonad w, the comonad f (w (g a)). Over a
// pair with an environment s against functions from s it is a store transformer with position s.
#include <utility>

#include "adjunctions/functor/adjunction.hpp"
#include "base/extend.hpp"
#include "base/identity.hpp"
#include "comonad/class.hpp"
#include "comonad/distributive.hpp"
#include "comonad/trans/class.hpp"

namespace adjunctions::comonad::trans::adjoint {

/// The left functor outside, a context of w inside, right-functor values as its elements.
template <class F, class G, class W, class A>
struct AdjointT {
  base::App<F, base::App<W, base::App<G, A>>> runAdjointT;
};
/// The tag of AdjointT over F, G and W.
template <class F, class G, class W>
struct AdjointTF {
  template <class A>
  using apply = AdjointT<F, G, W, A>;
};
/// The transformer tag of AdjointT over F and G.
template <class F, class G>
struct AdjointTT {
  template <class W>
  using apply = AdjointTF<F, G, W>;
};

/// The field.
template <class F, class G, class W, class A>
const auto& runAdjointT(const AdjointT<F, G, W, A>& t) {
  return t.runAdjointT;
}
/// `adjoint v`: the g-value of v wrapped in Identity.
template <class F, class G, class FGA>
auto adjoint(const FGA& v) {
  using GA = base::ElemOf<FGA>;
  auto inner = base::Functor<F>::fmap([](const GA& ga) { return base::Identity<GA>{ga}; }, v);
  return AdjointT<F, G, base::IdentityF, base::ElemOf<GA>>{std::move(inner)};
}
/// `runAdjoint t`: Identity removed.
template <class F, class G, class A>
auto runAdjoint(const AdjointT<F, G, base::IdentityF, A>& t) {
  using GA = base::App<G, A>;
  return base::Functor<F>::fmap([](const base::Identity<GA>& x) { return x.runIdentity; }, t.runAdjointT);
}

}  // namespace adjunctions::comonad::trans::adjoint

template <class F, class G, class W, class A>
struct base::TagTraits<adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>> {
  using tag = adjunctions::comonad::trans::adjoint::AdjointTF<F, G, W>;
  using elem = A;
};
template <class F, class G, class W, class A>
struct comonad::TransTraits<adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>> {
  using trans = adjunctions::comonad::trans::adjoint::AdjointTT<F, G>;
};

namespace base {

/// f's fmap of w's fmap of g's fmap.
template <class F, class G, class W>
requires IsFunctor<F> && IsFunctor<G> && IsFunctor<W>
struct Functor<adjunctions::comonad::trans::adjoint::AdjointTF<F, G, W>>
    : FunctorDefaults<adjunctions::comonad::trans::adjoint::AdjointTF<F, G, W>> {
  template <class Fn, class A>
  static auto fmap(Fn h, const adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>& t) {
    using B = Result<Fn&, const A&>;
    using GA = App<G, A>;
    auto out = Functor<F>::fmap(
        [h](const App<W, GA>& w) { return Functor<W>::fmap([h](const GA& g) { return Functor<G>::fmap(h, g); }, w); },
        t.runAdjointT);
    return adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, B>{std::move(out)};
  }
};

/// w's extended inside the f-layer, each context refocused through leftAdjunct.
template <class F, class G, class W>
requires adjunctions::IsAdjunction<F, G> && IsExtend<W>
struct Extend<adjunctions::comonad::trans::adjoint::AdjointTF<F, G, W>>
    : ExtendDefaults<adjunctions::comonad::trans::adjoint::AdjointTF<F, G, W>> {
  template <class Fn, class A>
  static auto extended(Fn h, const adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>& t) {
    using T = adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>;
    using WGA = App<W, App<G, A>>;
    using B = Result<Fn&, const T&>;
    auto out = Functor<F>::fmap(
        [h](const WGA& w) {
          return Extend<W>::extended(
              [h](const WGA& c) {
                return adjunctions::Adjunction<F, G>::leftAdjunct([h](const App<F, WGA>& fw) { return h(T{fw}); }, c);
              },
              w);
        },
        t.runAdjointT);
    return adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, B>{std::move(out)};
  }
};

}  // namespace base

namespace comonad {

/// extract: rightAdjunct of w's extract; extend: w's extend inside the f-layer.
template <class F, class G, class W>
requires adjunctions::IsAdjunction<F, G> && IsComonad<W>
struct Comonad<adjunctions::comonad::trans::adjoint::AdjointTF<F, G, W>>
    : ComonadDefaults<adjunctions::comonad::trans::adjoint::AdjointTF<F, G, W>> {
  template <class A>
  static A extract(const adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>& t) {
    using WGA = base::App<W, base::App<G, A>>;
    return adjunctions::Adjunction<F, G>::rightAdjunct([](const WGA& w) { return Comonad<W>::extract(w); },
                                                       t.runAdjointT);
  }
  template <class Fn, class A>
  static auto extend(Fn h, const adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>& t) {
    using T = adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>;
    using WGA = base::App<W, base::App<G, A>>;
    using B = base::Result<Fn&, const T&>;
    auto out = base::Functor<F>::fmap(
        [h](const WGA& w) {
          return Comonad<W>::extend(
              [h](const WGA& c) {
                return adjunctions::Adjunction<F, G>::leftAdjunct([h](const base::App<F, WGA>& fw) { return h(T{fw}); },
                                                                  c);
              },
              w);
        },
        t.runAdjointT);
    return adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, B>{std::move(out)};
  }
};

/// lower: g distributed out of w at the f-layer, then the counit.
template <class F, class G>
requires adjunctions::IsAdjunction<F, G>
struct ComonadTrans<adjunctions::comonad::trans::adjoint::AdjointTT<F, G>> {
  template <class W, class A>
  static base::App<W, A> lower(const adjunctions::comonad::trans::adjoint::AdjointT<F, G, W, A>& t) {
    using WGA = base::App<W, base::App<G, A>>;
    auto out = base::Functor<F>::fmap([](const WGA& w) { return Distributive<G>::distribute(w); }, t.runAdjointT);
    return adjunctions::Adjunction<F, G>::counit(out);
  }
};

}  // namespace comonad
