/*
 * Covers the building blocks of a column description: splitting a string at a chosen occurrence,
 * cut marks, default values, text forms and alignment predicates. Most checks compare a
 * constructed value with a literal or with another way to build it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridset/columns.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::showAt;
using gridset_test::str;
using gridset_test::utf8;

TEST(SplitAtOcc, OccurrenceIndexChoosesTheSplit) {
  const auto dot = [](char32_t c) { return c == U'.'; };
  struct Case {
    const char* input;
    std::int64_t index;
    const char* before;
    const char* after;
  };
  // Occurrences count from zero, and the matching character stays at the front of the second part:
  // index 1 splits "1.2.3" into "1.2" and ".3". If there is no such occurrence, as with 2 or -1,
  // the whole input is the first part, so the two parts joined always restore it.
  const std::vector<Case> cases = {
      {"1.2.3", 0, "1", ".2.3"}, {"1.2.3", 1, "1.2", ".3"}, {"1.2.3", 2, "1.2.3", ""}, {"1.2.3", -1, "1.2.3", ""},
      {"", 0, "", ""},           {".ab", 0, "", ".ab"},     {"abc", 0, "abc", ""},
  };
  for (const auto& c : cases) {
    const auto [a, b] = splitAtOcc(OccSpec{dot, c.index}, str(c.input));
    EXPECT_EQ(utf8(a), c.before) << c.input << " @" << c.index;
    EXPECT_EQ(utf8(b), c.after) << c.input << " @" << c.index;
  }
}

TEST(CutMarks, BuildersAndEquality) {
  EXPECT_EQ(singleCutMark(U""), noCutMark());
  EXPECT_EQ(singleCutMark(U"\u2026"), ellipsisCutMark());
  EXPECT_EQ(doubleCutMark(U"\u2026", U"\u2026"), ellipsisCutMark());
  // The right mark is the left one reversed by character, which mirrors an asymmetric mark.
  EXPECT_EQ(singleCutMark(U"ab").rightMark, U"ba");
  EXPECT_NE(doubleCutMark(U"a", U"b"), doubleCutMark(U"a", U"c"));
}

TEST(TextForms, PositionsAndCutMarks) {
  EXPECT_EQ(base::show(Position<H>(center)), "center");
  EXPECT_EQ(base::show(bottom), "bottom");
  EXPECT_EQ(base::show(left), "left");
  EXPECT_EQ(showAt(11, right), "right");
  // Center belongs to both axes, so it can stand in a vertical list as well as a horizontal one.
  EXPECT_EQ(base::show(std::vector<Position<V>>{top, center}), "[top,center]");
  // Non-ASCII characters are shown as decimal escapes: U+2026 is 8230.
  EXPECT_EQ(base::show(ellipsisCutMark()), "CutMark {leftMark = \"\\8230\", rightMark = \"\\8230\"}");
  EXPECT_EQ(showAt(11, noCutMark()), "(CutMark {leftMark = \"\", rightMark = \"\"})");
}

TEST(Defaults, NamedValues) {
  const ColSpec c = presetval::def<ColSpec>();
  EXPECT_TRUE(std::holds_alternative<Expand>(c.lenSpec));
  EXPECT_EQ(c.position, left);
  EXPECT_TRUE(std::holds_alternative<NoAlign>(c.alignSpec));
  EXPECT_EQ(c.cutMark, ellipsisCutMark());
  const HeaderColSpec h = presetval::def<HeaderColSpec>();
  EXPECT_EQ(h.position, Position<H>(center));
  // The header has no mark of its own by default, which is distinct from having an empty mark.
  EXPECT_FALSE(h.cutMark.has_value());
  EXPECT_EQ(presetval::def<Position<V>>(), top);
  EXPECT_TRUE(std::holds_alternative<NoAlign>(presetval::def<AlignSpec>()));
  EXPECT_EQ(presetval::def<CutMark>(), ellipsisCutMark());
}

TEST(Alignments, CharAlignIsPredAlignAtIndexZero) {
  // Index zero makes the first matching character the separator.
  const auto a = std::get<AlignOcc>(charAlign(U',')).occSpec;
  EXPECT_EQ(a.occurrence, 0);
  EXPECT_TRUE(predicate(a)(U','));
  EXPECT_FALSE(predicate(a)(U'.'));
}

}  // namespace
