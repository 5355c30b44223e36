#pragma once
// The read-eval-print console loop.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/show.hpp"
#include "promptloop/complete.hpp"
#include "promptloop/console.hpp"

namespace promptloop {

/// The kind of prompt wanted.
enum class MultiLine { MultiLine, SingleLine };
/// The finaliser's answer at end of input.
enum class ExitDecision { Continue, Exit };

/// A named command's handler, given the argument text.
using OptionHandler = std::function<void(Console&, const std::string&)>;

/// What a console does.
struct ReplOpts {
  /// The prompt before each line.
  std::function<std::string(Console&, MultiLine)> banner;
  /// Every line that is not a named command, unchanged.
  std::function<void(Console&, const std::string&)> command;
  /// The named commands, in the order that decides between shared beginnings.
  std::vector<std::pair<std::string, OptionHandler>> options;
  /// The character that introduces a named command; none when absent.
  std::optional<char32_t> prefix;
  /// The command that starts multi-line input; none when absent.
  std::optional<std::string> multilineCommand;
  /// How Tab completes.
  CompleterStyle tabComplete = File();
  /// Run once before the first prompt.
  std::function<void(Console&)> initialiser;
  /// Run at each end of input.
  std::function<ExitDecision(Console&)> finaliser;
};

/// The settings a console starts the line library with: completion from `tabComplete`, the
/// history file ".history" in the working directory, every line added.
FAMILY_EXPORT ledline::Settings replSettings(const CompleterStyle& tabComplete);

/// Runs the console on the library's default input behaviour.
FAMILY_EXPORT void evalRepl(std::function<std::string(Console&, MultiLine)> banner,
                            std::function<void(Console&, const std::string&)> command,
                            std::vector<std::pair<std::string, OptionHandler>> options, std::optional<char32_t> prefix,
                            std::optional<std::string> multilineCommand, CompleterStyle tabComplete,
                            std::function<void(Console&)> initialiser, std::function<ExitDecision(Console&)> finaliser);
/// `evalRepl` with the record's fields.
FAMILY_EXPORT void evalReplOpts(const ReplOpts& opts);
/// The console on a line library made by `factory`.
FAMILY_EXPORT void evalReplOpts(const ledline::BackendFactory& factory, const ReplOpts& opts);

namespace detail {
FAMILY_EXPORT void tryAction(Console& c, const std::function<void(Console&)>& action);
FAMILY_EXPORT void dontCrash(const std::function<void()>& action);
}  // namespace detail

/// `action`, started again from its beginning whenever Interrupt ends it.
template <class F>
auto tryAction(F action) {
  return [action = std::move(action)](Console& c) mutable -> std::invoke_result_t<F&, Console&> {
    using R = std::invoke_result_t<F&, Console&>;
    if constexpr (std::is_void_v<R>) {
      detail::tryAction(c, [&](Console& k) { action(k); });
    } else {
      std::optional<R> r;
      detail::tryAction(c, [&](Console& k) { r.emplace(action(k)); });
      return std::move(*r);
    }
  };
}

/// `action`; any exception that escapes it is written in its text form, with a newline, to
/// standard output, and the action finishes normally.
template <class F>
auto dontCrash(F action) {
  return [action = std::move(action)](auto&&... args) mutable {
    detail::dontCrash([&] { action(std::forward<decltype(args)>(args)...); });
  };
}

/// Raises Interrupt: abandons a command, ends the console from a named command, restarts a
/// tryAction.
[[noreturn]] FAMILY_EXPORT void abort();

}  // namespace promptloop

template <>
struct base::Show<promptloop::MultiLine> {
  static void showsPrec(int, promptloop::MultiLine m, std::string& out) {
    out += m == promptloop::MultiLine::MultiLine ? "MultiLine" : "SingleLine";
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace promptloop {
using base::operator<<;
}
