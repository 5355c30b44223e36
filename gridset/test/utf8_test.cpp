// UTF-8 cells and outputs: every table and grid of std::string (or std::string_view) cells is
// the code-point form of the same text, encoded; ill-formed bytes count and print as U+FFFD.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gridset/gridset.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::utf8;
using S = base::String;

// Cells that move positions and bytes apart: non-ASCII letters, ideographs (one position each
// in a string cell), a combining mark (a position of its own), a decimal point for alignment,
// and ill-formed bytes.
const std::vector<std::vector<std::string>>& utf8Rows() {
  // Only the last row has ill-formed bytes: two that can start no sequence, a three-byte sequence
  // cut short after two, and a lone continuation byte. It must stay last, because the test of
  // well-formed columns drops it with end() - 1.
  static const std::vector<std::vector<std::string>> rows = {
      {"Zürich", "0.42", "e\u0301t\u00e9"},
      {"東京都", "13.96", ""},
      {"a", "1", "naïve café"},
      {"\xff\xfe", "7.5\xe2\x82", "ok\x80"},
  };
  return rows;
}
std::vector<std::vector<S>> decodedRows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::vector<S>> out;
  for (const auto& r : rows) {
    out.emplace_back();
    for (const auto& c : r) out.back().push_back(base::fromUtf8(c));
  }
  return out;
}

struct LayoutCase {
  const char* what;
  // One spec for each of the three cells in a row of utf8Rows.
  std::vector<ColSpec> specs;
};
const std::vector<LayoutCase>& layouts() {
  // The fourth layout aligns its last column at é, a character of two bytes: in "naïve café" 9
  // positions but 10 bytes stand before it, so an alignment counted in bytes would shift the cell.
  static const std::vector<LayoutCase> cases = {
      {"expanding", {defColSpec(), defColSpec(), defColSpec()}},
      {"cut on the right", {fixedLeftCol(3), fixedLeftCol(2), fixedLeftCol(4)}},
      {"cut in the middle and on the left",
       {fixedCol(2, center), column(fixed(3), right, noAlign(), singleCutMark(U"«")), fixedCol(5, center)}},
      {"aligned at the point", {defColSpec(), numCol(), column(expand(), right, charAlign(U'é'), noCutMark())}},
      {"aligned and cut",
       {fixedCol(4, right), column(fixed(4), center, charAlign(U'.'), ellipsisCutMark()),
        column(expandUntil(5), left, noAlign(), ellipsisCutMark())}},
  };
  return cases;
}

TEST(Utf8Cells, CountAndCutByCodePointAsTheirDecoding) {
  const std::vector<std::string> cells = {"",        "abc",  "Zürich",    "東京",
                                          "e\u0301", "\xff", "a\xe2\x82", "\xf0\x9f\x98\x80!"};
  for (const std::string& c : cells) {
    const S d = base::fromUtf8(c);
    EXPECT_EQ(visibleLength(c), static_cast<std::int64_t>(d.size())) << c;
    EXPECT_EQ(visibleLength(std::string_view(c)), static_cast<std::int64_t>(d.size())) << c;
    // In the emoji cell the exclamation mark stands after 1 position but 4 bytes, so the measure
    // must count characters.
    const auto isA = [](char32_t x) { return x == U'a' || x == U'ü' || x == U'!'; };
    EXPECT_EQ(measureAlignment(isA, c), measureAlignment(isA, d)) << c;
    // Negative adjustments cut and positive ones add spaces, so the pairs also mix a cut on one
    // side with padding on the other. At -3 and -3 six positions go, all of "Zürich" and more than
    // the other cells hold.
    for (std::int64_t l = -3; l <= 2; ++l)
      for (std::int64_t r = -3; r <= 2; ++r) {
        const std::string got = buildCellView<std::string>(CellView<std::string>{c, l, r});
        EXPECT_EQ(got, utf8(buildCellView<S>(CellView<S>{d, l, r}))) << c << " " << l << " " << r;
        // Some cells are ill-formed, yet the output must be valid: bad bytes come out as U+FFFD,
        // and no cut may split a sequence.
        EXPECT_TRUE(base::isValidUtf8(got)) << c;
        EXPECT_EQ(utf8(buildCellView<S>(CellView<std::string>{c, l, r})), got) << c;
        EXPECT_EQ(buildCellView<base::Text>(CellView<std::string>{c, l, r}).toUtf8(), got) << c;
      }
  }
}

