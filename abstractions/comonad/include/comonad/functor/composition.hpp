#pragma once
// Composition: types that compose two functors (`decompose`, `compose`). The composing type is
// named by a tag with a three-parameter `apply` (`ComposeO::apply<F, G, X>` is
// `base::Compose<F, G, X>`).
#include <utility>

#include "base/identity.hpp"

namespace comonad {

/// The Composition table of a composing tag: `decompose` and `compose`.
template <class O>
struct Composition;

/// The composing tag of base::Compose.
struct ComposeO {
  template <class F, class G, class X>
  using apply = base::Compose<F, G, X>;
};

template <>
struct Composition<ComposeO> {
  template <class F, class G, class X>
  static base::App<F, base::App<G, X>> decompose(const base::Compose<F, G, X>& c) {
    return c.getCompose;
  }
  template <class F, class G, class X>
  static base::Compose<F, G, X> compose(base::App<F, base::App<G, X>> x) {
    return {std::move(x)};
  }
};

/// `f (g x)` out of the composition.
template <class F, class G, class X>
base::App<F, base::App<G, X>> decompose(const base::Compose<F, G, X>& c) {
  return Composition<ComposeO>::decompose(c);
}
/// The composition of an `f (g x)`, F and G named: `compose<VectorF, OptionalF>(xs)`.
template <class F, class G, class FGX>
auto compose(FGX&& x) {
  using X = base::ElemOf<base::ElemOf<FGX>>;
  return Composition<ComposeO>::template compose<F, G, X>(std::forward<FGX>(x));
}

}  // namespace comonad
