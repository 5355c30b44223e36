/*
 * Follows a column from its specification to rendered cells. The contents and a length rule first
 * yield a decision: FillTo pads, FitTo also trims, and FillAligned pads around a separator. That
 * decision can be widened for a header, and together with a position and a cut mark it becomes the
 * function applied to the column's cells. Ragged rows and empty columns are part of the contract.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "gridset/column_modifier.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::isDot;
using gridset_test::kMax;
using gridset_test::kMin;
using gridset_test::utf8;

// The lengths are 2, 7 and 3, so 7 is the width that the limits in the table are compared with.
std::vector<base::String> widest7() { return {U"ab", U"abcdefg", U"abc"}; }

TEST(ColModInfos, LenSpecDecisionsWithoutAlignment) {
  struct Case {
    LenSpec spec;
    std::vector<base::String> column;
    const char* shown;
  };
  // A limit equal to the content width separates the rules: expandUntil(7) still fills, while
  // fixedUntil(7) already fits. With crossed bounds, as in expandBetween(10, 3), the upper bound
  // wins. An empty column has the smallest 64-bit number as its width, so it lies below these
  // lower bounds and FillTo adds nothing.
  const std::vector<Case> cases = {
      {expand(), widest7(), "FillTo 7"},
      {fixed(4), widest7(), "FitTo 4.."},
      {expandUntil(5), widest7(), "FitTo 5.."},
      {expandUntil(7), widest7(), "FillTo 7"},
      {fixedUntil(10), widest7(), "FitTo 10.."},
      {fixedUntil(7), widest7(), "FitTo 7.."},
      {fixedUntil(5), widest7(), "FillTo 7"},
      {expandBetween(3, 10), widest7(), "FillTo 7"},
      {expandBetween(8, 10), widest7(), "FitTo 8.."},
      {expandBetween(3, 6), widest7(), "FitTo 6.."},
      {expandBetween(10, 3), widest7(), "FitTo 3.."},
      {expandBetween(7, 7), widest7(), "FillTo 7"},
      {expand(), {}, "FillTo -9223372036854775808"},
      {expandUntil(4), {}, "FillTo -9223372036854775808"},
      {fixedUntil(4), {}, "FitTo 4.."},
      {expandBetween(2, 9), {}, "FitTo 2.."},
      {fixed(kMin), widest7(), "FitTo -9223372036854775808.."},
      {expandUntil(kMax), widest7(), "FillTo 7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(showCMI(deriveColModInfoFromColumnLA({c.spec, noAlign()}, c.column)), c.shown) << c.shown;
}

TEST(ColModInfos, AlignedDecisions) {
  // The cells measure (1, 1), (3, none) and (2, 2). Taking the maximum per side gives 3 and 2, so
  // the column is 3 + 1 + 2 = 6 wide, more than its longest cell.
  const std::vector<base::String> col = {U"1.5", U"123", U"12.25"};
  const auto fill = deriveColModInfoFromColumnLA({expand(), charAlign(U'.')}, col);
  ASSERT_TRUE(std::holds_alternative<FillAligned>(fill));
  EXPECT_EQ(std::get<FillAligned>(fill).alignInfo, (AlignInfo{3, 2}));
  EXPECT_EQ(showCMI(fill), "FillAligned .. AlignInfo 3 (Just 2)");
  EXPECT_EQ(widthCMI(fill), 6);
  EXPECT_EQ(showCMI(unalignedCMI(fill)), "FillTo 6");
  const auto fit = deriveColModInfoFromColumnLA({fixed(4), charAlign(U'.')}, col);
  ASSERT_TRUE(std::holds_alternative<FitTo>(fit));
  // A fixed width does not discard the alignment: it travels inside FitTo, until unalignedCMI
  // drops it.
  EXPECT_EQ(std::get<FitTo>(fit).aligned->second, (AlignInfo{3, 2}));
  EXPECT_FALSE(std::get<FitTo>(unalignedCMI(fit)).aligned.has_value());
  EXPECT_EQ(showCMI(deriveColModInfoFromColumnLA({expand(), charAlign(U'.')}, std::vector<base::String>{})),
            "FillAligned .. AlignInfo 0 Nothing");
}

TEST(ColModInfos, EnsureWidth) {
  const OccSpec dot = predOccSpec(isDot);
  const ColModInfo aligned = FillAligned{dot, {3, 2}};
  struct Case {
    std::int64_t w;
    Position<H> p;
    ColModInfo d;
    const char* shown;
  };
  // The aligned column is 6 wide. Growing it to 10 adds four columns opposite the position: left
  // gives them to the right part, right to the left part, and center splits them. For 11 the odd
  // column goes right, 2 and 3. Without a right part the growth goes left, since there is no
  // separator to grow behind.
  const std::vector<Case> cases = {
      {8, left, FillTo{5}, "FillTo 8"},
      {8, left, FillTo{9}, "FillTo 9"},
      {8, left, FitTo{5, std::nullopt}, "FitTo 5.."},
      {10, left, aligned, "FillAligned .. AlignInfo 3 (Just 6)"},
      {10, right, aligned, "FillAligned .. AlignInfo 7 (Just 2)"},
      {10, center, aligned, "FillAligned .. AlignInfo 5 (Just 4)"},
      {11, center, aligned, "FillAligned .. AlignInfo 5 (Just 5)"},
      {6, center, aligned, "FillAligned .. AlignInfo 3 (Just 2)"},
      {7, center, FillAligned{dot, {4, std::nullopt}}, "FillAligned .. AlignInfo 7 Nothing"},
      {7, left, FillAligned{dot, {4, std::nullopt}}, "FillAligned .. AlignInfo 7 Nothing"},
      {kMin, right, aligned, "FillAligned .. AlignInfo 3 (Just 2)"},
  };
  for (const auto& c : cases) {
    const auto d = ensureWidthCMI(c.w, c.p, c.d);
    EXPECT_EQ(showCMI(d), c.shown) << c.w << " " << base::show(c.p);
    // FitTo keeps its own width even when a larger one is requested, so it is exempt from the
    // exact width check.
    if (c.w > widthCMI(c.d) && !std::holds_alternative<FitTo>(c.d)) {
      EXPECT_EQ(widthCMI(d), c.w);
    }
  }
  const std::vector<base::String> titles = {U"a", U"b", U"c"};
  // Titles, positions and decisions are paired up, and the shortest list sets the number of
  // results.
  EXPECT_EQ(fitTitlesCMI(titles, {left, right}, {FillTo{0}, FillTo{0}, FillTo{0}}).size(), 2U);
}

TEST(ColumnModifiers, RaggedGridAndRendering) {
  const std::vector<std::vector<base::String>> rows = {{U"a", U"bb", U"ccc"}, {U"dddd", U"e"}, {U"f"}};
  const auto cols = transposeRows(rows);
  ASSERT_EQ(cols.size(), 3U);
  // A short row adds nothing to the columns it does not reach, so the columns hold 3, 2 and 1
  // cells instead of padded blanks.
  EXPECT_EQ(cols[0].size(), 3U);
  EXPECT_EQ(cols[1].size(), 2U);
  EXPECT_EQ(cols[2].size(), 1U);
  const std::vector<ColSpec> specs = {column(expand(), right, noAlign(), ellipsisCutMark()),
                                      column(fixed(1), left, noAlign(), singleCutMark(U">"))};
  const auto mods = deriveColumnModifiers<base::String>(specs, rows);
  // Two specifications meet three columns, and the third column gets no modifier.
  ASSERT_EQ(mods.size(), 2U);
  // The width comes from "dddd", so "a" needs three spaces in front.
  EXPECT_EQ(utf8(mods[0](U"a")), "   a");
  // One column leaves room for the mark alone, whereas the empty cell below is padded to a space.
  EXPECT_EQ(utf8(mods[1](U"bb")), ">");
  EXPECT_EQ(utf8(mods[1](U"")), " ");
}

TEST(ColumnModifiers, EveryDecisionRendersIntoEveryOutput) {
  const OccSpec dot = predOccSpec(isDot);
  struct Case {
    Position<H> p;
    ColModInfo d;
    const char* cell;
    const char* out;
  };
  const std::vector<Case> cases = {
      {center, FillTo{6}, "ab", "  ab  "},
      {right, FitTo{3, std::nullopt}, "abcdef", "\u2026ef"},
      {left, FitTo{4, std::pair{dot, AlignInfo{3, 2}}}, "123.45", "123\u2026"},
      {right, FillAligned{dot, {3, 2}}, "12", " 12   "},
  };
  // Both cell types go through the same decision and must agree, which keeps the output types
  // interchangeable.
  for (const auto& c : cases) {
    const base::String cell = base::Text(c.cell).unpack();
    EXPECT_EQ(utf8(columnModifier<base::String>(c.p, ellipsisCutMark(), c.d, cell)), c.out);
    EXPECT_EQ(utf8(columnModifier<base::Text>(c.p, ellipsisCutMark(), c.d, base::Text(c.cell))), c.out);
  }
}

}  // namespace
