// Completion styles, word and file-name completion, and the matchers.
#include "promptloop/complete.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/standard_fds.hpp"
#include "utf8.hpp"

namespace promptloop {

namespace {

// Turns a completion style into the action that the line editor calls at Tab. An action gets the
// text before the cursor, reversed, and the text after it; it answers with the reversed text to
// keep and the candidates for the part cut off. completerFor picks the action, and the word-based
// ones go through completeWord, which finds and unescapes the word, asks a callback for candidates
// and escapes their replacements.
constexpr char kBreaks[] = " \t()[]";
constexpr char kEscape = '\\';

// strchr also finds the string's terminator, so without the first test a zero byte would count as
// a break.
bool isBreak(char c) { return c != '\0' && std::strchr(kBreaks, c) != nullptr; }

std::string escapeWord(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (isBreak(c) || c == kEscape) out += kEscape;
    out += c;
  }
  return out;
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<Completion> finished(const std::vector<std::string>& xs, bool done) {
  std::vector<Completion> out;
  out.reserve(xs.size());
  for (const std::string& x : xs) out.push_back(Completion{x, x, done});
  return out;
}

// Splits the word at its last slash: src/re looks in src/ for names that begin with re, and each
// replacement gets src/ back in front. A directory that cannot be opened gives no candidates.
std::vector<Completion> listDirectory(const std::string& word) {
  const std::size_t slash = word.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : word.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? word : word.substr(slash + 1);
  const std::string where = dir.empty() ? std::string(".") : dir;
  std::vector<Completion> out;
  const int fd = base::ownFd([&] { return ::open(where.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return out;
  // Once fdopendir succeeds the stream owns fd and closedir closes it; only on failure is fd
  // closed by hand.
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return out;
  }
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Hidden entries only when the word asks for them.
    if (name[0] == '.' && (base.empty() || base[0] != '.')) continue;
    if (!startsWith(name, base)) continue;
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as one. Directories stay
    // unfinished: no space is added, and the next Tab can go on inside them.
    const bool isDir = stat((where + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string shown = isDir ? name + "/" : name;
    out.push_back(Completion{dir + shown, shown, !isDir});
  }
  closedir(d);
  std::sort(out.begin(), out.end(),
            [](const Completion& a, const Completion& b) { return a.replacement < b.replacement; });
  return out;
}

CompletionResult runAction(const CompletionAction& a, const std::string& l, const std::string& r) {
  if (!a) return {l, {}};
  return a(l, r);
}

}  // namespace

CompletionResult completeWord(const std::string& leftReversed,
                              const std::function<std::vector<Completion>(const std::string&, const std::string&)>& f) {
  // The reversed text holds each character's bytes in order, and the break characters and the
  // escape are single bytes, so a byte walk finds the word.
  std::string wordReversed;
  std::size_t i = 0;
  const std::size_t n = leftReversed.size();
  // Backslashes pair up from the left in reading order: a run of r of them escapes the break
  // character after it when r is odd, and stands for r/2 escaped backslashes (plus one literal
  // backslash when odd and nothing breakable follows).
  const auto runAt = [&](std::size_t k) {
    std::size_t r = 0;
    while (k + r < n && leftReversed[k + r] == kEscape) ++r;
    return r;
  };
  while (i < n) {
    const char c = leftReversed[i];
    if (c == kEscape) {
      const std::size_t r = runAt(i);
      // A run behind an escaped break has already lost the backslash that escapes it: three before
      // a space arrive here as two and give one.
      wordReversed.append((r + 1) / 2, kEscape);
      i += r;
      continue;
    }
    if (isBreak(c)) {
      // An even run, zero included, leaves the break bare. i stays on it, so the break goes into
      // the kept text.
      if (runAt(i + 1) % 2 == 0) break;
      wordReversed += c;
      i += 2;
      continue;
    }
    wordReversed += c;
    ++i;
  }
  const std::string before = leftReversed.substr(i);
  std::vector<Completion> cs = f(before, detail::reverseChars(wordReversed));
  for (Completion& c : cs) c.replacement = escapeWord(c.replacement);
  return {before, std::move(cs)};
}

CompleterStyle Word(WordFn f) {
  CompleterStyle s(CompleterStyle::Kind::Word);
  s.word_ = std::move(f);
  return s;
}
// Differs from Word only in the kind, which completerFor turns into unfinished candidates, so no
// space follows a sole match.
CompleterStyle Word0(WordFn f) {
  CompleterStyle s(CompleterStyle::Kind::Word0);
  s.word_ = std::move(f);
  return s;
}
CompleterStyle Cursor(CursorFn f) {
  CompleterStyle s(CompleterStyle::Kind::Cursor);
  s.cursor_ = std::move(f);
  return s;
}
CompleterStyle File() { return CompleterStyle(CompleterStyle::Kind::File); }
CompleterStyle Prefix(CompletionAction def, Matchers pairs) {
  CompleterStyle s(CompleterStyle::Kind::Prefix);
  s.action_ = std::move(def);
  s.pairs_ = std::move(pairs);
  return s;
}
CompleterStyle Combine(CompleterStyle a, CompleterStyle b) {
  CompleterStyle s(CompleterStyle::Kind::Combine);
  // A style cannot contain styles by value, hence the pointer; the pair is const because copies of
  // the style share it.
  s.both_ = std::make_shared<const std::pair<CompleterStyle, CompleterStyle>>(std::move(a), std::move(b));
  return s;
}
CompleterStyle Custom(CompletionAction f) {
  CompleterStyle s(CompleterStyle::Kind::Custom);
  s.action_ = std::move(f);
  return s;
}

CompletionAction completerFor(const CompleterStyle& style) {
  switch (style.kind_) {
    case CompleterStyle::Kind::Word:
    case CompleterStyle::Kind::Word0: {
      const bool done = style.kind_ == CompleterStyle::Kind::Word;
      return [f = style.word_, done](const std::string& l, const std::string&) {
        return completeWord(l, [&](const std::string&, const std::string& w) {
          return f ? finished(f(w), done) : std::vector<Completion>{};
        });
      };
    }
    case CompleterStyle::Kind::Cursor:
      return [f = style.cursor_](const std::string& l, const std::string&) {
        return completeWord(l, [&](const std::string& beforeReversed, const std::string& w) {
          return f ? f(detail::reverseChars(beforeReversed), w) : std::vector<Completion>{};
        });
      };
    case CompleterStyle::Kind::File:
      return fileCompleter();
    case CompleterStyle::Kind::Prefix:
      return runMatcher(style.pairs_, style.action_);
    case CompleterStyle::Kind::Combine:
      // Both sides are built once, recursively, so combinations nest. The second runs only when
      // the first finds nothing, and then its own kept text is returned.
      return [a = completerFor(style.both_->first), b = completerFor(style.both_->second)](const std::string& l,
                                                                                           const std::string& r) {
        CompletionResult x = a(l, r);
        if (x.second.empty()) return b(l, r);
        return x;
      };
    case CompleterStyle::Kind::Custom:
      return style.action_;
  }
  return {};
}

CompletionAction listCompleter(std::vector<std::string> names) {
  return [names = std::move(names)](const std::string& l, const std::string&) {
    return completeWord(
        l, [&](const std::string&, const std::string& w) { return finished(listWordCompleter(names, w), true); });
  };
}

CompletionAction wordCompleter(WordFn f) { return completerFor(Word(std::move(f))); }

CompletionAction fileCompleter() {
  return [](const std::string& l, const std::string&) {
    return completeWord(l, [](const std::string&, const std::string& w) { return listDirectory(w); });
  };
}

std::vector<std::string> listWordCompleter(const std::vector<std::string>& names, const std::string& word) {
  std::vector<std::string> out;
  for (const std::string& n : names)
    if (startsWith(n, word)) out.push_back(n);
  return out;
}

std::vector<Completion> _simpleComplete(const WordFn& f, const std::string& word) { return finished(f(word), true); }

// The choice depends on the line, so it is made again at each call. With the cursor at the end r
// is empty, and the keys are tested against the line in reading order.
CompletionAction runMatcher(Matchers pairs, CompletionAction def) {
  return [pairs = std::move(pairs), def = std::move(def)](const std::string& l, const std::string& r) {
    return completeMatcher(def, r + detail::reverseChars(l), pairs)(l, r);
  };
}

// The first matching key wins, so a longer key must come before a shorter one that begins it: with
// :l ahead of :load, the latter is never chosen. An empty s takes def, but a chosen action that
// finds nothing does not fall back to it.
CompletionAction completeMatcher(CompletionAction def, std::string s, Matchers pairs) {
  CompletionAction chosen = def;
  if (!s.empty())
    for (auto& [key, action] : pairs)
      if (startsWith(s, key)) {
        chosen = action;
        break;
      }
  return [chosen = std::move(chosen)](const std::string& l, const std::string& r) { return runAction(chosen, l, r); };
}

// Counts characters without comparing them: the prefix src/ takes four off src/main and leaves
// main. The display text is unchanged.
Completion trimComplete(const std::string& prefix, Completion c) {
  c.replacement = detail::dropChars(c.replacement, detail::countChars(prefix));
  return c;
}

}  // namespace promptloop
