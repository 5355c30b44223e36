#pragma once
// Lexers from a language definition: white space and comments, identifiers, reserved words,
// operators, numeric, character and string literals and punctuation, each a lexeme that
// skips the white space after its token.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/integer.hpp"
#include "base/unicode.hpp"
#include "tessel/char.hpp"
#include "tessel/combinator.hpp"

namespace tessel {

template <class S, class U, class M = Identity>
struct GenLanguageDef {
  std::u32string commentStart;
  std::u32string commentEnd;
  std::u32string commentLine;
  bool nestedComments;
  TesselT<S, U, M, char32_t> identStart;
  TesselT<S, U, M, char32_t> identLetter;
  TesselT<S, U, M, char32_t> opStart;
  TesselT<S, U, M, char32_t> opLetter;
  std::vector<std::u32string> reservedNames;
  std::vector<std::u32string> reservedOpNames;
  bool caseSensitive;
};

// The constructor, with its fields in order.
template <class S, class U, class M>
GenLanguageDef<S, U, M> LanguageDef(std::u32string commentStart, std::u32string commentEnd,
                                    std::u32string commentLine, bool nestedComments,
                                    TesselT<S, U, M, char32_t> identStart, TesselT<S, U, M, char32_t> identLetter,
                                    TesselT<S, U, M, char32_t> opStart, TesselT<S, U, M, char32_t> opLetter,
                                    std::vector<std::u32string> reservedNames,
                                    std::vector<std::u32string> reservedOpNames, bool caseSensitive) {
  return {std::move(commentStart), std::move(commentEnd), std::move(commentLine), nestedComments,
          std::move(identStart),   std::move(identLetter), std::move(opStart),   std::move(opLetter),
          std::move(reservedNames), std::move(reservedOpNames), caseSensitive};
}

namespace detail {
// The double nearest to a well-formed decimal numeral; infinity above the range, zero below.
double readDecimalDouble(const std::u32string& text);
// The decimal digits of a non-negative integer.
std::u32string integerDigits(const base::Integer& n);
// Whether a sorted list holds w, by a linear scan that stops at the first greater entry.
bool sortedMember(const std::vector<std::u32string>& sorted, const std::u32string& w);
std::u32string lowerString(std::u32string s);

// The body of a block comment after its opening marker, as a loop: `depth` counts the open
// comments, so long and deeply nested comments take no stack.
template <class S, class U, class M>
TesselT<S, U, M, Unit> commentBody(const GenLanguageDef<S, U, M>& def) {
  std::u32string markers;
  for (char32_t c : def.commentEnd + def.commentStart)
    if (markers.find(c) == std::u32string::npos) markers.push_back(c);
  auto closeP = replaceWith(unit, try_(string<S, U, M>(def.commentEnd)));
  auto openP = replaceWith(unit, try_(string<S, U, M>(def.commentStart)));
  auto runP = skipMany1(noneOf<S, U, M>(markers));
  auto oneP = replaceWith(unit, oneOf<S, U, M>(markers));
  const bool nested = def.nestedComments;
  const auto label = std::make_shared<const std::vector<Message>>(expectMessages({U"end of comment"}));
  return make<S, U, M, Unit>(
      [closeP = closeP.nodePtr(), openP = openP.nodePtr(), runP = runP.nodePtr(), oneP = oneP.nodePtr(), nested,
       label](Frame<S, U>& f, std::optional<Unit>& out) {
        std::size_t depth = 1;
        Err prev;  // the error the last consumed step carried, with messages
        for (;;) {
          Err acc;
          auto attempt = [&](const Node<S, U, Unit>& n) {
            std::optional<Unit> v;
            f.setHere();
            const Tag t = n.run(f, v);
            if (t == Tag::EErr) f.accumulate(acc, f.takeErr());
            return t;
          };
          Tag t = attempt(*closeP);
          if (isOk(t)) {
            if (--depth == 0) {
              f.setHere();
              out.emplace(unit);
              return Tag::COk;
            }
          } else if (t == Tag::EErr && nested && isOk(t = attempt(*openP))) {
            ++depth;
          } else if (t == Tag::EErr && isOk(t = attempt(*runP))) {
          } else if (t == Tag::EErr && isOk(t = attempt(*oneP))) {
          }
          if (t == Tag::CErr) return Tag::CErr;
          if (t == Tag::EErr) {
            Err e = f.pool->label(f.merge(acc, f.hereErr()), label);
            f.setErr(prev ? f.merge(prev, e) : std::move(e));
            return Tag::CErr;
          }
          if (f.errHasMessages())
            prev = f.err;
          else
            prev.reset();
        }
      },
      false);
}
}  // namespace detail

namespace detail {
using Parts = std::shared_ptr<const std::vector<Message>>;

// White space and comments: skipMany (label (spaces <|> lineComment <|> blockComment) ""), read
// by loops here. A character that starts a comment marker without a complete comment goes to
// the composed step, which gives its exact error; any other character ends the white space
// with the error every alternative would give on it (each reports it unexpected, the empty
// label in front), which is the whole error, since the errors of consumed steps are dropped by
// the repetition.
// It is also known to sequences as a skip (never tabled), so `p <* whiteSpace` runs it in
// place; unlike a skip of characters it fails, consumed, on a comment that does not end.
template <class S, class U>
struct WhiteSpaceNode final : Node<S, U, Unit>, SkipChars<S, U> {
  WhiteSpaceNode(std::shared_ptr<const Node<S, U, Unit>> step, std::u32string starts, std::uint8_t alternatives,
                 std::u32string line, std::u32string open, std::u32string close, bool nested)
      : Node<S, U, Unit>(true),
        step(std::move(step)),
        starts(std::move(starts)),
        alternatives(alternatives),
        none(MessageKind::Expect, std::u32string()),
        line(std::move(line)),
        open(std::move(open)),
        close(std::move(close)),
        nested(nested) {
    std::vector<Message> ps{none};
    for (std::uint8_t i = 0; i < alternatives; ++i) ps.emplace_back();
    own = std::make_shared<const std::vector<Message>>(std::move(ps));
    lead = std::make_shared<const std::vector<Message>>(std::vector<Message>{none, Message()});
    for (char32_t c = 0; c < 256; ++c) kind[c] = kindOf(c);
  }

  enum Kind : std::uint8_t { Other, Space, Marker };
  Kind kindOf(char32_t c) const {
    if (base::isSpace(c)) return Space;
    return starts.find(c) != std::u32string::npos ? Marker : Other;
  }
  Kind kindAt(char32_t c) const { return c < 256 ? static_cast<Kind>(kind[c]) : kindOf(c); }

  Tag run(Frame<S, U>& f, std::optional<Unit>& out) const override {
    const Tag t = skip(f, nullptr, nullptr);
    if (t != Tag::CErr) out.emplace(unit);
    return t;
  }
  Tag skipSlow(Frame<S, U>& f) const override { return skip(f, nullptr, nullptr); }
  bool acceptsHigh(char32_t) const override { return false; }
  using SkipChars<S, U>::skip;

