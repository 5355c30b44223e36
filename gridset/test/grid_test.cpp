/*
 * Checks how cells become lines of text: column layout, plain joining, and functions applied
 * alternately over lines or cells. The first test is a table of cases whose expected lines are
 * written once; joined by newlines, the same lines must also come out of each of the four output
 * types it builds. The other tests call the small functions directly, with empty input next to
 * ordinary input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridset/grid.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::utf8;
using Rows = std::vector<std::vector<base::String>>;

std::vector<std::string> utf8Lines(const std::vector<base::String>& ls) {
  std::vector<std::string> out;
  for (const auto& l : ls) out.push_back(utf8(l));
  return out;
}

TEST(Grids, ShapesOfRowsAndColumnLayouts) {
  const std::vector<ColSpec> three(3, defColSpec());
  struct Case {
    const char* what;
    std::vector<ColSpec> specs;
    Rows rows;
    std::vector<std::string> lines;
  };
  // In the ragged case the column widths are 4, 2 and 1, so "a" is followed by 3 spaces of padding
  // and 1 separating space. A short row ends after its last cell, which is still padded. Cells
  // beyond the last spec are dropped, and without specs a row still yields an empty line.
  const std::vector<Case> cases = {
      {"no rows", three, {}, {}},
      {"no specs", {}, {{U"a"}, {U"b", U"c"}, {}}, {"", "", ""}},
      {"ragged", three, {{U"a", U"bb", U"c"}, {U"dddd", U"e"}, {U"f"}}, {"a    bb c", "dddd e ", "f   "}},
      {"surplus cells", {defColSpec()}, {{U"a", U"b"}, {U"cc"}}, {"a ", "cc"}},
      {"fixed cut", {fixedLeftCol(5)}, {{U"abcdefghijk"}}, {"abcd\u2026"}},
      {"numCol", {numCol()}, {{U"1.5"}, {U"12.25"}, {U"3"}}, {" 1.5 ", "12.25", " 3   "}},
      {"fixedCol center", {fixedCol(4, center)}, {{U"a"}}, {" a  "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8Lines(gridLines(c.specs, c.rows)), c.lines) << c.what;
    std::string joined;
    // The newline goes before every line but the first, so no trailing newline is expected.
    for (std::size_t i = 0; i < c.lines.size(); ++i) joined += (i ? "\n" : "") + c.lines[i];
    EXPECT_EQ(utf8(gridString(c.specs, c.rows)), joined) << c.what;
    EXPECT_EQ(gridStringB<base::Text>(c.specs, c.rows).toUtf8(), joined) << c.what;
    EXPECT_EQ(utf8(gridStringB<Endo>(c.specs, c.rows).appEndo()), joined) << c.what;
    EXPECT_EQ(gridStringB<base::TextBuilder>(c.specs, c.rows).utf8(), joined) << c.what;
  }
  const auto [g, ds] = gridBWithCMIs<base::String>(three, Rows{{U"a", U"bb", U"c"}, {U"dddd", U"e"}, {U"f"}});
  EXPECT_EQ(ds.size(), 3U);
  // The second row keeps its 2 cells; it is not filled up to the 3 columns.
  EXPECT_EQ(g[1].size(), 2U);
  // Without rows there is no per-column result, even though three specs are given.
  EXPECT_TRUE(gridBWithCMIs<base::String>(three, Rows{}).second.empty());
}

TEST(Grids, Joining) {
  const std::vector<base::String> three = {U"a", U"b", U"c"};
  EXPECT_EQ(concatRow(2, three), U"a  b  c");
  EXPECT_EQ(concatRow(2, std::vector<base::String>{U"x"}), U"x");
  EXPECT_EQ(concatRow(2, std::vector<base::String>{}), U"");
  EXPECT_EQ(concatLines(std::vector<base::String>{U"x"}), U"x");
  EXPECT_EQ(concatLines(three), U"a\nb\nc");
  EXPECT_EQ(concatGrid(1, std::vector<std::vector<base::String>>{{U"a", U"b"}, {U"c"}}), U"a b\nc");
}

TEST(Grids, AlternatingAndCheckered) {
  const auto f = [](int x) { return x * 10; };
  const auto g = [](int x) { return -x; };
  const std::vector<std::function<int(int)>> fg = {f, g};
  EXPECT_EQ(altLines(fg, std::vector<int>{1, 2, 3, 4, 5}), (std::vector<int>{10, -2, 30, -4, 50}));
  EXPECT_EQ(altLines(std::vector<std::function<int(int)>>{g}, std::vector<int>{1, 2}), (std::vector<int>{-1, -2}));
  // An empty function list is an error even when there is nothing to apply it to.
  EXPECT_THROW(altLines(std::vector<std::function<int(int)>>{}, std::vector<int>{}), base::ErrorCall);
  // The starting function swaps from row to row: 1 and 4 get f, 2 and 3 get g.
  EXPECT_EQ(checkeredCells(f, g, std::vector<std::vector<int>>{{1, 2}, {3, 4}}),
            (std::vector<std::vector<int>>{{10, -2}, {-3, 40}}));
  EXPECT_TRUE(checkeredCells(f, g, std::vector<std::vector<int>>{}).empty());
}

}  // namespace
