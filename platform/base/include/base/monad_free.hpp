#pragma once
// MonadFree: monads that take one layer of a functor over computations as a computation. The
// instance names the layer's tag as `layer_tag`.
//
// Slots, in order (superclass Monad first): `wrap` (a layer of computations to one computation).
#include <concepts>

#include "base/monad.hpp"

namespace base {

/// The MonadFree table of a tag.
template <class M>
struct MonadFree;

/// M is a Monad that wraps layers of its `layer_tag`.
template <class M>
concept IsMonadFree = IsMonad<M> && IsFunctor<typename MonadFree<M>::layer_tag> &&
    requires(const App<typename MonadFree<M>::layer_tag, App<M, int>>& layer) {
  { MonadFree<M>::wrap(layer) } -> std::same_as<App<M, int>>;
};

}  // namespace base