  // The white space; when it ends at once, `front` (the error, at this position, of the token
  // before it) goes in front of its error, and when that is the plain one, `frontOwn` (front's
  // parts, then this node's) makes both one error.
  Tag skip(Frame<S, U>& f, const Parts* front, const Parts* frontOwn) const {
    bool consumed = false;
    for (;;) {
      char32_t c = 0;
      bool more = Stream<S>::peek(f.st.stateInput, c);
      Kind k = more ? kindAt(c) : Other;
      if (k == Space) {
        Cursor at(f);
        do {
          at.step(c);
          more = at.peek(c);
        } while (more && (k = kindAt(c)) == Space);
        at.store(f);
        consumed = true;
        if (!more || k == Other) {
          f.setPending(own, !more, c);
          return Tag::COk;
        }
      }
      if (k == Marker) {
        if (comment(f)) {
          consumed = true;
          continue;
        }
        if (Err e = markerMiss(f, c)) {
          if (front && !consumed) e = f.merge(f.pool->chars(f.st.statePos, *front, false, c), e);
          f.setErr(std::move(e));
          return consumed ? Tag::COk : Tag::EOk;
        }
        Err pre;
        if (front && !consumed) pre = f.pool->chars(f.st.statePos, *front, false, c);
        std::optional<Unit> v;
        f.setHere();
        const Tag t = step->run(f, v);
        if (t == Tag::CErr) return t;
        if (t == Tag::EOk) manyErrThrow();
        if (t == Tag::COk) {
          consumed = true;
          continue;
        }
        if (!f.errHasMessages()) f.setHere();
        if (pre) f.mergeFront(pre);
      } else if (front && !consumed) {
        f.setPending(*frontOwn, !more, c);
      } else {
        f.setPending(own, !more, c);
      }
      return consumed ? Tag::COk : Tag::EOk;
    }
  }

  // The composed step's error where no comment marker matches whole: every alternative fails
  // empty here, so it is the empty label, then the character seen by the space run and, per
  // marker, the first character that differs from it. Nothing when a marker matches whole.
  Err markerMiss(Frame<S, U>& f, char32_t c) const {
    bool endLine = false, endOpen = false;
    char32_t xLine = 0, xOpen = 0;
    if (!line.empty() && !mismatch(f.st.stateInput, line, endLine, xLine)) return Err();
    if (!open.empty() && !mismatch(f.st.stateInput, open, endOpen, xOpen)) return Err();
    Err e = f.pool->chars(f.st.statePos, lead, false, c);
    if (!line.empty()) e = f.merge(e, f.pool->leafChar(f.st.statePos, nullptr, endLine, xLine));
    if (!open.empty()) e = f.merge(e, f.pool->leafChar(f.st.statePos, nullptr, endOpen, xOpen));
    return e;
  }
  // Where text differs from the input: the character there, or the end; false when it matches.
  static bool mismatch(S in, const std::u32string& text, bool& atEnd, char32_t& x) {
    for (char32_t w : text) {
      if (!Stream<S>::peek(in, x)) {
        atEnd = true;
        return true;
      }
      if (x != w) return true;
      Stream<S>::advance(in);
    }
    return false;
  }
  // The input and position in locals while a loop reads, stored back once.
  struct Cursor {
    explicit Cursor(const Frame<S, U>& f)
        : in(f.st.stateInput), line(f.st.statePos.line()), column(f.st.statePos.column()) {}
    bool peek(char32_t& c) const { return Stream<S>::peek(in, c); }
    void step(char32_t c) {
      Stream<S>::advance(in);
      SourcePos::step(c, line, column);
    }
    void store(Frame<S, U>& f) {
      f.st.stateInput = std::move(in);
      f.st.statePos.setLine(line);
      f.st.statePos.setColumn(column);
    }
    S in;
    Line line;
    Column column;
  };
  static bool startsWith(S in, const std::u32string& text) {
    for (char32_t w : text) {
      char32_t c = 0;
      if (!Stream<S>::peek(in, c) || c != w) return false;
      Stream<S>::advance(in);
    }
    return true;
  }
  static void skipText(Cursor& at, const std::u32string& text) {
    for (char32_t c : text) at.step(c);
  }
  // A whole comment at the input, read; false, with nothing read, when there is none or it
  // does not end. Block comments are read with a depth count, so nesting takes no stack.
  bool comment(Frame<S, U>& f) const {
    char32_t c = 0;
    Cursor at(f);
    if (!line.empty() && startsWith(at.in, line)) {
      skipText(at, line);
      while (at.peek(c) && c != U'\n') at.step(c);
      at.store(f);
      return true;
    }
    if (open.empty() || !startsWith(at.in, open)) return false;
    skipText(at, open);
    for (std::size_t depth = 1;;) {
      const bool more = at.peek(c);
      if ((close.empty() || (more && c == close.front())) && startsWith(at.in, close)) {
        skipText(at, close);
        if (--depth == 0) {
          at.store(f);
          return true;
        }
      } else if (nested && more && c == open.front() && startsWith(at.in, open)) {
        skipText(at, open);
        ++depth;
      } else if (more) {
        at.step(c);
      } else {
        return false;
      }
    }
  }

  std::shared_ptr<const Node<S, U, Unit>> step;
  std::u32string starts;  // the first characters of the comment markers
  std::uint8_t alternatives;
  Message none;
  Parts own;  // the error when no white space is here: the empty label, the character per alternative
  Parts lead;  // the empty label and one character
  std::u32string line, open, close;
  bool nested;
  std::uint8_t kind[256];  // the Kind of each character below 256
};
}  // namespace detail

namespace detail {
// ---------------------------------------------------------------------------
// The token scanners: each token of the record is one node that reads its whole token in a
// loop and reports exactly the outcome, value, state and error (every message, in order) of
// the composition it stands for. Their errors are nearly all "these messages, the character
// seen standing for each unexpected one, at the current position", which is one pooled node
// whose message list is built once with the parser.

inline Parts makeParts(std::vector<Message> ms) { return std::make_shared<const std::vector<Message>>(std::move(ms)); }
// The character seen, in a parts list.
inline Message seen() { return Message(); }
// What label l makes of an error with these parts: l, then the parts that are not Expect.
inline std::vector<Message> relabelled(const std::u32string& l, const std::vector<Message>& inner) {
  std::vector<Message> out{Message(MessageKind::Expect, l)};
  for (const auto& m : inner)
    if (m.kind() != MessageKind::Expect) out.push_back(m);
  return out;
}
inline std::vector<Message> joined(std::initializer_list<const std::vector<Message>*> lists) {
  std::vector<Message> out;
  for (const auto* l : lists) out.insert(out.end(), l->begin(), l->end());
  return out;
}

// First-character information from a test of the first character and the empty failure.
template <class T>
std::shared_ptr<const FirstInfo> firstOf(T&& starts, bool mayHigh, Parts parts) {
  auto fi = std::make_shared<FirstInfo>();
  for (char32_t c = 0; c < 256; ++c) fi->may.set(c, starts(c));
  fi->mayHigh = mayHigh;
  fi->mayEnd = false;
  fi->parts = std::move(parts);
  return fi;
}

template <class S, class U>
[[gnu::always_inline]] inline bool peekAt(const Frame<S, U>& f, char32_t& c) {
  return Stream<S>::peek(f.st.stateInput, c);
}
template <class S, class U>
[[gnu::always_inline]] inline void stepOver(Frame<S, U>& f, char32_t c) {
  Stream<S>::advance(f.st.stateInput);
  f.st.statePos.advance(c);
}
// The error of these parts at the current position and character.
template <class S, class U>
void failHere(Frame<S, U>& f, const Parts& parts) {
  char32_t c = 0;
  const bool more = peekAt(f, c);
  f.setErr(f.pool->chars(f.st.statePos, parts, !more, c));
}
// The same for an empty failure, left pending: a choice's next alternative mostly drops it.
// (A consumed failure is built at once, as a try_ around it moves the position back.)
template <class S, class U>
void failEmpty(Frame<S, U>& f, const Parts& parts) {
  char32_t c = 0;
  const bool more = peekAt(f, c);
  f.setPending(parts, !more, c);
}

// A token's step ended ok with t1, its error in the frame: the white space after it, as the
// sequence `lexeme` stands for combines them (white space never fails empty).
template <class S, class U>
Tag lexemeTail(Frame<S, U>& f, const WhiteSpaceNode<S, U>& ws, Tag t1 = Tag::COk) {
  const bool e1msgs = f.hasMsgs();
  Err e1;
  PendingErr p1;
  if (e1msgs) {
    if (f.pending())
      p1 = f.takePending();
    else
      e1 = std::move(f.err);
  }
  f.setHere();
  const Tag t2 = ws.skip(f, nullptr, nullptr);
  if (t2 == Tag::CErr) return t2;
  if (t2 == Tag::EOk && e1msgs) {
    // white space that takes nothing leaves the position, where a pending p1 stands, as it was
    if (p1)
      f.mergeFront(p1);
    else
      f.mergeFront(e1);
  }
  if (!f.hasMsgs()) f.setHere();
  return t2 == Tag::COk ? t2 : t1;
}

// The error a token ends with, at the position after it, alone and followed by the white
// space's own error.
struct End {
  Parts alone, withWs;
};
inline End endOf(Parts p, const Parts& wsOwn) {
  End e{p, nullptr};
  e.withWs = makeParts(joined({p.get(), wsOwn.get()}));
  return e;
}
// A token's step consumed and would end with e's error: the white space after it.
template <class S, class U>
Tag lexemeEnd(Frame<S, U>& f, const WhiteSpaceNode<S, U>& ws, const End& e) {
  const Tag t = ws.skip(f, &e.alone, &e.withWs);
  return t == Tag::CErr ? t : Tag::COk;
}

// A one-character parser read through a table for the characters below 256.
template <class S, class U>
struct CharTable {
  explicit CharTable(std::shared_ptr<const CharNode<S, U>> n) : node(std::move(n)) {
    for (char32_t c = 0; c < 256; ++c) {
      ok[c] = node->test(c);
      if (ok[c]) {
        std::optional<char32_t> v;
        node->value(c, v);
        if (*v != c) same = false;
      }
    }
  }
  bool test(char32_t c) const { return c < 256 ? ok[c] : node->test(c); }
  char32_t value(char32_t c) const {
    if (same && c < 256) return c;
    std::optional<char32_t> v;
    node->value(c, v);
    return *v;
  }
  std::shared_ptr<const CharNode<S, U>> node;
  bool ok[256] = {};
  bool same = true;  // the value of every accepted character below 256 is the character
};

// Characters gathered a piece at a time: one append per piece instead of one per character.
struct WordBuf {
  char32_t buf[32];
  std::size_t n = 0;
  std::u32string out;
  void push(char32_t c) {
    if (n == std::size(buf)) {
      out.append(buf, n);
      n = 0;
    }
    buf[n++] = c;
  }
  std::u32string take() {
    if (out.empty()) return std::u32string(buf, n);
    out.append(buf, n);
    return std::move(out);
  }
};

// Reserved names, filtered by first character and length before any comparison: most words
// are no reserved name and cost one table look-up.
struct ReservedSet {
  struct Entry {
    std::u32string name;  // as compared (in lower case when asked to)
    Message message;      // the name reported as typed, when typed as stored
    Parts fail;           // the letters' end, then that message: the whole error, as one
  };
  std::vector<Entry> byFirst[256];  // names below 64 characters by their first character
  std::vector<Entry> others;
  std::uint64_t lengths[256] = {};  // by first character, bit n: a name of length n