TEST(Utf8Cells, GridsAndTablesAreTheEncodedCodePointForms) {
  const auto& rows = utf8Rows();
  const auto decoded = decodedRows(rows);
  std::vector<std::vector<std::string_view>> views;
  // The views point into the strings of rows, so rows must outlive them unchanged.
  for (const auto& r : rows) views.emplace_back(r.begin(), r.end());
  for (const auto& lc : layouts()) {
    // The reference is drawn from code points and encoded only afterwards, so it does not depend
    // on how byte cells are counted.
    const std::string want = utf8(gridString(lc.specs, decoded));
    const std::string got = gridString(lc.specs, rows);  // std::string, no conversion
    EXPECT_EQ(got, want) << lc.what;
    EXPECT_EQ(gridString(lc.specs, views), want) << lc.what;
    std::vector<std::string> wantLines;
    for (const auto& l : gridLines(lc.specs, decoded)) wantLines.push_back(utf8(l));
    EXPECT_EQ(gridLines(lc.specs, rows), wantLines) << lc.what;

    for (const auto& style : {asciiS(), unicodeS()}) {
      // Titles and cells are both code points here and both bytes in the twin below; the crossed
      // outputs then draw each spec in the other's form.
      const auto codePoints =
          columnHeaderTableS(lc.specs, style, titlesH<LineStyle, S>(SingleLine, {U"城市", U"n", U"x"}),
                             std::vector<RowGroup<S>>{rowsG<S>(decoded)});
      const auto bytes =
          columnHeaderTableS(lc.specs, style, titlesH<LineStyle, std::string>(SingleLine, {"城市", "n", "x"}),
                             std::vector<RowGroup<std::string>>{rowsG<std::string>(rows)});
      const std::string table = tableString(bytes);
      EXPECT_EQ(table, utf8(tableString(codePoints))) << lc.what;
      EXPECT_EQ(tableStringB<base::Text>(bytes).toUtf8(), table) << lc.what;
      EXPECT_EQ(tableStringB<std::string>(codePoints), table) << lc.what;
      std::string joined;
      // An empty joined marks the first line. This holds because the first line is the top border,
      // which has text in both styles.
      for (const auto& l : tableLines(bytes)) joined += (joined.empty() ? "" : "\n") + l;
      EXPECT_EQ(joined, table) << lc.what;
    }
  }
}

