#pragma once
// Distributive: functors that can be pulled out of any other functor
// (`distribute :: f (g a) -> g (f a)`). The kernel has no such interface yet; this one follows
// its pattern and will move there.
//
// Slots, in order (superclass Functor first): `distribute` and `collect` (each the default of
// the other; neither defined is rejected at compile time), `distributeM`, `collectM` (a monad is
// used as the functor it already is).
#include <concepts>
#include <functional>
#include <utility>

#include "base/functor.hpp"
#include "base/identity.hpp"

namespace comonad {

/// The Distributive table of a tag: `distribute` and `collect`, each defaulted from the other.
template <class G>
struct Distributive;

namespace detail {
template <class S>
concept DefinesDistribute = base::detail::Complete<S> && !requires {
  S::distribute(base::detail::Inherited{});
};
template <class S>
concept DefinesCollect = base::detail::Complete<S> && !requires {
  S::collect(base::detail::Inherited{});
};
}  // namespace detail

/// Defaults for the Distributive slots, written through `Self`.
template <class G, class Self = Distributive<G>>
struct DistributiveDefaults {
  static void distribute(base::detail::Inherited);  // markers
  static void collect(base::detail::Inherited);

  /// distribute = collect id
  template <class FGA>
  static auto distribute(const FGA& fx) {
    static_assert(detail::DefinesCollect<Self>,
                  "Distributive instance defines neither distribute nor collect: define at least one of them");
    return Self::collect([](const base::ElemOf<FGA>& ga) { return ga; }, fx);
  }
  /// collect k = distribute . fmap k
  template <class Fn, class FA>
  static auto collect(Fn&& k, const FA& fa) {
    static_assert(detail::DefinesDistribute<Self>,
                  "Distributive instance defines neither distribute nor collect: define at least one of them");
    return Self::distribute(base::Functor<base::TagOf<FA>>::fmap(std::forward<Fn>(k), fa));
  }
  template <class MGA>
  static auto distributeM(const MGA& mx) {
    return Self::distribute(mx);
  }
  template <class Fn, class MA>
  static auto collectM(Fn&& k, const MA& ma) {
    return Self::collect(std::forward<Fn>(k), ma);
  }
};

/// G has a Functor and a Distributive instance defining one of distribute and collect.
template <class G>
concept IsDistributive = base::IsFunctor<G> &&
    (detail::DefinesDistribute<Distributive<G>> || detail::DefinesCollect<Distributive<G>>);

/// Free functions: the outer functor comes from the argument, the distributive one is named.
template <class G, class FGA>
auto distribute(const FGA& fx) {
  return Distributive<G>::distribute(fx);
}
/// `collect k fa` = distribute (fmap k fa), with the distributive functor named.
template <class G, class Fn, class FA>
auto collect(Fn&& k, const FA& fa) {
  return Distributive<G>::collect(std::forward<Fn>(k), fa);
}

template <>
struct Distributive<base::IdentityF> : DistributiveDefaults<base::IdentityF> {
  template <class FGA>
  requires base::HasTag<FGA>
  static auto distribute(const FGA& fx) {
    using A = base::ElemOf<base::ElemOf<FGA>>;
    auto inner = base::Functor<base::TagOf<FGA>>::fmap([](const base::Identity<A>& x) { return x.runIdentity; }, fx);
    return base::Identity<decltype(inner)>{std::move(inner)};
  }
};

template <class R>
struct Distributive<base::FunctionF<R>> : DistributiveDefaults<base::FunctionF<R>> {
  template <class FGA>
  requires base::HasTag<FGA>
  static auto distribute(const FGA& fx) {
    using A = base::ElemOf<base::ElemOf<FGA>>;
    using FA = decltype(base::Functor<base::TagOf<FGA>>::fmap(std::declval<A (*)(const std::function<A(R)>&)>(), fx));
    return std::function<FA(R)>([fx](R r) {
      return base::Functor<base::TagOf<FGA>>::fmap([r](const std::function<A(R)>& g) { return g(r); }, fx);
    });
  }
};

}  // namespace comonad