  void insert(std::u32string n, const std::u32string& what, const std::vector<Message>& letterParts) {
    if (find(n)) return;  // listed twice
    Message m(MessageKind::UnExpect, what + showQuotedString(n));
    std::vector<Message> fail = letterParts;
    fail.push_back(m);
    Entry e{n, m, makeParts(std::move(fail))};
    if (n.empty() || n.front() >= 256 || n.size() >= 64) {
      others.push_back(std::move(e));
    } else {
      lengths[n.front()] |= std::uint64_t(1) << n.size();
      byFirst[n.front()].push_back(std::move(e));
    }
  }
  const Entry* find(std::u32string_view w) const {
    if (!w.empty() && w.front() < 256 && w.size() < 64) {
      if (!((lengths[w.front()] >> w.size()) & 1u)) return nullptr;
      for (const auto& e : byFirst[w.front()])
        if (e.name == w) return &e;
      return nullptr;
    }
    for (const auto& e : others)
      if (e.name == w) return &e;
    return nullptr;
  }
};

// identifier and operator_: a start character, letters, then the check against the reserved
// names, which fails after the word with the state back at its start.
template <class S, class U>
struct WordSpec {
  CharTable<S, U> start, letter;
  Parts startFail;    // the labelled failure of the start character
  End letterEnd;    // how the letters end
  ReservedSet reserved;
  bool lower = false;  // compare in lower case
  std::u32string what;  // "reserved word " or "reserved operator "
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;

  const ReservedSet::Entry* reservedEntry(std::u32string_view w) const {
    if (!lower) return reserved.find(w);
    const char32_t c = base::toLower(w.front());
    if (c < 256 && w.size() < 64 && !((reserved.lengths[c] >> w.size()) & 1u)) return nullptr;
    return reserved.find(lowerString(std::u32string(w)));
  }

  // Without `out` the word is only checked, not made.
  Tag run(Frame<S, U>& f, std::optional<std::u32string>* out) const {
    char32_t c = 0;
    bool more = peekAt(f, c);
    if (!more || !start.test(c)) {
      f.setPending(startFail, !more, c);
      return Tag::EErr;
    }
    const S in0 = f.st.stateInput;
    const Line l0 = f.st.statePos.line();
    const Column c0 = f.st.statePos.column();
    WordBuf w;
    w.push(start.value(c));
    stepOver(f, c);
    while ((more = peekAt(f, c)) && letter.test(c)) {
      w.push(letter.value(c));
      stepOver(f, c);
    }
    std::u32string longWord;
    if (!w.out.empty()) longWord = w.take();
    const std::u32string_view word = longWord.empty() ? std::u32string_view(w.buf, w.n) : longWord;
    if (const auto* r = reservedEntry(word)) {
      if (r->name == word) {
        f.setErr(f.pool->chars(f.st.statePos, r->fail, !more, c));
      } else {
        const Err e = f.pool->chars(f.st.statePos, letterEnd.alone, !more, c);
        const Message m(MessageKind::UnExpect, what + showQuotedString(word));
        f.setErr(f.merge(e, f.pool->leaf(f.st.statePos, m)));
      }
      f.st.stateInput = in0;
      f.st.statePos.setLine(l0);
      f.st.statePos.setColumn(c0);
      return Tag::EErr;
    }
    if (out) {
      if (longWord.empty())
        out->emplace(word);
      else
        out->emplace(std::move(longWord));
    }
    return lexemeEnd(f, *ws, letterEnd);
  }
};

// symbol, reserved and reservedOp: a fixed text, then for the last two a check that no
// letter of the word's kind follows; the failures after the first character are consumed
// (symbol) or backtracked (the others), with the error at the start.
template <class S, class U>
struct FixedSpec {
  std::u32string text;
  Message expect;                              // the quoted text
  std::optional<CharTable<S, U>> follow;       // the letters that must not follow
  Message endOf;                               // "end of " and the quoted text
  End endParts;                                // how the check fails when nothing follows
  bool backtrack = false;
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;
  std::shared_ptr<const FirstInfo> first;

