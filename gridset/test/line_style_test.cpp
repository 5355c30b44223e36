/*
 * Tests the characters drawn where lines meet and the conversions between line styles. A case is
 * given by four arms, in the order left, right, up, down, and runs through a function pointer so
 * that the plain ASCII, rounded ASCII and Unicode joins share one table. A sweep over the
 * combinations of weights then checks that a result is a space or lies in the box-drawing block.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gridset/line_style.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::utf8;

TEST(Joins, FourArmCasesOfEveryFlavour) {
  using J = base::String (*)(LineStyle, LineStyle, LineStyle, LineStyle);
  struct Case {
    J join;
    LineStyle l, r, u, d;
    const char* out;
  };
  const J a = asciiJoinString4, ro = roundedAsciiJoinString4, un = unicodeJoinString4;
  // Unicode has no box character for some mixtures, so a style gives way there: a double arm
  // alone, or beside a single or heavy arm on the same axis, is drawn heavy. Dashes survive in a
  // straight line but become solid at a crossing. In ASCII a double vertical line is two
  // characters wide, so a join with a double arm above or below is doubled too, as "++" or "::",
  // while a double horizontal line stays one character wide.
  const std::vector<Case> cases = {
      {a, NoLine, NoLine, NoLine, NoLine, " "},
      {ro, NoLine, NoLine, NoLine, NoLine, " "},
      {un, NoLine, NoLine, NoLine, NoLine, " "},
      {un, NoLine, NoLine, DashLine, DashLine, "\u2506"},
      {un, DashLine, DashLine, DashLine, DashLine, "\u253C"},
      {un, DoubleLine, NoLine, NoLine, NoLine, "\u2578"},
      {un, NoLine, DoubleLine, NoLine, SingleLine, "\u2552"},
      {un, NoLine, SingleLine, NoLine, DoubleLine, "\u2553"},
      {un, DoubleLine, DoubleLine, SingleLine, SingleLine, "\u256A"},
      {un, SingleLine, DoubleLine, NoLine, NoLine, "\u257C"},
      {un, HeavyLine, DoubleLine, NoLine, NoLine, "\u2501"},
      {un, NoLine, HeavyLine, DoubleLine, DoubleLine, "\u2523"},
      {un, HeavyLine, HeavyLine, NoLine, NoLine, "\u2501"},
      {un, SingleLine, SingleLine, NoLine, SingleLine, "\u252C"},
      {a, SingleLine, SingleLine, DoubleLine, DoubleLine, "++"},
      {a, DoubleLine, DoubleLine, SingleLine, SingleLine, "+"},
      {a, NoLine, NoLine, SingleLine, DoubleLine, "++"},
      {a, SingleLine, NoLine, NoLine, NoLine, "+"},
      {a, NoLine, NoLine, DoubleLine, DoubleLine, "||"},
      {a, DoubleLine, DoubleLine, NoLine, NoLine, "="},
      {ro, SingleLine, NoLine, NoLine, NoLine, "."},
      {ro, SingleLine, SingleLine, SingleLine, SingleLine, "+"},
      {ro, NoLine, SingleLine, SingleLine, SingleLine, ":"},
      {ro, NoLine, SingleLine, SingleLine, HeavyLine, "+"},
      {ro, DoubleLine, DoubleLine, SingleLine, SingleLine, ":"},
      {ro, SingleLine, SingleLine, DoubleLine, SingleLine, "++"},
      {ro, SingleLine, SingleLine, SingleLine, NoLine, "'"},
      {ro, NoLine, DoubleLine, DoubleLine, SingleLine, "::"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(c.join(c.l, c.r, c.u, c.d)), c.out) << c.l << c.r << c.u << c.d;
  // A join of nothing is still one space, so it keeps its place in the line.
  EXPECT_EQ(asciiJoinString(NoLine, NoLine), U" ");
}

TEST(Joins, EveryWeightCombinationHasOneBoxCharacter) {
  std::set<char32_t> distinct;
  for (int l = 0; l < 4; ++l)
    for (int r = 0; r < 4; ++r)
      for (int u = 0; u < 4; ++u)
        for (int d = 0; d < 4; ++d) {
          // The casts rely on the enumerators covering 0 to 3; the loops must grow with them if
          // one is added.
          const char32_t c = uJoins(UnicodeJoin(l), UnicodeJoin(r), UnicodeJoin(u), UnicodeJoin(d));
          EXPECT_TRUE(c == U' ' || (c >= 0x2500 && c <= 0x257F)) << l << r << u << d;
          distinct.insert(c);
        }
  // The 4 * 4 * 4 * 4 = 256 combinations share 110 distinct characters, so some of them are drawn
  // alike.
  EXPECT_EQ(distinct.size(), 110U);
}

TEST(LineStyles, CounterpartsAndStrings) {
  // A double line has no bold, light, dashed or solid counterpart, so the four conversions leave
  // it as it is.
  for (auto f : {makeLineBold, makeLineLight, makeLineDashed, makeLineSolid}) EXPECT_EQ(f(DoubleLine), DoubleLine);
  EXPECT_EQ(makeLineDashed(Dash2Line), Dash2Line);
  EXPECT_EQ(makeLineSolid(HeavyDash4Line), HeavyLine);
  // Weight and dash pattern are independent: changing the weight keeps the 4-dash pattern, and
  // making a heavy dashed line solid keeps it heavy.
  EXPECT_EQ(makeLineBold(Dash4Line), HeavyDash4Line);
  EXPECT_EQ(makeLineLight(HeavyDash2Line), Dash2Line);
  // Unlike the joins, a straight piece without a line is empty, not a space.
  for (auto f : {asciiHorizontal, asciiVertical, unicodeHorizontal, unicodeVertical}) EXPECT_TRUE(f(NoLine).empty());
  EXPECT_EQ(asciiVertical(DoubleLine), U"||");
  EXPECT_EQ(asciiHorizontal(DoubleLine), U"=");
  // ASCII shows neither weight nor dashes here, while the Unicode form below keeps both.
  EXPECT_EQ(asciiHorizontal(HeavyDashLine), U"-");
  EXPECT_EQ(unicodeVertical(HeavyDash2Line), U"\u254F");
  EXPECT_EQ(presetval::def<LineStyle>(), SingleLine);
}

}  // namespace
