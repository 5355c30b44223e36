#pragma once
// MonadFail: monads with a `fail` for a failed pattern match in a do-block.
//
//   template <> struct MonadFail<MyF> { template <class A> static App<MyF, A> fail(const std::string&); };
#include <string>

#include "base/monad.hpp"

namespace base {

/// The MonadFail table of a tag: `fail msg`, a computation of any result type that fails.
template <class F>
struct MonadFail;

/// F has a Monad instance and a `fail`.
template <class F>
concept IsMonadFail = IsMonad<F> && requires(const std::string& s) {
  { MonadFail<F>::template fail<detail::Probe>(s) } -> std::same_as<App<F, detail::Probe>>;
};

/// `fail msg` in the monad named by its tag.
template <class F, class A>
App<F, A> fail(const std::string& message) {
  return MonadFail<F>::template fail<A>(message);
}

}  // namespace base