  Tag run(Frame<S, U>& f) const {
    S in = f.st.stateInput;
    bool atStart = true;
    char32_t c = 0;
    for (char32_t want : text) {
      const bool more = Stream<S>::peek(in, c);
      if (!more || c != want) {
        // On the first character the failure stays pending; later the character seen is not
        // the one at the position, which a pending error stands for.
        if (atStart) {
          f.setPending(first->parts, !more, c);
          return Tag::EErr;
        }
        f.setErr(f.pool->leafChar(f.st.statePos, &expect, !more, c));
        return backtrack ? Tag::EErr : Tag::CErr;
      }
      Stream<S>::advance(in);
      atStart = false;
    }
    if (follow) {
      const bool more = Stream<S>::peek(in, c);
      if (more && follow->test(c)) {
        SourcePos at = f.st.statePos;
        for (char32_t x : text) at.advance(x);
        at.advance(c);
        f.setErr(f.pool->leaf(at, endOf, Message(MessageKind::UnExpect, showQuotedChar(follow->value(c)))));
        return Tag::EErr;
      }
      f.st.stateInput = std::move(in);
      for (char32_t x : text) f.st.statePos.advance(x);
      return lexemeEnd(f, *ws, endParts);
    } else {
      f.st.stateInput = std::move(in);
      for (char32_t x : text) f.st.statePos.advance(x);
      f.setHere();
    }
    return lexemeTail(f, *ws);
  }
};

// The messages of the number scanners, built once per token parser.
struct NumParts {
  End digit, hex, oct;
  Parts fraction;        // '.' and no digit
  Parts exponent;        // exponent sign and no digit
  Parts signOrExponent;  // 'e' and neither sign nor digit
  End digitExponent;     // fraction digits, no exponent
  End afterDigits;       // integer digits, no fraction and no exponent
  End afterZero;         // "0" alone, for naturalOrFloat
  End afterZeroNat;      // "0" alone, for natural
  Parts number, float_, natural;  // the labelled empty failures

  NumParts(const std::vector<Message>& digitP, const std::vector<Message>& hexP, const std::vector<Message>& octP,
           const Parts& ws) {
    const Message e = seen();
    const Message lF(MessageKind::Expect, std::u32string(U"fraction"));
    const Message lE(MessageKind::Expect, std::u32string(U"exponent"));
    digit = endOf(makeParts(digitP), ws);
    hex = endOf(makeParts(hexP), ws);
    oct = endOf(makeParts(octP), ws);
    fraction = makeParts({lF, e});
    exponent = makeParts({lE, e});
    signOrExponent = makeParts({e, lE, e});
    const std::vector<Message> exp{lE, e};
    const std::vector<Message> fracExp{lF, e, lE, e};
    digitExponent = endOf(makeParts(joined({&digitP, &exp})), ws);
    afterDigits = endOf(makeParts(joined({&digitP, &fracExp})), ws);
    const std::vector<Message> twice{e, e};
    afterZero = endOf(makeParts(joined({&twice, &digitP, &fracExp})), ws);
    afterZeroNat = endOf(makeParts(joined({&twice, &digitP})), ws);
    number = makeParts(relabelled(U"number", {e, e}));
    float_ = makeParts(relabelled(U"float", {e}));
    natural = makeParts(relabelled(U"natural", {e, e}));
  }
};

// The text of a numeral as the double reader takes it: no leading zeros ("0" for none).
inline void appendDigits(std::string& txt, const std::string& ds) {
  const auto i = ds.find_first_not_of('0');
  if (i == std::string::npos)
    txt.push_back('0');
  else
    txt.append(ds, i);
}
base::Integer digitsValue(const std::string& ds, int radix);
double readDecimalDouble(std::string_view text);

template <class S, class U, class P>
void readDigits(Frame<S, U>& f, std::string& ds, P isDigitOfBase) {
  char32_t c = 0;
  while (peekAt(f, c) && isDigitOfBase(c)) {
    ds.push_back(static_cast<char>(c));
    stepOver(f, c);
  }
}

// The exponent after 'e' or 'E', read into txt. COk with the error it ends with in `end`, or
// CErr with the error set.
template <class S, class U>
Tag readExponent(Frame<S, U>& f, std::string& txt, const NumParts& np, const End*& end) {
  char32_t c = 0;
  peekAt(f, c);
  stepOver(f, c);
  txt.push_back('e');
  char32_t z = 0;
  const bool more = peekAt(f, z);
  if (more && (z == U'+' || z == U'-')) {
    stepOver(f, z);
    txt.push_back(static_cast<char>(z));
    char32_t w = 0;
    if (!(peekAt(f, w) && base::isDigit(w))) {
      failHere(f, np.exponent);
      return Tag::CErr;
    }
  } else if (!(more && base::isDigit(z))) {
    failHere(f, np.signOrExponent);
    return Tag::CErr;
  }
  std::string ds;
  readDigits(f, ds, [](char32_t x) { return base::isDigit(x); });
  appendDigits(txt, ds);
  end = &np.digit;
  return Tag::COk;
}

// A fraction and optional exponent, or an exponent, after the integer digits, read into txt;
// as readExponent, and EErr (nothing read, no error set) when neither starts here.
template <class S, class U>
Tag readSuffix(Frame<S, U>& f, std::string& txt, const NumParts& np, const End*& end) {
  char32_t y = 0;
  if (!peekAt(f, y)) return Tag::EErr;
  if (y == U'.') {
    stepOver(f, y);
    txt.push_back('.');
    char32_t z = 0;
    if (!(peekAt(f, z) && base::isDigit(z))) {
      failHere(f, np.fraction);
      return Tag::CErr;
    }
    readDigits(f, txt, [](char32_t x) { return base::isDigit(x); });
    char32_t w = 0;
    if (peekAt(f, w) && (w == U'e' || w == U'E')) return readExponent(f, txt, np, end);
    end = &np.digitExponent;
    return Tag::COk;
  }
  if (y == U'e' || y == U'E') return readExponent(f, txt, np, end);
  return Tag::EErr;
}

// The number forms; which one a node reads is its Kind.
template <class S, class U>
struct NumberSpec {
  enum class Kind : std::uint8_t { NaturalOrFloat, Float, Natural };
  NumParts np;
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;

  using NF = Either<base::Integer, double>;

  // Hexadecimal or octal digits after the '0' and the letter.
  Tag radixDigits(Frame<S, U>& f, int radix, base::Integer& n) const {
    char32_t c = 0;
    peekAt(f, c);
    stepOver(f, c);  // the letter
    std::string ds;
    if (radix == 16)
      readDigits(f, ds, [](char32_t x) { return base::isHexDigit(x); });
    else
      readDigits(f, ds, [](char32_t x) { return base::isOctDigit(x); });
    if (ds.empty()) {
      failHere(f, (radix == 16 ? np.hex : np.oct).alone);
      return Tag::CErr;
    }
    n = digitsValue(ds, radix);
    return Tag::COk;
  }

  template <class A>
  Tag run(Frame<S, U>& f, std::optional<A>& out, Kind kind) const {
    char32_t c = 0;
    if (!(peekAt(f, c) && base::isDigit(c))) {
      failEmpty(f, kind == Kind::Float ? np.float_ : kind == Kind::Natural ? np.natural : np.number);
      return Tag::EErr;
    }
    std::string ds;
    if (c == U'0' && kind != Kind::Float) {
      stepOver(f, c);
      char32_t y = 0;
      const bool more = peekAt(f, y);
      if (more && (y == U'x' || y == U'X' || y == U'o' || y == U'O')) {
        const bool hex = y == U'x' || y == U'X';
        base::Integer n;
        if (radixDigits(f, hex ? 16 : 8, n) == Tag::CErr) return Tag::CErr;
        emit(out, std::move(n));
        return lexemeEnd(f, *ws, hex ? np.hex : np.oct);
      }
      if (more && base::isDigit(y)) {
        ds.push_back('0');
        readDigits(f, ds, [](char32_t x) { return base::isDigit(x); });
        return afterDigits(f, out, kind, ds, 1);
      }
      if constexpr (std::is_same_v<A, NF>) {
        if (more && (y == U'.' || y == U'e' || y == U'E')) {
          std::string txt = "0";
          const End* end = nullptr;
          if (readSuffix(f, txt, np, end) == Tag::CErr) return Tag::CErr;
          out.emplace(NF(base::Right(readDecimalDouble(txt))));
          return lexemeEnd(f, *ws, *end);
        }
      }
      emit(out, base::Integer(0));
      return lexemeEnd(f, *ws, kind == Kind::Natural ? np.afterZeroNat : np.afterZero);
    }
    readDigits(f, ds, [](char32_t x) { return base::isDigit(x); });
    return afterDigits(f, out, kind, ds, 0);
  }

