#pragma once
// The line-editing library behind the console: an interface of ours, with libedit on a terminal,
// plain line reading on a pipe or file, and a scripted form for tests.
#include <stdio.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"

namespace promptloop {

/// Ctrl-C, as the console sees it: raised while a line is read, and inside a run of the line
/// library wherever the console thread next reaches an interruption point. Shown "Interrupt".
class FAMILY_EXPORT Interrupt : public base::Exception {
 public:
  Interrupt();
};

/// One completion: the text that replaces the word, the text shown in a list of alternatives,
/// and whether the word is then complete (a blank follows it).
struct Completion {
  std::string replacement;
  std::string display;
  bool isFinished = true;
  friend bool operator==(const Completion&, const Completion&) = default;
};

/// What a completion action gives: the part of the reversed left text that stays in front of the
/// completed text, and the completions.
using CompletionResult = std::pair<std::string, std::vector<Completion>>;

/// A completion function: (text left of the cursor, reversed by code point; text right of the
/// cursor) to the kept reversed left text and the completions.
using CompletionAction = std::function<CompletionResult(const std::string& leftReversed, const std::string& right)>;

namespace ledline {

/// The settings of one run of the line library.
struct Settings {
  /// Called when Tab is pressed; no completion when empty.
  CompletionAction complete;
  /// Loaded when the run starts and written as lines are added; none when absent.
  std::optional<std::string> historyFile;
  /// Whether every line read goes into the history.
  bool autoAddHistory = true;
};

/// A running line library: one per run, used by the thread that made it.
class FAMILY_EXPORT Backend {
 public:
  virtual ~Backend();
  /// One line without its newline, shown after `prompt`; absent at end of input. Raises
  /// Interrupt when Ctrl-C is pressed while reading.
  virtual std::optional<std::string> getInputLine(const std::string& prompt) = 0;
  /// One character (a code point); absent at end of input. Raises Interrupt as getInputLine.
  virtual std::optional<char32_t> getInputChar(const std::string& prompt) = 0;
  /// Writes `text` as it is.
  virtual void outputStr(const std::string& text) = 0;
};

/// Makes the backend of a run from its settings.
using BackendFactory = std::function<std::unique_ptr<Backend>(const Settings&)>;

/// The library's default input behaviour on `in` and `out` (standard input and output when
/// null): libedit when `in` is a terminal, plain reading of lines of any length and content
/// otherwise.
///
/// On a terminal the keys are decoded in the locale's encoding, and each byte that is no part of
/// a character reads as U+FFFD (in UTF-8 the line then holds EF BF BD for it), whatever comes
/// after it read afresh. In UTF-8 these are stray continuation bytes, the bytes of overlong forms,
/// of surrogates and of forms above U+10FFFF (F4 90 and up, F5 to F7, the old five- and six-byte
/// forms F8 to FD), FE, FF, and the start of a sequence cut short.
FAMILY_EXPORT BackendFactory defaultBehavior(FILE* in = nullptr, FILE* out = nullptr);

/// One step of a scripted input.
struct Step {
  enum Kind { Line, CtrlC, End } kind = Line;
  /// The line (or, for getInputChar, its first code point) of a Line step.
  std::string text;
};
/// A typed line.
inline Step line(std::string text) { return Step{Step::Line, std::move(text)}; }
/// Ctrl-C while reading.
inline Step ctrlC() { return Step{Step::CtrlC, {}}; }
/// End of input once (after the last step every read gives end of input).
inline Step endOfInput() { return Step{Step::End, {}}; }

/// What a scripted run saw and wrote.
struct Transcript {
  /// The settings the run started with.
  std::optional<Settings> settings;
  /// Every prompt shown, in order.
  std::vector<std::string> prompts;
  /// Everything written through the line library.
  std::string output;
  /// The lines added to the history.
  std::vector<std::string> history;
  /// How many runs have started and ended.
  int runsStarted = 0;
  int runsEnded = 0;
};

/// A backend that reads `steps` in order and records into `transcript`.
FAMILY_EXPORT BackendFactory scripted(std::vector<Step> steps, std::shared_ptr<Transcript> transcript);

}  // namespace ledline
}  // namespace promptloop
