#pragma once
// The console computation: actions that run inside one run of the line library, with its line
// input and output at hand. An action is a callable on a `Console&`.
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/export.hpp"
#include "promptloop/ledline.hpp"

namespace promptloop {

/// The line input and output of a running line library.
class FAMILY_EXPORT Console {
 public:
  explicit Console(ledline::Backend& backend) : backend_(&backend) {}
  /// A line read after `prompt`; absent at end of input. Raises Interrupt on Ctrl-C.
  std::optional<std::string> getInputLine(const std::string& prompt);
  /// A character read after `prompt`; absent at end of input. Raises Interrupt on Ctrl-C.
  std::optional<char32_t> getInputChar(const std::string& prompt);
  /// Writes `text`.
  void outputStr(const std::string& text);
  /// Writes `text` and a newline.
  void outputStrLn(const std::string& text);

 private:
  ledline::Backend* backend_;
};

/// A console action with result A: the wrapped function of the console.
template <class A>
class LedlineT {
 public:
  using Fn = std::function<A(Console&)>;
  LedlineT() = default;
  /// Wraps `f`; wrapping and unwrapping change nothing.
  template <class F>
  requires std::is_invocable_r_v<A, F&, Console&> LedlineT(F f) : fn_(std::move(f)) {}
  /// Runs the action.
  A operator()(Console& c) const { return fn_(c); }
  /// The wrapped function.
  const Fn& unLedline() const { return fn_; }

 private:
  Fn fn_;
};

/// The wrapped function of `x`.
template <class A>
const typename LedlineT<A>::Fn& unLedline(const LedlineT<A>& x) {
  return x.unLedline();
}

/// An action of the application, run unchanged inside the console.
template <class F>
LedlineT<std::invoke_result_t<F&>> lift(F f) {
  return LedlineT<std::invoke_result_t<F&>>([f = std::move(f)](Console&) mutable { return f(); });
}

namespace detail {
/// One run of the line library made by `factory`, with Ctrl-C raising Interrupt in the calling
/// thread throughout `body`; the SIGINT disposition found is back afterwards.
FAMILY_EXPORT void runLedlineT(const ledline::BackendFactory& factory, const ledline::Settings& settings,
                               const std::function<void(Console&)>& body);
}  // namespace detail

/// Runs `action` in one run of the line library made by `factory` from `settings`, with Ctrl-C
/// raising Interrupt throughout; an Interrupt the action does not catch leaves as an exception.
template <class F>
auto runLedlineT(const ledline::BackendFactory& factory, const ledline::Settings& settings, F&& action)
    -> std::invoke_result_t<F&, Console&> {
  using R = std::invoke_result_t<F&, Console&>;
  if constexpr (std::is_void_v<R>) {
    detail::runLedlineT(factory, settings, [&](Console& c) { action(c); });
  } else {
    std::optional<R> result;
    detail::runLedlineT(factory, settings, [&](Console& c) { result.emplace(action(c)); });
    return std::move(*result);
  }
}

/// `runLedlineT` with the library's default input behaviour on standard input and output.
template <class F>
auto runLedlineT(const ledline::Settings& settings, F&& action) -> std::invoke_result_t<F&, Console&> {
  return runLedlineT(ledline::defaultBehavior(), settings, std::forward<F>(action));
}

}  // namespace promptloop
