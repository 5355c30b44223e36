/*
 * Builds parsers that test the next character against a predicate, and assembles line ends and
 * white space from them. The single-character parsers come down to a SatisfyNode, which takes one
 * character or, through repeat, as many as match. Both ways move input and position together, and
 * record the same prepared message parts where they stop matching. Fixed strings go another way,
 * through tokens and tokensPrime, with the quoting and position functions defined near the end.
 */
#pragma once
// Parsers of single characters, character classes, line ends and fixed strings, for every
// stream whose tokens are characters.
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "tessel/detail/quote.hpp"
#include "tessel/prim.hpp"

namespace tessel {

namespace detail {
// satisfy, with its label fused in so that a character step is one virtual call.
template <class S, class U, class F>
struct SatisfyNode final : CharNode<S, U> {
  // Inside this constructor pred names the parameter, already moved from; the member has to be
  // reached through this.
  SatisfyNode(F pred, std::optional<std::u32string> l, bool mayHigh, bool allHigh) : pred(std::move(pred)) {
    if (l) label = Expect(std::move(*l));
    auto ps = std::make_shared<std::vector<Message>>();
    if (label) ps->push_back(*label);
    ps->emplace_back();  // the unexpected character
    this->parts = std::move(ps);
    this->charValue = true;
    this->takesAllHigh = allHigh;
    this->initFirst(mayHigh);
  }
  // The predicate itself: inlined here, it costs less than a table.
  [[gnu::always_inline]] bool ok(char32_t c) const { return static_cast<bool>(pred(c)); }
  bool test(char32_t c) const override { return pred(c); }
  void value(char32_t c, std::optional<char32_t>& out) const override { out = c; }
  // On a match the input and position advance before setHere is called; on a mismatch neither they
  // nor out change, and the tag is EErr.
  Tag run(Frame<S, U>& f, std::optional<char32_t>& out) const override {
    char32_t c = 0;
    if (Stream<S>::peek(f.st.stateInput, c) && ok(c)) {
      Stream<S>::advance(f.st.stateInput);
      f.st.statePos.advance(c);
      out = c;
      f.setHere();
      return Tag::COk;
    }
    failAt(f, c);
    return Tag::EErr;
  }
  // Takes zero or more characters and appends them to into, which is null when they are not
  // wanted. Stopping is never a failure: the tag is COk if anything was taken, EOk otherwise.
  bool repeat(Frame<S, U>& f, std::u32string* into, Tag& tag) const override {
    char32_t c = 0;
    bool consumed = false;
    // The loop works on locals, written back once: the frame is memory it cannot keep in registers.
    S in = f.st.stateInput;
    Line line = f.st.statePos.line();
    Column column = f.st.statePos.column();
    if constexpr (std::is_same_v<S, std::u32string_view>) {
      // The characters taken are the input's own: appended straight from it, once.
      const char32_t* const start = in.data();
      while (Stream<S>::peek(in, c) && ok(c)) {
        Stream<S>::advance(in);
        SourcePos::step(c, line, column);
      }
      const auto taken = static_cast<std::size_t>(in.data() - start);
      consumed = taken != 0;
      if (into && consumed) into->append(start, taken);
    } else {
      // A run of 150 characters is appended as 64, 64 and, after the loop, 22. Emptying the buffer
      // as soon as it is full keeps the index in range.
      char32_t buf[64];  // appended in pieces: a call per character costs more than the test
      std::size_t n = 0;
      while (Stream<S>::peek(in, c) && ok(c)) {
        Stream<S>::advance(in);
        SourcePos::step(c, line, column);
        consumed = true;
        if (into) {
          buf[n++] = c;
          if (n == std::size(buf)) {
            into->append(buf, n);
            n = 0;
          }
        }
      }
      if (into && n) into->append(buf, n);
    }
    // Must come before failAt, which peeks at the frame's own input: the parts belong where the
    // run stopped. With nothing taken, the frame already holds that place.
    if (consumed) {
      f.st.stateInput = std::move(in);
      f.st.statePos.setLine(line);
      f.st.statePos.setColumn(column);
    }
    failAt(f, c);
    tag = consumed ? Tag::COk : Tag::EOk;
    return true;
  }
  // Peeks again because c alone cannot tell the end of input from a real U+0000: callers start it
  // at 0.
  void failAt(Frame<S, U>& f, char32_t c) const {
    const bool atEnd = !Stream<S>::peek(f.st.stateInput, c);
    f.setPending(this->parts, atEnd, c);
  }
  F pred;
  std::optional<Message> label;
};

// allHigh: pred holds for every character from 256 up.
template <class S, class U, class M, class F>
TesselT<S, U, M, char32_t> satisfyLabelled(F pred, std::optional<std::u32string> label, bool mayHigh = true,
                                           bool allHigh = false) {
  return TesselT<S, U, M, char32_t>(
      detail::ownNode(new SatisfyNode<S, U, F>(std::move(pred), std::move(label), mayHigh, allHigh)));
}
}  // namespace detail

template <class S = std::u32string_view, class U = Unit, class M = Identity, class F>
TesselT<S, U, M, char32_t> satisfy(F pred) {
  // Nothing is known of the predicate, so the default flags neither rule out characters from 256
  // up nor promise that they all match.
  return detail::satisfyLabelled<S, U, M>(std::move(pred), std::nullopt);
}

template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, char32_t> char_(char32_t c) {
  // The last flag follows from c: false for U'a', which is 97, and true for U+20AC.
  return detail::satisfyLabelled<S, U, M>([c](char32_t x) { return x == c; },
                                          showQuotedString(std::u32string_view(&c, 1)), c >= 256);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, char32_t> anyChar() {
  return detail::satisfyLabelled<S, U, M>([](char32_t) { return true; }, std::nullopt, true, true);
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, char32_t> oneOf(std::u32string cs) {
  return satisfy<S, U, M>([cs = std::move(cs)](char32_t x) { return cs.find(x) != std::u32string::npos; });
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, char32_t> noneOf(std::u32string cs) {
  // With U"ab" everything from 256 up is accepted; with U+20AC in the list that no longer holds
  // and the flag turns false. It has to be worked out before cs is moved into the lambda.
  bool allHigh = true;
  for (char32_t c : cs) allHigh = allHigh && c < 256;
  return detail::satisfyLabelled<S, U, M>(
      [cs = std::move(cs)](char32_t x) { return cs.find(x) == std::u32string::npos; }, std::nullopt, true, allHigh);
}

// Braces do not shield commas from the preprocessor: a predicate with a comma outside parentheses
// would be split into two macro arguments.
#define TESSEL_CLASS_PARSER(name, pred, text)                                  \
  template <class S = std::u32string_view, class U = Unit, class M = Identity> \
  TesselT<S, U, M, char32_t> name() {                                          \
    return detail::satisfyLabelled<S, U, M>(pred, std::u32string(text));       \
  }
TESSEL_CLASS_PARSER(
    space, [](char32_t c) { return base::isSpace(c); }, U"space")
TESSEL_CLASS_PARSER(
    upper, [](char32_t c) { return base::isUpper(c); }, U"uppercase letter")
TESSEL_CLASS_PARSER(
    lower, [](char32_t c) { return base::isLower(c); }, U"lowercase letter")
TESSEL_CLASS_PARSER(
    alphaNum, [](char32_t c) { return base::isAlphaNum(c); }, U"letter or digit")
TESSEL_CLASS_PARSER(
    letter, [](char32_t c) { return base::isAlpha(c); }, U"letter")
TESSEL_CLASS_PARSER(
    digit, [](char32_t c) { return base::isDigit(c); }, U"digit")
TESSEL_CLASS_PARSER(
    hexDigit, [](char32_t c) { return base::isHexDigit(c); }, U"hexadecimal digit")
TESSEL_CLASS_PARSER(
    octDigit, [](char32_t c) { return base::isOctDigit(c); }, U"octal digit")
TESSEL_CLASS_PARSER(
    newline, [](char32_t c) { return c == U'\n'; }, U"lf new-line")
TESSEL_CLASS_PARSER(
    tab, [](char32_t c) { return c == U'\t'; }, U"tab")
#undef TESSEL_CLASS_PARSER

template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, Unit> spaces() {
  // Succeeds on no white space at all, since skipMany accepts zero repetitions.
  return label(skipMany(space<S, U, M>()), U"white space");
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, char32_t> crlf() {
  return label(apRight(char_<S, U, M>(U'\r'), char_<S, U, M>(U'\n')), U"crlf new-line");
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, char32_t> endOfLine() {
  // newline takes nothing when it meets a \r, so crlf can still start at that character. Either
  // way the result is \n, as apRight keeps the second value.
  return label(parserPlus(newline<S, U, M>(), crlf<S, U, M>()), U"new-line");
}

namespace detail {
inline SourcePos posAfterString(const SourcePos& p, const std::u32string& s) { return updatePosString(p, s); }
struct QuoteString {
  std::u32string operator()(const std::u32string& x) const { return showQuotedString(x); }
};
// Chosen by the type QuoteString, so this specialization has to come before anything instantiates
// the variable for that type.
template <>
inline constexpr bool showsQuotedChars<QuoteString> = true;
}  // namespace detail

template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, std::u32string> string(std::u32string s) {
  return tokens<S, U, M>(detail::QuoteString(), &detail::posAfterString, std::move(s));
}
template <class S = std::u32string_view, class U = Unit, class M = Identity>
TesselT<S, U, M, std::u32string> stringPrime(std::u32string s) {
  return tokensPrime<S, U, M>(detail::QuoteString(), &detail::posAfterString, std::move(s));
}

}  // namespace tessel
