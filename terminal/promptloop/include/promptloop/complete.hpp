#pragma once
// Completion styles and the completers they are built from.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "promptloop/ledline.hpp"

namespace promptloop {

/// Candidates for a word.
using WordFn = std::function<std::vector<std::string>(const std::string& word)>;
/// Completions from (the text before the word, in reading order; the word).
using CursorFn = std::function<std::vector<Completion>(const std::string& before, const std::string& word)>;
/// Pairs of key and action, tried in order.
using Matchers = std::vector<std::pair<std::string, CompletionAction>>;

/// How Tab completes.
class CompleterStyle {
 public:
  enum class Kind { Word, Word0, Cursor, File, Prefix, Combine, Custom };
  Kind kind() const noexcept { return kind_; }

  friend FAMILY_EXPORT CompleterStyle Word(WordFn f);
  friend FAMILY_EXPORT CompleterStyle Word0(WordFn f);
  friend FAMILY_EXPORT CompleterStyle Cursor(CursorFn f);
  friend FAMILY_EXPORT CompleterStyle File();
  friend FAMILY_EXPORT CompleterStyle Prefix(CompletionAction def, Matchers pairs);
  friend FAMILY_EXPORT CompleterStyle Combine(CompleterStyle a, CompleterStyle b);
  friend FAMILY_EXPORT CompleterStyle Custom(CompletionAction f);
  friend FAMILY_EXPORT CompletionAction completerFor(const CompleterStyle& style);

 private:
  explicit CompleterStyle(Kind k) : kind_(k) {}
  Kind kind_;
  WordFn word_;
  CursorFn cursor_;
  CompletionAction action_;
  Matchers pairs_;
  std::shared_ptr<const std::pair<CompleterStyle, CompleterStyle>> both_;
};

/// Word completion; each candidate a finished completion.
FAMILY_EXPORT CompleterStyle Word(WordFn f);
/// Word completion; each candidate unfinished, so that typing can go on.
FAMILY_EXPORT CompleterStyle Word0(WordFn f);
/// Word completion that also sees the text before the word.
FAMILY_EXPORT CompleterStyle Cursor(CursorFn f);
/// File-name completion.
FAMILY_EXPORT CompleterStyle File();
/// The action of the first key that begins the line (cursor moved to its end), else `def`.
FAMILY_EXPORT CompleterStyle Prefix(CompletionAction def, Matchers pairs);
/// `a`, or `b` when `a` gives no completion.
FAMILY_EXPORT CompleterStyle Combine(CompleterStyle a, CompleterStyle b);
/// `f` itself.
FAMILY_EXPORT CompleterStyle Custom(CompletionAction f);

/// The completion action of a style.
FAMILY_EXPORT CompletionAction completerFor(const CompleterStyle& style);
/// Word completion over the names that begin with the word.
FAMILY_EXPORT CompletionAction listCompleter(std::vector<std::string> names);
/// `completerFor(Word(f))`.
FAMILY_EXPORT CompletionAction wordCompleter(WordFn f);
/// File-name completion: entries of the word's directory that begin with its last component;
/// directories end in "/" and stay unfinished.
FAMILY_EXPORT CompletionAction fileCompleter();
/// The names that begin with `word`, in list order.
FAMILY_EXPORT std::vector<std::string> listWordCompleter(const std::vector<std::string>& names,
                                                         const std::string& word);
/// The candidates of `f(word)` as finished completions, in order.
FAMILY_EXPORT std::vector<Completion> _simpleComplete(const WordFn& f, const std::string& word);
/// Matches the line (right text after the left text in reading order) against `pairs`.
FAMILY_EXPORT CompletionAction runMatcher(Matchers pairs, CompletionAction def);
/// The action of the first key that begins `s`, else `def` (also when `s` or `pairs` is empty).
FAMILY_EXPORT CompletionAction completeMatcher(CompletionAction def, std::string s, Matchers pairs);
/// `c` with the first (length of `prefix`) characters of its replacement removed.
FAMILY_EXPORT Completion trimComplete(const std::string& prefix, Completion c);

/// The word-completion primitive: the word ending at the cursor (stopping at an unescaped
/// " \t()[]", backslash escapes) goes to `f` with the reversed text before it; replacements have
/// their break characters and backslashes escaped again.
FAMILY_EXPORT CompletionResult completeWord(
    const std::string& leftReversed,
    const std::function<std::vector<Completion>(const std::string& beforeReversed, const std::string& word)>& f);

}  // namespace promptloop
