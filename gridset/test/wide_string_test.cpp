#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridset/grid.hpp"
#include "gridset/wide_string.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::str;
using gridset_test::utf8;

// A cut as the cell layer makes it: a view with negative adjustments on one or both sides.
std::string cutString(std::int64_t l, std::int64_t r, const char* s) {
  return utf8(buildCellView<base::String>(CellView<WideString>{WideString(str(s)), l, r}));
}
std::string cutText(std::int64_t l, std::int64_t r, const char* s) {
  return utf8(buildCellView<base::Text>(CellView<WideText>{WideText(base::Text(s)), l, r}));
}

TEST(WideCells, CutsCountColumns) {
  struct Case {
    std::int64_t left, right;  // columns cut from each side
    const char* in;
    const char* out;
  };
  const std::vector<Case> cases = {
      {2, 0, "a\u4E2Db", " b"},           // 中 cut through leaves one space
      {0, 1, "a\u4E2D", "a "},            //
      {1, 0, "e\u0301x", "x"},            // the mark left at the new left end goes too
      {0, 1, "xe\u0301", "x"},            // the mark goes while a column is still to cut
      {0, 0, "\u0301x", "\u0301x"},       // no cut, no change
      {10, 0, "a\u4E2Db", ""},            //
      {0, 10, "a\u4E2Db", ""},            //
      {1, 0, "\u4E2D\u4E2D", " \u4E2D"},  //
      {3, 0, "\u4E2D\u4E2D", " "},        //
      {0, 3, "\u4E2D\u4E2D", " "},        //
      {1, 1, "\u4E2Da\u4E2D", " a "},     // right side first, then the left
      {2, 2, "\u4E2D\u4E2D", ""},         //
      {4, 1, "ab\u4E2D\u4E2D", " "},      //
      {1, 1, "\U0001F600", ""},           // both halves of one character
      {-1, -2, "a\u4E2D", " a\u4E2D  "},  // positive adjustments add spaces
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cutString(-c.left, -c.right, c.in), c.out) << c.in << " " << c.left << "/" << c.right;
    EXPECT_EQ(cutText(-c.left, -c.right, c.in), c.out) << c.in << " " << c.left << "/" << c.right;
  }
}

TEST(WideCells, BudgetsAtTheEdges) {
  // A budget of 0 removes only the marks at the left end, and only when asked to.
  EXPECT_EQ(utf8(dropWide(true, 0, str("\u0301x"))), "x");
  EXPECT_EQ(utf8(dropWide(false, 0, str("\u0301x"))), "\u0301x");
  EXPECT_EQ(utf8(dropLeftWideT(0, base::Text("\u0301x"))), "x");
  EXPECT_EQ(utf8(dropRightWideT(0, base::Text("x\u0301"))), "x\u0301");
  // A cut through a character goes on with budget 0, so the flag decides what follows.
  EXPECT_EQ(utf8(dropWide(true, 1, str("\u4E2D\u0301x"))), " x");
  EXPECT_EQ(utf8(dropWide(false, 1, str("\u4E2D\u0301x"))), " \u0301x");
  for (std::int64_t n : {std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(utf8(dropWide(true, n, str("\u0301a"))), "\u0301a");
    EXPECT_EQ(utf8(dropLeftWideT(n, base::Text("\u0301a"))), "\u0301a");
    EXPECT_EQ(utf8(dropRightWideT(n, base::Text("a\u0301"))), "a\u0301");
  }
  EXPECT_EQ(utf8(dropLeftWideT(std::numeric_limits<std::int64_t>::max(), base::Text("a\u4E2D"))), "");
  EXPECT_EQ(utf8(dropRightWideT(std::numeric_limits<std::int64_t>::max(), base::Text("a\u4E2D"))), "");
}

TEST(WideCells, MeasuresInColumns) {
  const auto dot = [](char32_t c) { return c == U'.'; };
  struct Case {
    const char* s;
    std::int64_t width;
    AlignInfo aligned;
  };
  const std::vector<Case> cases = {
      {"", 0, {0, std::nullopt}},
      {"a\u4E2Db", 4, {4, std::nullopt}},
      {"\u4E2D.5", 4, {2, 1}},
      {"\u4E2D", 2, {2, std::nullopt}},
      {"e\u0301.\u4E2D\u4E2D", 6, {1, 4}},
      {"\u0301.x", 2, {0, 1}},  // each side measured on its own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visibleLength(WideString(str(c.s))), c.width) << c.s;
    EXPECT_EQ(visibleLength(WideText(base::Text(c.s))), c.width) << c.s;
    EXPECT_EQ(measureAlignment(dot, WideString(str(c.s))), c.aligned) << c.s;
    EXPECT_EQ(measureAlignment(dot, WideText(base::Text(c.s))), c.aligned) << c.s;
  }
}

TEST(WideCells, TextFormsAndValues) {
  EXPECT_EQ(base::show(WideString(U"ab")), "WideString \"ab\"");
  EXPECT_EQ(gridset_test::showAt(11, WideString(U"ab")), "(WideString \"ab\")");
  EXPECT_EQ(base::show(WideText(U"a\"\u4E2D")), "WideText \"a\\\"\\20013\"");
  EXPECT_EQ(base::show(std::vector<WideString>{U"a", U""}), "[WideString \"a\",WideString \"\"]");
  EXPECT_EQ(base::read<WideString>("WideString \"a\\20013\""), WideString(U"a\u4E2D"));
  EXPECT_EQ(base::read<WideText>(" ((WideText \"ab\")) "), WideText(U"ab"));
  EXPECT_EQ(base::read<std::vector<WideString>>("[WideString \"a\",(WideString \"b\")]"),
            (std::vector<WideString>{U"a", U"b"}));
  EXPECT_EQ(base::read<std::optional<WideString>>("Just (WideString \"a\")"), std::optional<WideString>(U"a"));
  EXPECT_FALSE(base::readMaybe<std::optional<WideString>>("Just WideString \"a\""));
  EXPECT_FALSE(base::readMaybe<WideString>("WideText \"a\""));
  EXPECT_EQ(base::mappend(WideString(U"a"), WideString(U"\u4E2D")), WideString(U"a\u4E2D"));
  EXPECT_EQ(base::mappend(WideText(U"a"), base::mempty<WideText>()), WideText(U"a"));
  EXPECT_LT(WideString(U"a"), WideString(U"b"));
}

TEST(WideCells, ColumnsLineUpOnScreen) {
  const std::vector<std::vector<WideString>> rows = {{U"\u4E2D\u6587", U"a"}, {U"b", U"c"}};
  EXPECT_EQ(gridString(std::vector<ColSpec>(2, defColSpec()), rows), str("\u4E2D\u6587 a\nb    c"));
  // A fixed column cuts in columns: 中文字幕 in 4 with a one-column mark keeps 3 columns.
  EXPECT_EQ(utf8(gridString(std::vector<ColSpec>{fixedLeftCol(4)},
                            std::vector<std::vector<WideText>>{{U"\u4E2D\u6587\u5B57\u5E55"}, {U"ab"}})),
            "\u4E2D \u2026\nab  ");
}

}  // namespace