// Columns whose cells are all well-formed are drawn without checking them again: long and short
// cells, ASCII or not, padded at every position, must still be the encoded code-point form.
TEST(Utf8Cells, WellFormedColumnsAreTheEncodedCodePointForms) {
  std::vector<std::vector<std::string>> rows(utf8Rows().begin(), utf8Rows().end() - 1);
  // Long cells with and without ASCII: the second has 10 positions in 28 bytes, the third 17
  // positions in 17 bytes.
  rows.push_back({"Ünïcödé strings", "東京都東京都東京都x", "0123456789abcdefg"});
  rows.push_back({"éé", "x", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac 1.5"});
  const auto decoded = decodedRows(rows);
  std::vector<std::vector<std::string_view>> views;
  for (const auto& r : rows) views.emplace_back(r.begin(), r.end());
  const auto expanding = [](auto p) { return column(expand(), p, noAlign(), noCutMark()); };
  // The two lists give each column two different positions: the first column is left and then
  // right.
  std::vector<std::vector<ColSpec>> specs = {{expanding(left), expanding(center), expanding(right)},
                                             {expanding(right), expanding(left), expanding(center)}};
  for (const auto& lc : layouts()) specs.push_back(lc.specs);
  for (const auto& cs : specs) {
    const auto want = utf8(tableString(headerlessTableS(cs, asciiS(), std::vector<RowGroup<S>>{rowsG<S>(decoded)})));
    EXPECT_EQ(tableString(headerlessTableS(cs, asciiS(), std::vector<RowGroup<std::string>>{rowsG<std::string>(rows)})),
              want);
    EXPECT_EQ(tableString(headerlessTableS(cs, asciiS(), std::vector<RowGroup<std::string_view>>{rowsG(views)})), want);
    // Titles wider than every cell widen the columns.
    const auto wide = columnHeaderTableS(
        cs, unicodeS(), titlesH<LineStyle, std::string>(SingleLine, {"a wide title", "a wide title", "a wide title"}),
        std::vector<RowGroup<std::string>>{rowsG<std::string>(rows)});
    const auto wide32 = columnHeaderTableS(
        cs, unicodeS(), titlesH<LineStyle, S>(SingleLine, {U"a wide title", U"a wide title", U"a wide title"}),
        std::vector<RowGroup<S>>{rowsG<S>(decoded)});
    EXPECT_EQ(tableString(wide), utf8(tableString(wide32)));
  }
}

// A group counts its cells once, as it takes them: the count must follow each cell to its row
// and column (rows of any length, empty ones among them) and be taken before a cell is moved.
TEST(Utf8Cells, GroupsMadeByCopyOrMoveDrawAlike) {
  std::vector<std::vector<std::string>> rows(utf8Rows().begin(), utf8Rows().end());
  rows.insert(rows.begin() + 1, std::vector<std::string>{});
  // Longer than what common string classes keep inside the object, so a move hands over the buffer
  // and usually leaves the source empty; a count taken afterwards would be 0 instead of 31.
  rows.push_back({"long enough to be held apart: ü", "x"});
  // The rows now have 3, 0, 3, 3, 3, 2 and 1 cells, so a cell's place in the group can't be
  // computed from a fixed row length.
  rows.push_back({"é"});
  const auto decoded = decodedRows(rows);
  std::vector<std::vector<std::string_view>> views;
  for (const auto& r : rows) views.emplace_back(r.begin(), r.end());
  for (const auto& lc : layouts()) {
    const auto draw = [&]<class A>(RowGroup<A> group) {
      // An initializer list holds const elements, so the vector copies the group once more, and
      // the counts must come along with that copy.
      return tableString(headerlessTableS(lc.specs, asciiS(), std::vector<RowGroup<A>>{std::move(group)}));
    };
    const std::string want = utf8(draw(rowsG<S>(decoded)));
    // A copy is given away, so rows and the views into it still hold their text for the later
    // draws and layouts.
    auto moved = rows;
    EXPECT_EQ(draw(rowsG<std::string>(rows)), want) << lc.what;
    EXPECT_EQ(draw(rowsG(std::move(moved))), want) << lc.what;
    EXPECT_EQ(draw(rowsG(views)), want) << lc.what;
  }
}

TEST(Utf8Cells, AbsentCellsHeadersAndWideCells) {
  using O = std::optional<std::string>;
  const auto table =
      headerlessTableS(ColSpecs{{defColSpec(), numCol()}}, unicodeS(),
                       std::vector<RowGroup<std::string>>{
                           nullableRowsG<std::string>({{O("ä"), std::nullopt}, {std::nullopt, O("1.25")}}),
                           rowG<std::string>({"東", "10"})});
  // 東 is a plain string cell and counts as 1 position, so its row has as many characters as the
  // others even though a terminal may show it wider.
  EXPECT_EQ(tableString(table),
            "┌───┬───────┐\n"
            "│ ä │       │\n"
            "│   │  1.25 │\n"
            "├───┼───────┤\n"
            "│ 東 │ 10    │\n"
            "└───┴───────┘");
  // Wide cells read UTF-8 and draw into it; widths stay display columns.
  const std::vector<std::vector<WideString>> wide = {{WideString("東京"), WideString("x")},
                                                     {WideString("e\u0301"), WideString("yz")}};
  const std::vector<std::vector<WideString>> wide32 = {{U"東京", U"x"}, {U"e\u0301", U"yz"}};
  // 東京 takes 4 columns and e with its mark 1, so the second row gets 3 spaces of filling and 1
  // between the columns.
  EXPECT_EQ(gridStringB<std::string>({defColSpec(), defColSpec()}, wide), "東京 x \ne\u0301    yz");
  EXPECT_EQ(gridStringB<std::string>({defColSpec(), defColSpec()}, wide),
            utf8(gridString({defColSpec(), defColSpec()}, wide32)));
  EXPECT_EQ(WideText("Zürich").value(), base::Text(U"Zürich"));
}

}  // namespace
