#pragma once
// White space and comments of a language definition, read by loops: block comments nest by a
// counter, and the white space between tokens is one node that sequences run in place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/unicode.hpp"
#include "tessel/char.hpp"
#include "tessel/combinator.hpp"

namespace tessel {
template <class S, class U, class M>
struct GenLanguageDef;
}  // namespace tessel

namespace tessel::detail {

// The double nearest to a well-formed decimal numeral; infinity above the range, zero below.
FAMILY_EXPORT double readDecimalDouble(const std::u32string& text);
// The decimal digits of a non-negative integer.
FAMILY_EXPORT std::u32string integerDigits(const base::Integer& n);
// Whether a sorted list holds w, by a linear scan that stops at the first greater entry.
FAMILY_EXPORT bool sortedMember(const std::vector<std::u32string>& sorted, const std::u32string& w);
FAMILY_EXPORT std::u32string lowerString(std::u32string s);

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
      [closeP = closeP.nodePtr(), openP = openP.nodePtr(), runP = runP.nodePtr(), oneP = oneP.nodePtr(), nested, label](
          Frame<S, U>& f, std::optional<Unit>& out) {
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
    for (char32_t c = 0; c < 256; ++c)
      bodyStops[c] = c == U'\n' || c == U'\t' || (!this->close.empty() && c == this->close.front()) ||
                     (this->nested && !this->open.empty() && c == this->open.front());
    bodyStopsHigh = (!this->close.empty() && this->close.front() >= 256) ||
                    (this->nested && !this->open.empty() && this->open.front() >= 256);
    // Where no space or comment starts, it ends at once with its own error.
    for (char32_t c = 0; c < 256; ++c) this->stops[c] = kind[c] == Other;
    this->stopsAtEnd = true;
    this->quick = true;
    for (char32_t c = 0; c < 256; ++c)
      if (kind[c] == Space && c != U'\t') this->oneBeforeStop[c] = c == U'\n' ? 2 : 1;
    this->parts = own;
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
  // At the first character of a marker where neither marker matches whole (an operator such as
  // `->` after a token), nothing is taken and markerMiss's error is not built.
  Tag skipUnread(Frame<S, U>& f) const override {
    char32_t c = 0;
    const S& in = f.st.stateInput;
    if (Stream<S>::peek(in, c) && kindAt(c) == Marker && (line.empty() || !startsWith(in, line)) &&
        (open.empty() || !startsWith(in, open)))
      return Tag::EOk;
    f.setHere();
    return skip(f, nullptr, nullptr);
  }
  using SkipChars<S, U>::skip;

  // The white space; when it ends at once, `front` (the error, at this position, of the token
  // before it) goes in front of its error, and when that is the plain one, `frontOwn` (front's
  // parts, then this node's) makes both one error. After most tokens it is nothing or one
  // space or line break before a character that starts neither, decided here without the loop.
  [[gnu::always_inline]] Tag skip(Frame<S, U>& f, const Parts* front, const Parts* frontOwn) const {
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      S& in = f.st.stateInput;
      if (!in.empty() && in.front() < 256) {
        const char32_t c = in.front();
        if (kind[c] == Other) {
          f.setPending(front ? *frontOwn : own, false, c);
          return Tag::EOk;
        }
        if (kind[c] == Space && c != U'\t' && in.size() > 1 && in[1] < 256 && kind[in[1]] == Other) {
          in.remove_prefix(1);
          if (c == U'\n') {
            f.st.statePos.setLine(SourcePos::wrapAdd(f.st.statePos.line(), 1));
            f.st.statePos.setColumn(1);
          } else {
            f.st.statePos.setColumn(SourcePos::wrapAdd(f.st.statePos.column(), 1));
          }
          f.setPending(own, false, in.front());
          return Tag::COk;
        }
      }
    }
    return skipLoop(f, front, frontOwn);
  }
  [[gnu::noinline]] Tag skipLoop(Frame<S, U>& f, const Parts* front, const Parts* frontOwn) const {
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
  // It is one node: the next token mostly drops it.
  Err markerMiss(Frame<S, U>& f, char32_t c) const {
    bool ends[2] = {};
    char32_t xs[2] = {};
    std::uint8_t k = 0;
    if (!line.empty() && !mismatch(f.st.stateInput, line, ends[k], xs[k])) return Err();
    k = static_cast<std::uint8_t>(!line.empty());
    if (!open.empty() && !mismatch(f.st.stateInput, open, ends[k], xs[k])) return Err();
    k = static_cast<std::uint8_t>(k + !open.empty());
    return f.pool->charsThen(f.st.statePos, lead, false, c, k, ends, xs);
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
      if constexpr (std::is_same_v<S, std::u32string_view>) {
        // Up to the line break, the column moved once by the length where no tab is in it.
        const char32_t* const b = at.in.data();
        const char32_t* const e = b + at.in.size();
        const char32_t* q = b;
        bool tabs = false;
#if defined(__SSE2__)
        // Four characters at a time while none is a line break or a tab.
        const __m128i nl = _mm_set1_epi32(U'\n');
        const __m128i tab = _mm_set1_epi32(U'\t');
        while (e - q >= 4) {
          const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
          const __m128i hit = _mm_or_si128(_mm_cmpeq_epi32(x, nl), _mm_cmpeq_epi32(x, tab));
          if (_mm_movemask_epi8(hit) != 0) break;
          q += 4;
        }
#endif
        for (; q != e && *q != U'\n'; ++q) tabs = tabs || *q == U'\t';
        if (tabs)
          for (const char32_t* p = b; p != q; ++p) SourcePos::step(*p, at.line, at.column);
        else
          at.column = SourcePos::wrapAdd(at.column, q - b);
        at.in.remove_prefix(static_cast<std::size_t>(q - b));
      } else {
        while (at.peek(c) && c != U'\n') at.step(c);
      }
      at.store(f);
      return true;
    }
    if (open.empty() || !startsWith(at.in, open)) return false;
    skipText(at, open);
    for (std::size_t depth = 1;;) {
      if constexpr (std::is_same_v<S, std::u32string_view>) {
        // The characters that can begin no marker, break no line and hold no tab, in one pass
        // that moves the column once.
        if (!close.empty()) {
          const char32_t* const b = at.in.data();
          const char32_t* const e = b + at.in.size();
          const char32_t* q = b;
          while (q != e && (*q < 256 ? !bodyStops[*q] : !bodyStopsHigh)) ++q;
          if (q != b) {
            at.column = SourcePos::wrapAdd(at.column, q - b);
            at.in.remove_prefix(static_cast<std::size_t>(q - b));
          }
        }
      }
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
  Parts own;   // the error when no white space is here: the empty label, the character per alternative
  Parts lead;  // the empty label and one character
  std::u32string line, open, close;
  bool nested;
  std::uint8_t kind[256];  // the Kind of each character below 256
  // Inside a block comment, the characters below 256 the one-character loop reads (a line
  // break, a tab, the first of a marker); whether it reads every one from 256 up.
  bool bodyStops[256];
  bool bodyStopsHigh;
};

}  // namespace tessel::detail
