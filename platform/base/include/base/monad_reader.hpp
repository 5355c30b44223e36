#pragma once
// MonadReader: computations that read an environment. The instance names the environment type
// as `env_type`.
//
// Slots, in order (superclass Monad first): `ask`, `local` (h turns the environment a computation
// reads), `reader` (default: ask >>= return . h).
#include <concepts>
#include <utility>

#include "base/monad.hpp"

namespace base {

/// The MonadReader table of a tag.
template <class F>
struct MonadReader;

/// Defaults for the MonadReader slots, written through `Self`.
template <class F, class Self = MonadReader<F>>
struct MonadReaderDefaults {
  /// The superclass slot: the Monad table of the same tag.
  using monad_table = Monad<F>;
  /// `reader h` = ask >>= return . h
  template <class Fn>
  static auto reader(Fn h) {
    using E = typename Self::env_type;
    return Monad<F>::bind(Self::ask(), [h](const E& e) { return Monad<F>::return_(h(e)); });
  }
};

/// F is a Monad with an environment.
template <class F>
concept IsMonadReader = IsMonad<F> && requires {
  typename MonadReader<F>::env_type;
  { MonadReader<F>::ask() } -> std::same_as<App<F, typename MonadReader<F>::env_type>>;
};

}  // namespace base