  template <class A>
  static void emit(std::optional<A>& out, base::Integer&& n) {
    if constexpr (std::is_same_v<A, NF>)
      out.emplace(NF(base::Left(std::move(n))));
    else if constexpr (std::is_same_v<A, base::Integer>)
      out.emplace(std::move(n));
  }

  // The integer digits ds were read (the first `skip` of them a leading '0'); what follows.
  template <class A>
  Tag afterDigits(Frame<S, U>& f, std::optional<A>& out, Kind kind, const std::string& ds, std::size_t skip) const {
    if (kind == Kind::Natural) {
      emit(out, digitsValue(ds.substr(skip), 10));
      return lexemeEnd(f, *ws, np.digit);
    }
    std::string txt;
    appendDigits(txt, ds);
    const End* end = nullptr;
    const Tag t = readSuffix(f, txt, np, end);
    if (t == Tag::CErr) return t;
    if (t == Tag::COk) {
      if constexpr (std::is_same_v<A, NF>)
        out.emplace(NF(base::Right(readDecimalDouble(txt))));
      else
        out.emplace(readDecimalDouble(txt));
      return lexemeEnd(f, *ws, *end);
    }
    if constexpr (std::is_same_v<A, NF>) {
      out.emplace(NF(base::Left(digitsValue(ds.substr(skip), 10))));
      return lexemeEnd(f, *ws, np.afterDigits);
    } else {
      failHere(f, np.afterDigits.alone);
      return Tag::CErr;  // a float needs its fraction or exponent
    }
  }
};

// integer: a sign, the white space after it, then a natural. Forms without a sign or digit
// first (which fail, or start with white space) go to the composition.
template <class S, class U>
struct IntegerSpec {
  std::shared_ptr<const NumberSpec<S, U>> num;
  std::shared_ptr<const Node<S, U, base::Integer>> composed;
  Parts natFail;  // the natural does not start after the sign

  Tag run(Frame<S, U>& f, std::optional<base::Integer>& out) const {
    using Kind = typename NumberSpec<S, U>::Kind;
    char32_t c = 0;
    const bool more = peekAt(f, c);
    if (more && base::isDigit(c)) return num->run(f, out, Kind::Natural);
    if (!(more && (c == U'-' || c == U'+'))) return composed->run(f, out);
    stepOver(f, c);
    if (num->ws->skip(f, nullptr, nullptr) == Tag::CErr) return Tag::CErr;
    char32_t d = 0;
    const bool digitNext = peekAt(f, d);
    if (!(digitNext && base::isDigit(d))) {
      const Err sep = f.takeErr();
      f.setErr(f.merge(sep, f.pool->chars(f.st.statePos, natFail, !digitNext, d)));
      return Tag::CErr;
    }
    const Tag t = num->run(f, out, Kind::Natural);
    if (t == Tag::COk && c == U'-') *out = -*out;
    return t;
  }
};

// stringLiteral: plain characters in a loop, escapes through the composed step.
template <class S, class U>
struct StringSpec {
  std::shared_ptr<const Node<S, U, std::optional<char32_t>>> item;  // one string character, composed
  Parts openFail;   // no opening quote
  Parts closeFail;  // the characters end without a closing quote
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;

  static bool plain(char32_t c) { return c != U'"' && c != U'\\' && c > 26; }

  // Without `out` the characters are read, not kept.
  Tag run(Frame<S, U>& f, std::optional<std::u32string>* out) const {
    char32_t c = 0;
    if (!(peekAt(f, c) && c == U'"')) {
      failEmpty(f, openFail);
      return Tag::EErr;
    }
    stepOver(f, c);
    WordBuf w;
    for (;;) {
      const bool more = peekAt(f, c);
      if (more && plain(c)) {
        if (out) w.push(c);
        stepOver(f, c);
        continue;
      }
      if (more && c == U'\\') {
        std::optional<std::optional<char32_t>> x;
        f.setHere();
        const Tag t = item->run(f, x);
        if (t == Tag::CErr) return t;
        if (t != Tag::COk) manyErrThrow();  // an escape always reads its backslash
        if (out && *x) w.push(**x);
        continue;
      }
      if (!more || c != U'"') {
        failHere(f, closeFail);
        return Tag::CErr;
      }
      stepOver(f, c);
      f.setHere();
      if (out) out->emplace(w.take());
      return lexemeTail(f, *ws);
    }
  }
};

// charLiteral: a quoted plain character here, anything else through the composition.
template <class S, class U>
struct CharSpec {
  std::shared_ptr<const Node<S, U, char32_t>> composed;
  Parts openFail;
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;

  Tag run(Frame<S, U>& f, std::optional<char32_t>& out) const {
    char32_t c = 0;
    if (!(peekAt(f, c) && c == U'\'')) {
      failEmpty(f, openFail);
      return Tag::EErr;
    }
    S in = f.st.stateInput;
    Stream<S>::advance(in);
    char32_t x = 0, q = 0;
    if (!(Stream<S>::peek(in, x) && x != U'\'' && x != U'\\' && x > 26)) return composed->run(f, out);
    Stream<S>::advance(in);
    if (!(Stream<S>::peek(in, q) && q == U'\'')) return composed->run(f, out);
    Stream<S>::advance(in);
    f.st.stateInput = std::move(in);
    f.st.statePos.advance(c);
    f.st.statePos.advance(x);
    f.st.statePos.advance(q);
    f.setHere();
    out.emplace(x);
    return lexemeTail(f, *ws);
  }
};

// A token whose text value replaceWith may drop: it then runs `match`, which does not make
// the value. spec.run(f, out) reads the token, making the value when out is given.
template <class S, class U, class Spec>
struct TextTokenNode final : Node<S, U, std::u32string>, TokensMatch<S, U> {
  TextTokenNode(std::shared_ptr<const Spec> spec, std::shared_ptr<const FirstInfo> first)
      : Node<S, U, std::u32string>(true, std::move(first)), spec(std::move(spec)) {}
  Tag run(Frame<S, U>& f, std::optional<std::u32string>& out) const override { return spec->run(f, &out); }
  Tag match(Frame<S, U>& f) const override { return spec->run(f, nullptr); }
  std::shared_ptr<const Spec> spec;
};

// symbol: a fixed text whose value is that text.
template <class S, class U>
struct SymbolSpec {
  std::shared_ptr<const FixedSpec<S, U>> fixed;
  std::u32string name;
  Tag run(Frame<S, U>& f, std::optional<std::u32string>* out) const {
    const Tag t = fixed->run(f);
    if (out && isOk(t)) out->emplace(name);
    return t;
  }
};

}  // namespace detail

// The record of token parsers for one language definition.
template <class S, class U, class M = Identity>
class GenTokenParser {
 public:
  template <class A>
  using P = TesselT<S, U, M, A>;
  using Def = GenLanguageDef<S, U, M>;

  explicit GenTokenParser(Def d) : def_(std::make_shared<const Def>(std::move(d))), whiteSpace(buildWhiteSpace()) {
    semi = symbol(U";");
    comma = symbol(U",");
    colon = symbol(U":");
    dot = symbol(U".");
    buildNumbers();
    buildLiterals();
    buildWords();
  }

  const Def& languageDef() const noexcept { return *def_; }

  // p, then the white space after it.
  template <class A>
  P<A> lexeme(const P<A>& p) const {
    return detail::make<S, U, M, A>(
        [p = p.nodePtr(), ws = ws_](detail::Frame<S, U>& f, std::optional<A>& out) {
          const detail::Tag t = p->run(f, out);
          if (!detail::isOk(t)) return t;
          return detail::lexemeTail(f, *ws, t);
        },
        p.node().stable, p.node().first);
  }
  P<std::u32string> symbol(std::u32string name) const {
    if (name.empty()) return lexeme(string<S, U, M>(std::move(name)));
    auto spec = fixedSpec(name, nullptr, false);
    auto first = spec->first;
    using Spec = detail::SymbolSpec<S, U>;
    return P<std::u32string>(std::make_shared<const detail::TextTokenNode<S, U, Spec>>(
        std::make_shared<const Spec>(Spec{std::move(spec), std::move(name)}), std::move(first)));
  }

