#pragma once
// The token scanners' shared pieces: messages built once, the white space after a token,
// tables of one-character parsers, reserved words, and the scanners of words and fixed texts.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tessel/detail/white_space.hpp"

namespace tessel::detail {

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
  [[gnu::always_inline]] const Entry* find(std::u32string_view w) const {
    // Most words have no reserved name of their first character and length.
    if (!w.empty() && w.front() < 256 && w.size() < 64 && !((lengths[w.front()] >> w.size()) & 1u)) return nullptr;
    return findListed(w);
  }
  const Entry* findListed(std::u32string_view w) const {
    if (!w.empty() && w.front() < 256 && w.size() < 64) {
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
  Parts startFail;  // the labelled failure of the start character
  End letterEnd;    // how the letters end
  ReservedSet reserved;
  bool lower = false;   // compare in lower case
  std::u32string what;  // "reserved word " or "reserved operator "
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;

  [[gnu::always_inline]] const ReservedSet::Entry* reservedEntry(std::u32string_view w) const {
    if (!lower) return reserved.find(w);
    return reservedLower(w);
  }
  const ReservedSet::Entry* reservedLower(std::u32string_view w) const {
    const char32_t c = base::toLower(w.front());
    if (c < 256 && w.size() < 64 && !((reserved.lengths[c] >> w.size()) & 1u)) return nullptr;
    return reserved.find(lowerString(std::u32string(w)));
  }

  // Without `out` the word is only checked, not made.
  [[gnu::always_inline]] Tag run(Frame<S, U>& f, std::optional<std::u32string>* out) const {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      if (start.node->charValue && letter.node->charValue) return runContiguous(f, out);
    }
    return runAny(f, out);
  }
  [[gnu::noinline]] Tag runAny(Frame<S, U>& f, std::optional<std::u32string>* out) const {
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

  // The same over characters in one array, when both parsers give the character they read: the
  // word is the input's own span, scanned without copying it.
  [[gnu::noinline]] Tag runContiguous(Frame<S, U>& f, std::optional<std::u32string>* out) const {
    const S in = f.st.stateInput;
    const char32_t* const b = in.data();
    const char32_t* const e = b + in.size();
    if (b == e || !start.test(*b)) {
      f.setPending(startFail, b == e, b == e ? 0 : *b);
      return Tag::EErr;
    }
    const char32_t* q = b + 1;
    while (q != e && letter.test(*q)) ++q;
    const std::u32string_view word(b, static_cast<std::size_t>(q - b));
    const bool more = q != e;
    const char32_t c = more ? *q : 0;
    SourcePos& pos = f.st.statePos;
    const Line l0 = pos.line();
    const Column c0 = pos.column();
    pos.advanceRun(b, q, plainLetters);
    if (const auto* r = reservedEntry(word)) {
      if (r->name == word) {
        f.setErr(f.pool->chars(pos, r->fail, !more, c));
      } else {
        const Err err = f.pool->chars(pos, letterEnd.alone, !more, c);
        const Message m(MessageKind::UnExpect, what + showQuotedString(word));
        f.setErr(f.merge(err, f.pool->leaf(pos, m)));
      }
      pos.setLine(l0);
      pos.setColumn(c0);
      return Tag::EErr;
    }
    f.st.stateInput.remove_prefix(word.size());
    if (out) out->emplace(word);
    return lexemeEnd(f, *ws, letterEnd);
  }
  // Whether a word starting with c may be a reserved name.
  bool mayFailOn(char32_t c) const { return lower || c >= 256 || reserved.lengths[c] != 0; }
  // Whether the word here is a reserved name, which runContiguous fails on without consuming.
  bool failsEmptyHere(const Frame<S, U>& f) const {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      if (!start.node->charValue || !letter.node->charValue) return false;
      const S in = f.st.stateInput;
      const char32_t* const b = in.data();
      const char32_t* const e = b + in.size();
      if (b == e || !start.test(*b)) return false;
      // Most words have no reserved name of their first character.
      if (!lower && *b < 256 && reserved.lengths[*b] == 0) return false;
      const char32_t* q = b + 1;
      while (q != e && letter.test(*q)) ++q;
      return reservedEntry(std::u32string_view(b, static_cast<std::size_t>(q - b))) != nullptr;
    } else {
      (void)f;
      return false;
    }
  }
  // Neither the start nor the letters take a line break or a tab: a word moves the column by
  // its length. Set once the tables are.
  bool plainLetters = false;
};

// symbol, reserved and reservedOp: a fixed text, then for the last two a check that no
// letter of the word's kind follows; the failures after the first character are consumed
// (symbol) or backtracked (the others), with the error at the start.
template <class S, class U>
struct FixedSpec {
  std::u32string text;
  Message expect;                         // the quoted text
  std::optional<CharTable<S, U>> follow;  // the letters that must not follow
  Message endOf;                          // "end of " and the quoted text
  End endParts;                           // how the check fails when nothing follows
  bool backtrack = false;
  std::shared_ptr<const WhiteSpaceNode<S, U>> ws;
  std::shared_ptr<const FirstInfo> first;
  bool plain = false;  // the text holds no line break and no tab: it moves the column by its length

  void moveOver(SourcePos& pos) const {
    if (plain)
      pos.setColumn(SourcePos::wrapAdd(pos.column(), static_cast<Column>(text.size())));
    else
      for (char32_t x : text) pos.advance(x);
  }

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
      moveOver(f.st.statePos);
      return lexemeEnd(f, *ws, endParts);
    } else {
      f.st.stateInput = std::move(in);
      moveOver(f.st.statePos);
      f.setHere();
    }
    return lexemeTail(f, *ws);
  }
};

// reserved and reservedOp as fixed words: a token a constant or a choice reads by `match`.
template <class S, class U>
struct FixedWordNode final : Node<S, U, Unit>, TokensMatch<S, U> {
  FixedWordNode(std::shared_ptr<const FixedSpec<S, U>> spec)
      : Node<S, U, Unit>(true, spec->first), spec(std::move(spec)) {}
  Tag run(Frame<S, U>& f, std::optional<Unit>& out) const override {
    const Tag t = spec->run(f);
    if (isOk(t)) out.emplace(unit);
    return t;
  }
  Tag match(Frame<S, U>& f) const override { return spec->run(f); }
  std::shared_ptr<const FixedSpec<S, U>> spec;
};

}  // namespace tessel::detail
