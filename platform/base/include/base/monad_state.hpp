#pragma once
// MonadState: computations that read and replace a state. The instance names the state type as
// `state_type`.
//
// Slots, in order (superclass Monad first): `get`, `put`, `state` (default: get, then put the
// new state and return the result h gives).
#include <concepts>
#include <utility>

#include "base/monad.hpp"
#include "base/prelude.hpp"

namespace base {

/// The MonadState table of a tag.
template <class F>
struct MonadState;

/// Defaults for the MonadState slots, written through `Self`.
template <class F, class Self = MonadState<F>>
struct MonadStateDefaults {
  /// The superclass slot: the Monad table of the same tag.
  using monad_table = Monad<F>;
  /// `state h`: h of the state gives the result and the next state.
  template <class Fn>
  static auto state(Fn h) {
    using S = typename Self::state_type;
    return Monad<F>::bind(Self::get(), [h](const S& s) {
      auto p = h(s);
      return Monad<F>::then(Self::put(p.second), Monad<F>::return_(p.first));
    });
  }
};

/// F is a Monad with a state.
template <class F>
concept IsMonadState = IsMonad<F> && requires(const typename MonadState<F>::state_type& s) {
  { MonadState<F>::get() } -> std::same_as<App<F, typename MonadState<F>::state_type>>;
  { MonadState<F>::put(s) } -> std::same_as<App<F, Unit>>;
};

}  // namespace base