  template <class A>
  P<A> parens(const P<A>& p) const {
    return between(symbol(U"("), symbol(U")"), p);
  }
  template <class A>
  P<A> braces(const P<A>& p) const {
    return between(symbol(U"{"), symbol(U"}"), p);
  }
  template <class A>
  P<A> angles(const P<A>& p) const {
    return between(symbol(U"<"), symbol(U">"), p);
  }
  template <class A>
  P<A> brackets(const P<A>& p) const {
    return between(symbol(U"["), symbol(U"]"), p);
  }
  template <class A>
  P<A> squares(const P<A>& p) const {
    return brackets(p);
  }
  template <class A>
  P<List<A>> semiSep(const P<A>& p) const {
    return sepBy(p, semi);
  }
  template <class A>
  P<List<A>> semiSep1(const P<A>& p) const {
    return sepBy1(p, semi);
  }
  template <class A>
  P<List<A>> commaSep(const P<A>& p) const {
    return sepBy(p, comma);
  }
  template <class A>
  P<List<A>> commaSep1(const P<A>& p) const {
    return sepBy1(p, comma);
  }

  // A reserved word matched whole (not followed by an identifier letter).
  P<Unit> reserved(const std::u32string& name) const {
    const auto& d = *def_;
    if (d.caseSensitive && !name.empty())
      if (auto letterNode = charNode(d.identLetter)) return fixedWord(name, letterNode);
    P<std::u32string> word = caseAwareString(name);
    auto end = label(notFollowedBy(d.identLetter), U"end of " + showQuotedString(name));
    return lexeme(try_(apRight(word, end)));
  }
  P<Unit> reservedOp(const std::u32string& name) const {
    if (!name.empty())
      if (auto letterNode = charNode(def_->opLetter)) return fixedWord(name, letterNode);
    auto end = label(notFollowedBy(def_->opLetter), U"end of " + showQuotedString(name));
    return lexeme(try_(apRight(string<S, U, M>(name), end)));
  }

 private:
  std::shared_ptr<const Def> def_;

 public:
  P<Unit> whiteSpace;

 private:
  std::shared_ptr<const detail::WhiteSpaceNode<S, U>> ws_ =
      std::static_pointer_cast<const detail::WhiteSpaceNode<S, U>>(whiteSpace.nodePtr());

 public:
  P<std::u32string> semi = parserZero<S, U, M, std::u32string>();
  P<std::u32string> comma = semi, colon = semi, dot = semi;
  P<base::Integer> decimal = parserZero<S, U, M, base::Integer>();
  P<base::Integer> hexadecimal = decimal, octal = decimal, natural = decimal, integer = decimal;
  P<double> float_ = parserZero<S, U, M, double>();
  P<Either<base::Integer, double>> naturalOrFloat = parserZero<S, U, M, Either<base::Integer, double>>();
  P<char32_t> charLiteral = parserZero<S, U, M, char32_t>();
  P<std::u32string> stringLiteral = semi;
  P<std::u32string> identifier = semi;
  P<std::u32string> operator_ = semi;

 private:
  static std::shared_ptr<const detail::CharNode<S, U>> charNode(const P<char32_t>& p) {
    if constexpr (std::is_same_v<TokenOf<S>, char32_t>)
      return std::dynamic_pointer_cast<const detail::CharNode<S, U>>(p.nodePtr());
    else
      return nullptr;
  }
  // The scanner of a fixed text, with the letters that must not follow it when given.
  std::shared_ptr<const detail::FixedSpec<S, U>> fixedSpec(const std::u32string& name,
                                                           std::shared_ptr<const detail::CharNode<S, U>> follow,
                                                           bool backtrack) const {
    auto spec = std::make_shared<detail::FixedSpec<S, U>>();
    spec->text = name;
    spec->expect = Message(MessageKind::Expect, showQuotedString(name));
    if (follow) {
      spec->endOf = Message(MessageKind::Expect, U"end of " + showQuotedString(name));
      spec->endParts = detail::endOf(detail::makeParts(detail::relabelled(spec->endOf.text(), *follow->parts)), ws_->own);
      spec->follow.emplace(std::move(follow));
    }
    spec->backtrack = backtrack;
    spec->ws = ws_;
    const char32_t c0 = name.front();
    spec->first = detail::firstOf([c0](char32_t c) { return c == c0; }, c0 >= 256,
                                  detail::makeParts({spec->expect, detail::seen()}));
    return spec;
  }
  P<Unit> fixedWord(const std::u32string& name, std::shared_ptr<const detail::CharNode<S, U>> follow) const {
    auto spec = fixedSpec(name, std::move(follow), true);
    return detail::make<S, U, M, Unit>(
        [spec](detail::Frame<S, U>& f, std::optional<Unit>& out) {
          const detail::Tag t = spec->run(f);
          if (detail::isOk(t)) out.emplace(unit);
          return t;
        },
        true, spec->first);
  }

  P<Unit> buildWhiteSpace() const {
    const Def& d = *def_;
    auto spaceRun = skipMany1(satisfy<S, U, M>([](char32_t c) { return base::isSpace(c); }));
    std::vector<P<Unit>> alts{spaceRun};
    if (!d.commentLine.empty()) {
      auto lineComment = apRight(try_(string<S, U, M>(d.commentLine)),
                                 skipMany(satisfy<S, U, M>([](char32_t c) { return c != U'\n'; })));
      alts.push_back(lineComment);
    }
    if (!d.commentStart.empty()) alts.push_back(blockComment());
    P<Unit> body = alts.front();
    for (std::size_t i = 1; i < alts.size(); ++i) body = parserPlus(body, alts[i]);
    std::u32string starts;
    if (!d.commentLine.empty()) starts.push_back(d.commentLine.front());
    if (!d.commentStart.empty()) starts.push_back(d.commentStart.front());
    return P<Unit>(std::make_shared<const detail::WhiteSpaceNode<S, U>>(
        label(body, U"").nodePtr(), std::move(starts), static_cast<std::uint8_t>(alts.size()), d.commentLine,
        d.commentStart, d.commentEnd, d.nestedComments));
  }
  P<Unit> blockComment() const {
    return apRight(try_(string<S, U, M>(def_->commentStart)), detail::commentBody(*def_));
  }

  static P<base::Integer> radixNumber(int base, const P<char32_t>& digitP) {
    return fmap(
        [base](std::u32string&& ds) {
          base::Integer v;
          for (char32_t c : ds) v = v * base + base::digitToInt(c);
          return v;
        },
        many1(digitP));
  }

