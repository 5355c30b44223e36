// A function mapped over many1 of a one-character parser is handed the run as one string, found
// in place on a code-point string. It must get exactly the values the general repetition
// collects (not merely the input's characters), and leave the same position, rest and error.
#include <gtest/gtest.h>

#include <cctype>

#include "support.hpp"

using namespace tessel_test;

namespace {

using Str = std::u32string;

struct RunCase {
  const char* name;
  Parser<char32_t> item;
  std::vector<Str> inputs;
};

std::vector<RunCase> runCases() {
  const auto ws = satisfy([](char32_t c) { return c == U' ' || c == U'\t' || c == U'\n'; });
  // Takes characters from 256 up: asked through the parser's own test.
  const auto greek = satisfy([](char32_t c) { return c == U'b' || c >= U'\u03bb'; });
  // Values that are not the characters read.
  const auto upper = fmap([](char32_t c) { return static_cast<char32_t>(std::toupper(static_cast<int>(c))); },
                          satisfy([](char32_t c) { return c >= U'a' && c <= U'z'; }));
  const auto yz = parserPlus(char_(U'y'), char_(U'z'));
  return {
      {"digits",
       digit(),
       {U"", U"x", U"1", U"12", U"123", U"1234", U"12345x", Str(15, U'7'), Str(16, U'8') + U"+", Str(17, U'9') + U"z",
        U"12\u00e9", U"3\n"}},
      {"line feeds and tabs", ws, {U" \t\n x", U"\t\t", U"\n\n\ny", U"a \t", U"   \t"}},
      {"characters from 256 up",
       greek,
       {U"b\u03bbb\u03bc!", U"\u03bb", U"\u00e9", U"bb\t", U"b\u03bb\u03bc\u03bd\u03be"}},
      {"mapped characters", upper, {U"abc1", U"x", U"", U"Abc", U"abcdefghijklmnopq;"}},
      {"an alternation", yz, {U"yzzy!", U"", U"z", U"zyzyzyzyzyzyzyzyzy"}},
  };
}

TEST(MapMany1, SameAsTheGeneralRepetition) {
  const SourcePos away = newPos(U"f", 4, 9);
  for (const RunCase& rc : runCases()) {
    // The same item behind a choice, which has no loop of its own: the general path.
    const auto general = parserPlus(rc.item, parserZero<In, Unit, Identity, char32_t>());
    const auto keep = [](Str&& s) { return s; };
    const auto fast = fmap(keep, many1(rc.item));
    const auto plain = fmap(keep, many1(general));
    for (const Str& in : rc.inputs) {
      const std::string where = std::string(rc.name) + " on " + u8(in);
      EXPECT_EQ(describe(runOn(fast, in)), describe(runOn(plain, in))) << where;
      EXPECT_EQ(describe(runOn(fast, in, away)), describe(runOn(plain, in, away))) << where;
      // Followed by a step, which sees the run's carried error.
      const auto then = [](const Parser<Str>& p) { return apLeft(p, char_(U'!')); };
      EXPECT_EQ(describe(runOn(then(fast), in)), describe(runOn(then(plain), in))) << where;
    }
  }
}

// The values themselves, independently of the general path.
TEST(MapMany1, HandsOnTheValues) {
  struct Case {
    Parser<char32_t> item;
    Str in;
    Str value;  // empty when the parser fails
    std::string pos;
  };
  const auto upper = fmap([](char32_t c) { return static_cast<char32_t>(c - U'a' + U'A'); },
                          satisfy([](char32_t c) { return c >= U'a' && c <= U'z'; }));
  const std::vector<Case> cases = {
      {digit(), U"7", U"7", "(line 1, column 2)"},
      {digit(), U"42+", U"42", "(line 1, column 3)"},
      {digit(), U"123)", U"123", "(line 1, column 4)"},
      {digit(), U"1234", U"1234", "(line 1, column 5)"},
      {digit(), Str(40, U'5') + U".", Str(40, U'5'), "(line 1, column 41)"},
      {satisfy([](char32_t c) { return c == U'\t' || c == U'x'; }), U"x\tx!", U"x\tx", "(line 1, column 10)"},
      {satisfy([](char32_t c) { return c == U'\n' || c == U'x'; }), U"x\nxx", U"x\nxx", "(line 2, column 3)"},
      {satisfy([](char32_t c) { return c >= U'\u03bb'; }), U"\u03bb\u03bc.", U"\u03bb\u03bc", "(line 1, column 3)"},
      {upper, U"abc1", U"ABC", "(line 1, column 4)"},
      {digit(), U"x1", U"", "(line 1, column 1)"},
      {digit(), U"", U"", "(line 1, column 1)"},
  };
  for (const Case& c : cases) {
    std::vector<Str> seen;
    const auto p = fmap(
        [&seen](Str&& s) {
          seen.push_back(s);
          return static_cast<int>(s.size());
        },
        many1(c.item));
    const auto o = runOn(p, c.in);
    if (c.value.empty()) {
      EXPECT_FALSE(o.ok) << u8(c.in);
      EXPECT_FALSE(o.consumed) << u8(c.in);
      EXPECT_TRUE(seen.empty()) << u8(c.in);
      EXPECT_EQ(show(o.error.pos()), c.pos) << u8(c.in);
      continue;
    }
    ASSERT_TRUE(o.ok) << u8(c.in);
    ASSERT_EQ(seen.size(), 1u) << u8(c.in);
    EXPECT_EQ(seen[0], c.value) << u8(c.in);
    EXPECT_EQ(*o.value, static_cast<int>(c.value.size()));
    EXPECT_EQ(show(o.state->statePos), c.pos) << u8(c.in);
    EXPECT_EQ(std::u32string(o.state->stateInput), c.in.substr(c.value.size())) << u8(c.in);
  }
}

// Streams that are not one contiguous code-point string collect the run through the loop.
TEST(MapMany1, OtherStreams) {
  const auto p = fmap([](Str&& s) { return s; }, many1(digit<base::Text>()));
  EXPECT_EQ(parse(p, "", base::Text(U"12\u00e93")).right(), U"12");
  const auto e = parse(apLeft(p, eof<base::Text>()), "", base::Text(U"12\u00e93"));
  ASSERT_TRUE(e.isLeft());
  EXPECT_EQ(show(e.left().pos()), "(line 1, column 3)");
  const auto b = fmap([](Str&& s) { return s; }, many1(digit<base::ByteString>()));
  EXPECT_EQ(parse(b, "", base::ByteString("907a")).right(), U"907");
}

}  // namespace