  void buildNumbers() {
    decimal = radixNumber(10, digit<S, U, M>());
    hexadecimal = apRight(oneOf<S, U, M>(U"xX"), radixNumber(16, hexDigit<S, U, M>()));
    octal = apRight(oneOf<S, U, M>(U"oO"), radixNumber(8, octDigit<S, U, M>()));
    auto zeroNumber = label(apRight(char_<S, U, M>(U'0'),
                                    choice({hexadecimal, octal, decimal, parserReturn<S, U, M>(base::Integer(0))})),
                            U"");
    auto nat = parserPlus(zeroNumber, decimal);
    using Neg = std::function<base::Integer(base::Integer)>;
    auto sign = choice({replaceWith(Neg([](base::Integer n) { return -n; }), char_<S, U, M>(U'-')),
                        replaceWith(Neg([](base::Integer n) { return n; }), char_<S, U, M>(U'+')),
                        parserReturn<S, U, M>(Neg([](base::Integer n) { return n; }))});
    auto intBody = liftA2([](Neg&& f, base::Integer&& n) { return f(std::move(n)); }, lexeme(sign), nat);
    natural = label(lexeme(nat), U"natural");
    integer = label(lexeme(intBody), U"integer");

    auto digitsText = label(many1(digit<S, U, M>()), U"fraction");
    auto fraction = label(fmap([](std::u32string&& ds) { return U"." + ds; }, apRight(char_<S, U, M>(U'.'), digitsText)),
                          U"fraction");
    auto expSign = option(std::u32string(), fmap([](char32_t c) { return std::u32string(1, c); }, oneOf<S, U, M>(U"+-")));
    auto exponent = label(apRight(oneOf<S, U, M>(U"eE"),
                                  liftA2([](std::u32string&& s, base::Integer&& e) { return U"e" + s + detail::integerDigits(e); },
                                         expSign, label(decimal, U"exponent"))),
                          U"exponent");
    // The text after the digits of a float: fraction and optional exponent, or an exponent.
    // Only the value depends on the digits, so this is built once and the digits join it when
    // it has matched.
    auto suffixText = parserPlus(
        liftA2([](std::u32string&& f, std::u32string&& x) { return f + x; }, fraction, option(std::u32string(), exponent)),
        exponent);
    auto floatOf = [](const base::Integer& n, const std::u32string& sfx) {
      return detail::readDecimalDouble(detail::integerDigits(n) + sfx);
    };
    auto floatBody = detail::bindWith<S, U, M, double>(
        decimal, [sfx = suffixText.nodePtr(), floatOf](detail::Frame<S, U>& f, base::Integer&& n,
                                                          std::optional<double>& out) {
          std::optional<std::u32string> x;
          const detail::Tag t = sfx->run(f, x);
          if (detail::isOk(t)) out.emplace(floatOf(n, *x));
          return t;
        });
    float_ = label(lexeme(floatBody), U"float");

    using NF = Either<base::Integer, double>;
    // option (Left n) (Right <$> suffix n)
    auto afterDigits = [sfx = suffixText.nodePtr(), floatOf](detail::Frame<S, U>& f, base::Integer&& n,
                                                             std::optional<NF>& out) {
      std::optional<std::u32string> x;
      const detail::Tag t = sfx->run(f, x);
      if (detail::isOk(t)) {
        out.emplace(base::Right(floatOf(n, *x)));
        return t;
      }
      if (t != detail::Tag::EErr) return t;
      const detail::Err e1 = f.takeErr();
      out.emplace(base::Left(std::move(n)));
      f.setHere();
      f.mergeFront(e1);
      return detail::Tag::EOk;
    };
    auto zeroFloat = fmap([floatOf](std::u32string&& x) { return NF(base::Right(floatOf(base::Integer(0), x))); },
                          suffixText);
    auto zeroForms = apRight(
        char_<S, U, M>(U'0'),
        choice({fmap([](base::Integer&& n) { return NF(base::Left(std::move(n))); }, parserPlus(hexadecimal, octal)),
                detail::bindWith<S, U, M, NF>(decimal, afterDigits), zeroFloat,
                parserReturn<S, U, M>(NF(base::Left(base::Integer(0))))}));
    auto numberBody = parserPlus(zeroForms, detail::bindWith<S, U, M, NF>(decimal, afterDigits));
    naturalOrFloat = label(lexeme(numberBody), U"number");

    if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
      using Spec = detail::NumberSpec<S, U>;
      auto partsOf = [](const P<char32_t>& p) { return *charNode(p)->parts; };
      auto spec = std::make_shared<const Spec>(
          Spec{detail::NumParts(partsOf(digit<S, U, M>()), partsOf(hexDigit<S, U, M>()), partsOf(octDigit<S, U, M>()),
                                ws_->own),
               ws_});
      auto isDigit = [](char32_t c) { return base::isDigit(c); };
      natural = detail::make<S, U, M, base::Integer>(
          [spec](detail::Frame<S, U>& f, std::optional<base::Integer>& out) {
            return spec->run(f, out, Spec::Kind::Natural);
          },
          true, detail::firstOf(isDigit, false, spec->np.natural));
      float_ = detail::make<S, U, M, double>(
          [spec](detail::Frame<S, U>& f, std::optional<double>& out) { return spec->run(f, out, Spec::Kind::Float); },
          true, detail::firstOf(isDigit, false, spec->np.float_));
      auto integerSpec = std::make_shared<const detail::IntegerSpec<S, U>>(detail::IntegerSpec<S, U>{
          spec, integer.nodePtr(),
          detail::makeParts({Expect(U""), detail::seen(), Expect(U"digit"), detail::seen()})});
      auto ws = ws_;
      const std::size_t seps = ws_->own->size() - 1;
      std::vector<Message> intParts{Expect(U"integer")};
      intParts.resize(1 + 4 + seps);
      integer = detail::make<S, U, M, base::Integer>(
          [integerSpec](detail::Frame<S, U>& f, std::optional<base::Integer>& out) { return integerSpec->run(f, out); },
          true,
          detail::firstOf([ws](char32_t c) { return base::isDigit(c) || c == U'-' || c == U'+' || ws->kindAt(c) != detail::WhiteSpaceNode<S, U>::Other; },
                          true, detail::makeParts(std::move(intParts))));
      auto declared = [](const P<base::Integer>& p, auto starts, detail::Parts parts) {
        return detail::make<S, U, M, base::Integer>(
            [n = p.nodePtr()](detail::Frame<S, U>& f, std::optional<base::Integer>& out) { return n->run(f, out); },
            p.node().stable, detail::firstOf(starts, false, std::move(parts)));
      };
      decimal = declared(decimal, isDigit, spec->np.digit.alone);
      hexadecimal = declared(hexadecimal, [](char32_t c) { return c == U'x' || c == U'X'; },
                             detail::makeParts({detail::seen()}));
      octal = declared(octal, [](char32_t c) { return c == U'o' || c == U'O'; }, detail::makeParts({detail::seen()}));
      naturalOrFloat = detail::make<S, U, M, NF>(
          [spec](detail::Frame<S, U>& f, std::optional<NF>& out) {
            return spec->run(f, out, Spec::Kind::NaturalOrFloat);
          },
          true, detail::firstOf(isDigit, false, spec->np.number));
    }
  }

  void buildLiterals() {
    static const std::u32string letters = U"abfnrtv\\\"'";
    static const std::u32string codes = U"\a\b\f\n\r\t\v\\\"'";
    std::vector<P<char32_t>> single;
    for (std::size_t i = 0; i < letters.size(); ++i) single.push_back(replaceWith(codes[i], char_<S, U, M>(letters[i])));
    single.push_back(parserZero<S, U, M, char32_t>());
    P<char32_t> singleChain = single.back();
    for (std::size_t i = single.size() - 1; i-- > 0;) singleChain = parserPlus(single[i], singleChain);

    auto toChar = [](base::Integer&& v) {
      if (v > base::Integer(0x10FFFF)) return parserFail<S, U, M, char32_t>(U"invalid escape sequence");
      return parserReturn<S, U, M>(static_cast<char32_t>(base::fromInteger<std::uint32_t>(v)));
    };
    auto numeric = parserBind(choice({radixNumber(10, digit<S, U, M>()),
                                      apRight(char_<S, U, M>(U'o'), radixNumber(8, octDigit<S, U, M>())),
                                      apRight(char_<S, U, M>(U'x'), radixNumber(16, hexDigit<S, U, M>()))}),
                              toChar);
    static const char32_t* names[] = {U"NUL", U"SOH", U"STX", U"ETX", U"EOT", U"ENQ", U"ACK", U"BEL", U"DLE",
                                      U"DC1", U"DC2", U"DC3", U"DC4", U"NAK", U"SYN", U"ETB", U"CAN", U"SUB",
                                      U"ESC", U"DEL", U"BS",  U"HT",  U"LF",  U"VT",  U"FF",  U"CR",  U"SO",
                                      U"SI",  U"EM",  U"FS",  U"GS",  U"RS",  U"US",  U"SP"};
    static const char32_t values[] = {0,  1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 20, 21, 22, 23, 24,
                                      26, 27, 127, 8, 9, 10, 11, 12, 13, 14, 15, 25, 28, 29, 30, 31, 32};
    std::vector<P<char32_t>> named;
    for (std::size_t i = 0; i < 34; ++i) named.push_back(try_(replaceWith(values[i], string<S, U, M>(names[i]))));
    auto control = fmap([](char32_t c) { return static_cast<char32_t>(c - 64); },
                        apRight(char_<S, U, M>(U'^'), upper<S, U, M>()));
    auto escapeCode =
        label(parserPlus(parserPlus(parserPlus(singleChain, numeric), choice(named)), control), U"escape code");

    auto charLetter = satisfy<S, U, M>([](char32_t c) { return c != U'\'' && c != U'\\' && c > 26; });
    auto charChar = label(parserPlus(charLetter, apRight(char_<S, U, M>(U'\\'), escapeCode)), U"literal character");
    charLiteral = label(lexeme(between(char_<S, U, M>(U'\''), label(char_<S, U, M>(U'\''), U"end of character"),
                                       charChar)),
                        U"character");

    using Item = std::optional<char32_t>;
    auto stringLetter = fmap([](char32_t c) { return Item(c); },
                             satisfy<S, U, M>([](char32_t c) { return c != U'"' && c != U'\\' && c > 26; }));
    auto gap = replaceWith(Item(), apRight(many1(space<S, U, M>()), label(char_<S, U, M>(U'\\'), U"end of string gap")));
    auto emptyEsc = replaceWith(Item(), char_<S, U, M>(U'&'));
    auto escItem = fmap([](char32_t c) { return Item(c); }, escapeCode);
    auto stringEscape = apRight(char_<S, U, M>(U'\\'), parserPlus(parserPlus(gap, emptyEsc), escItem));
    auto stringChar = label(parserPlus(stringLetter, stringEscape), U"string character");
    auto body = fmap(
        [](std::vector<Item>&& items) {
          std::u32string s;
          for (const auto& i : items)
            if (i) s.push_back(*i);
          return s;
        },
        many(stringChar));
    stringLiteral = lexeme(label(between(char_<S, U, M>(U'"'), label(char_<S, U, M>(U'"'), U"end of string"), body),
                                 U"literal string"));

    if constexpr (std::is_same_v<TokenOf<S>, char32_t>) {
      const Message e = detail::seen();
      auto str = std::make_shared<detail::StringSpec<S, U>>();
      str->item = stringChar.nodePtr();
      str->openFail = detail::makeParts(detail::relabelled(U"literal string", {e}));
      str->closeFail = detail::makeParts(
          {Expect(U"string character"), e, e, Expect(U"end of string"), e});
      str->ws = ws_;
      auto first = detail::firstOf([](char32_t c) { return c == U'"'; }, false, str->openFail);
      stringLiteral = P<std::u32string>(
          std::make_shared<const detail::TextTokenNode<S, U, detail::StringSpec<S, U>>>(std::move(str), std::move(first)));

      auto chr = std::make_shared<detail::CharSpec<S, U>>();
      chr->composed = charLiteral.nodePtr();
      chr->openFail = detail::makeParts(detail::relabelled(U"character", {e}));
      chr->ws = ws_;
      charLiteral = detail::make<S, U, M, char32_t>(
          [chr = std::shared_ptr<const detail::CharSpec<S, U>>(chr)](detail::Frame<S, U>& f,
                                                                    std::optional<char32_t>& out) {
            return chr->run(f, out);
          },
          true, detail::firstOf([](char32_t c) { return c == U'\''; }, false, chr->openFail));
    }
  }

  P<std::u32string> caseAwareString(const std::u32string& name) const {
    if (def_->caseSensitive) return string<S, U, M>(name);
    const std::u32string shown = showQuotedString(name);
    P<std::u32string> acc = parserReturn<S, U, M>(name);
    for (std::size_t i = name.size(); i-- > 0;) {
      const char32_t c = name[i];
      P<char32_t> one = base::isAlpha(c)
                            ? parserPlus(char_<S, U, M>(base::toLower(c)), char_<S, U, M>(base::toUpper(c)))
                            : char_<S, U, M>(c);
      acc = apRight(label(one, shown), acc);
    }
    return acc;
  }

  void buildWords() {
    const Def& d = *def_;
    auto names = std::make_shared<std::unordered_set<std::u32string>>();
    for (const auto& n : d.reservedNames) names->insert(d.caseSensitive ? n : detail::lowerString(n));
    auto ops = std::make_shared<const std::unordered_set<std::u32string>>(d.reservedOpNames.begin(),
                                                                           d.reservedOpNames.end());

    auto cons = [](char32_t&& c, std::u32string&& cs) { return std::u32string(1, c) + cs; };
    auto identWord = label(liftA2(cons, d.identStart, many(d.identLetter)), U"identifier");
    auto opWord = label(liftA2(cons, d.opStart, many(d.opLetter)), U"operator");
    const bool cs = d.caseSensitive;
    using Out = std::optional<std::u32string>;
    auto checkIdent = [names = std::shared_ptr<const std::unordered_set<std::u32string>>(std::move(names)), cs](
                          detail::Frame<S, U>& f, std::u32string&& w, Out& out) {
      if (names->contains(cs ? w : detail::lowerString(w)))
        return detail::unexpectedIn(f, U"reserved word " + showQuotedString(w));
      return detail::returnIn(f, out, std::move(w));
    };
    auto checkOp = [ops](detail::Frame<S, U>& f, std::u32string&& w, Out& out) {
      if (ops->contains(w)) return detail::unexpectedIn(f, U"reserved operator " + showQuotedString(w));
      return detail::returnIn(f, out, std::move(w));
    };
    identifier = lexeme(try_(detail::bindWith<S, U, M, std::u32string>(identWord, checkIdent)));
    operator_ = lexeme(try_(detail::bindWith<S, U, M, std::u32string>(opWord, checkOp)));

    auto fastWord = [this](const P<char32_t>& start, const P<char32_t>& letter, const std::u32string& label,
                           const std::vector<std::u32string>& reserved, bool lower, const std::u32string& what,
                           P<std::u32string>& field) {
      auto s0 = charNode(start);
      auto l0 = charNode(letter);
      if (!s0 || !l0) return;
      auto spec = std::make_shared<detail::WordSpec<S, U>>(detail::WordSpec<S, U>{
          detail::CharTable<S, U>(s0), detail::CharTable<S, U>(l0),
          detail::makeParts(detail::relabelled(label, *s0->parts)), detail::endOf(l0->parts, ws_->own), {}, lower,
          what, ws_});
      for (const auto& n : reserved) spec->reserved.insert(lower ? detail::lowerString(n) : n, what, *l0->parts);
      auto first = detail::firstOf([s0](char32_t c) { return s0->test(c); }, true, spec->startFail);
      field = P<std::u32string>(
          std::make_shared<const detail::TextTokenNode<S, U, detail::WordSpec<S, U>>>(std::move(spec), std::move(first)));
    };
    fastWord(d.identStart, d.identLetter, U"identifier", d.reservedNames, !cs, U"reserved word ", identifier);
    fastWord(d.opStart, d.opLetter, U"operator", d.reservedOpNames, false, U"reserved operator ", operator_);
  }
};

template <class S, class U, class M>
GenTokenParser<S, U, M> makeTokenParser(GenLanguageDef<S, U, M> def) {
  return GenTokenParser<S, U, M>(std::move(def));
}

template <class U = Unit>
using LanguageDefOf = GenLanguageDef<std::u32string_view, U, Identity>;
template <class U = Unit>
using TokenParser = GenTokenParser<std::u32string_view, U, Identity>;

}  // namespace tessel
