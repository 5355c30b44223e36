/*
 * Draws small tables and compares them with literal pictures of their lines. Most cases pass a
 * spec to render, which draws it as a string, as lines, as packed text and through a builder,
 * draws it again with the cells repacked by withTextCells, and hands the string back for the
 * caller's own comparison. The last two tests go further: one swaps the types of separators,
 * labels and output, the other expects a std::length_error whose message names the columns that
 * are too wide.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gridset/grid.hpp"
#include "gridset/table.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::utf8;
using S = base::String;
using Groups = std::vector<RowGroup<S>>;
using Style = TableStyle<LineStyle, LineStyle>;

// The same table over packed-text cells.
template <class R, class C, class RH, class CH>
TableSpec<R, C, RH, CH, base::Text> withTextCells(const TableSpec<R, C, RH, CH, S>& t) {
  const auto text = [](const S& s) { return base::Text(s); };
  std::vector<RowGroup<base::Text>> gs;
  for (const auto& g : t.rowGroups) {
    if (const auto* one = std::get_if<SingletonRowGroup<S>>(&g)) {
      std::vector<base::Text> r;
      for (const auto& c : one->row) r.push_back(text(c));
      gs.push_back(rowG(std::move(r)));
    } else if (const auto* many = std::get_if<MultiRowGroup<S>>(&g)) {
      std::vector<std::vector<base::Text>> rs;
      for (const auto& r : many->rows) {
        // The row is added before its cells, so a row without cells stays in place as an empty
        // one.
        rs.emplace_back();
        for (const auto& c : r) rs.back().push_back(text(c));
      }
      gs.push_back(rowsG(std::move(rs)));
    } else {
      std::vector<std::vector<std::optional<base::Text>>> rs;
      for (const auto& r : std::get<NullableRowGroup<S>>(g).rows) {
        rs.emplace_back();
        for (const auto& c : r) rs.back().push_back(c ? std::optional(text(*c)) : std::nullopt);
      }
      gs.push_back(nullableRowsG(std::move(rs)));
    }
  }
  // Specs, style and both headers are taken over as they are, so the titles keep their own type
  // while the cells are packed text.
  return {t.colSpecs, t.tableStyle, t.rowHeader, t.colHeader, std::move(gs)};
}

// The spec must have cells of type S, because withTextCells accepts no other. The EXPECT checks do
// not stop the function, so the string is returned even after a mismatch and the caller's
// comparison still runs.
std::string render(const auto& spec) {
  const std::string s = utf8(tableString(spec));
  // The joined text is the lines joined by line feeds, in every output.
  std::string joined;
  const auto lines = tableLines(spec);
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + utf8(lines[i]);
  EXPECT_EQ(s, joined);
  EXPECT_EQ(tableStringB<base::Text>(spec).toUtf8(), s);
  EXPECT_EQ(tableStringB<base::TextBuilder>(spec).utf8(), s);
  // Packed-text cells draw the same table, in every output.
  const auto textCells = withTextCells(spec);
  EXPECT_EQ(utf8(tableString(textCells)), s);
  EXPECT_EQ(tableStringB<base::Text>(textCells).toUtf8(), s);
  // Only the number of lines is compared here; their text is covered by the joined outputs above.
  EXPECT_EQ(tableLinesB<base::TextBuilder>(textCells).size(), lines.size());
  return s;
}

TEST(Tables, HeaderlessShapes) {
  const std::vector<ColSpec> two(2, defColSpec());
  struct Case {
    const char* what;
    ColSpecs specs;
    Groups groups;
    const char* out;
  };
  // Cells without text differ in width. In "absent slot" the second column is 2 wide, so the
  // absent cell takes 2 positions plus padding, 4 spaces. In "short row" the missing cell is not
  // filled to the column's width: only the 2 padding spaces are drawn. In "no specs" the cells
  // have no column to take a width from, so even their text is left out.
  const std::vector<Case> cases = {
      {"nothing", two, {}, "+-+\n+-+"},
      {"one group", two, {rowsG<S>({{U"a", U"b"}, {U"c", U"d"}})}, "+---+---+\n| a | b |\n| c | d |\n+---+---+"},
      {"two groups",
       two,
       {rowG<S>({U"a", U"b"}), rowG<S>({U"c", U"d"})},
       "+---+---+\n| a | b |\n+---+---+\n| c | d |\n+---+---+"},
      {"absent slot",
       two,
       {nullableRowsG<S>({{S(U"a"), std::nullopt}, {S(U"c"), S(U"dd")}})},
       "+---+----+\n| a |    |\n| c | dd |\n+---+----+"},
      {"short row", two, {rowsG<S>({{U"a", U"b"}, {U"c"}})}, "+---+---+\n| a | b |\n| c |  |\n+---+---+"},
      {"no specs", ColSpecs{}, {rowsG<S>({{U"a", U"b"}})}, "+--+--+\n|  |  |\n+--+--+"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(headerlessTableS(c.specs, asciiS(), c.groups)), c.out) << c.what;
  EXPECT_EQ(render(simpleTableS(withoutTopBorder(asciiS()), Groups{rowG<S>({U"xy"})})), "| xy |\n+----+");
  EXPECT_EQ(render(simpleTableS(unicodeS(), Groups{rowG<S>({U"a", U"b"})})), "┌───┬───┐\n│ a │ b │\n└───┴───┘");
}

TEST(Tables, ColumnHeaders) {
  const auto titles = [](std::vector<S> ts) { return titlesH<LineStyle, S>(SingleLine, ts); };
  const ColSpecs two = std::vector<ColSpec>(2, defColSpec());
  const Groups body = {rowG<S>({U"a", U"b"})};
  EXPECT_EQ(render(columnHeaderTableS(two, asciiS(), titles({U"x", U"ttt"}), body)),
            "+---+-----+\n| x | ttt |\n+---+-----+\n| a | b   |\n+---+-----+");
  // Five letters in a column of 2 are cut at both ends, and the two marks use up both positions,
  // so no letter is left.
  EXPECT_EQ(
      render(columnHeaderTableS(ColSpecs{{fixedLeftCol(2)}}, asciiS(), titles({U"abcde"}), Groups{rowG<S>({U"a"})})),
      "+----+\n| \u2026\u2026 |\n+----+\n| a  |\n+----+");
  // Fewer leaves than columns: the lines stop at the last leaf.
  EXPECT_EQ(render(columnHeaderTableS(two, asciiS(), titles({U"x"}), body)), "+---+\n| x |\n+---+\n| a |\n+---+");
  // More leaves than columns: empty elements, padding and separators only.
  EXPECT_EQ(
      render(columnHeaderTableS(ColSpecs{{defColSpec()}}, asciiS(), titles({U"x", U"y"}), Groups{rowG<S>({U"a"})})),
      "+---+--+\n| x |  |\n+---+--+\n| a |  |\n+---+--+");
  // ds[1] belongs to the second column, whose cell b is 1 wide, so FillTo 3 can only come from its
  // title ttt.
  const auto [lines, ds] = tableLinesBWithCMIs<S>(columnHeaderTableS(two, asciiS(), titles({U"x", U"ttt"}), body));
  EXPECT_EQ(showCMI(ds[1]), "FillTo 3");
  // A header group without leaves: no columns at all.
  EXPECT_EQ(render(columnHeaderTableS(two, asciiS(), titles({}), body)), "+-+\n| |\n+-+\n| |\n+-+");
}

TEST(Tables, RowHeaders) {
  const ColSpecs one = std::vector<ColSpec>{defColSpec()};
  const auto rh = [](std::vector<S> ls) { return titlesH<LineStyle, S>(SingleLine, ls); };
  // The leaves of the row header decide how many groups are drawn, so labels and groups are passed
  // separately and may differ in number.
  const auto spec = [&](std::vector<S> labels, Groups g) {
    return fullTableS(one, asciiS(), rh(labels), noneH<LineStyle, S>(), std::move(g));
  };
  EXPECT_EQ(render(spec({U"r1", U"r2"}, {rowG<S>({U"a"}), rowG<S>({U"b"})})),
            "+----+---+\n| r1 | a |\n+----+---+\n| r2 | b |\n+----+---+");
  // Two leaves, three groups: the third group is not drawn.
  EXPECT_EQ(render(spec({U"r1", U"r2"}, {rowG<S>({U"a"}), rowG<S>({U"b"}), rowG<S>({U"c"})})),
            "+----+---+\n| r1 | a |\n+----+---+\n| r2 | b |\n+----+---+");
  // Three leaves, two groups: the third leaf is one line with its label and no cells.
  EXPECT_EQ(render(spec({U"r1", U"r2", U"r3"}, {rowG<S>({U"a"}), rowG<S>({U"b"})})),
            "+----+---+\n| r1 | a |\n+----+---+\n| r2 | b |\n+----+---+\n| r3 |  |\n+----+---+");
  // A leaf whose group has no rows: no line, the separators around it stay.
  EXPECT_EQ(render(spec({U"r1", U"r2", U"r3"}, {rowG<S>({U"a"}), rowsG<S>({}), rowG<S>({U"b"})})),
            "+----+---+\n| r1 | a |\n+----+---+\n+----+---+\n| r3 | b |\n+----+---+");
}

// Other separator, header and output types are drawn by the same code: separators as numbers
// mapped onto line styles, labels as packed text, titles as optional strings (one absent), into
// the prepending function.
TEST(Tables, OtherSeparatorHeaderAndOutputTypes) {
  // The numbers follow the line styles of want: 1 becomes DoubleLine and 0 SingleLine, so both
  // specs describe the same separators.
  const auto line = [](int k) { return k == 0 ? SingleLine : DoubleLine; };
  const ColSpecs specs = std::vector<ColSpec>{defColSpec(), numCol()};
  const Groups body = {rowG<S>({U"a", U"1.5"}), rowsG<S>({{U"bb", U"10"}, {U"c", U"2.25"}})};
  const HeaderColSpec mid = defHeaderColSpec(), end = headerColumn(right, std::nullopt);
  using T = base::Text;
  using O = std::optional<S>;
  const auto want = fullTableS(
      specs, unicodeS(),
      groupH<LineStyle, S>(DoubleLine, {headerH<LineStyle, S>(mid, U"r1"), headerH<LineStyle, S>(mid, U"row two")}),
      groupH<LineStyle, S>(SingleLine, {headerH<LineStyle, S>(mid, U"x"), headerH<LineStyle, S>(end, U"")}), body);
  // The same table as want in other types. The second title is absent here and empty there, and
  // both must draw as a blank of the column's width.
  const auto got =
      fullTableS(specs, inheritStyle<int, int>(line, line, unicodeS()),
                 groupH<int, T>(1, {headerH<int, T>(mid, T("r1")), headerH<int, T>(mid, T("row two"))}),
                 groupH<int, O>(0, {headerH<int, O>(mid, S(U"x")), headerH<int, O>(end, std::nullopt)}), body);
  const std::string s = render(want);
  // The numbers meet at the point: 10 needs 2 positions before it and 2.25 needs 3 from it on, so
  // the column is 5 wide and 1.5 gets one space on each side. r1 is centred in the 7 positions of
  // "row two": of the 5 spare ones 2 go left and 3 right.
  EXPECT_EQ(s,
            "┌─────────╥────┬───────┐\n"
            "│         ║ x  │       │\n"
            "╞═════════╬════╪═══════╡\n"
            "│   r1    ║ a  │  1.5  │\n"
            "╞═════════╬════╪═══════╡\n"
            "│ row two ║ bb │ 10    │\n"
            "│         ║ c  │  2.25 │\n"
            "└─────────╨────┴───────┘");
  EXPECT_EQ(utf8(tableStringB<Endo>(got).appEndo()), s);
  EXPECT_EQ(utf8(tableString(got)), s);
  std::string joined;
  const auto lines = tableLinesB<Endo>(got);
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + utf8(lines[i].appEndo());
  EXPECT_EQ(joined, s);
}

// A width no line can hold is refused before anything is written, naming the column.
TEST(Tables, WidthsNoLineCanHoldNameTheirColumn) {
  using gridset_test::kMax;
  const auto fixedAt = [](std::int64_t n) { return column(fixed(n), left, noAlign(), noCutMark()); };
  struct Case {
    const char* what;
    std::vector<ColSpec> specs;
    std::string names;
  };
  // The third case shows that the sum has a limit of its own: kMax / 9 is 1024819115206086200,
  // twice that is 2049638230412172400 and still fits 64 bits, yet the line is refused. Neither
  // column is too wide alone, so the message names the range 1 to 2.
  const std::vector<Case> cases = {
      {"first column", {fixedAt(kMax)}, "column 1 is 9223372036854775807 positions wide"},
      {"second column", {defColSpec(), fixedAt(kMax / 2)}, "column 2 is 4611686018427387903 positions wide"},
      {"the sum", {fixedAt(kMax / 9), fixedAt(kMax / 9)}, "a line of columns 1 to 2 is"},
  };
  for (const auto& c : cases) {
    // A std::length_error becomes its text, and a normal return becomes "no error", which contains
    // none of the expected names, so a width that is let through fails the search. Exceptions of
    // other types pass through and fail the test.
    const auto message = [](const auto& f) -> std::string {
      try {
        f();
      } catch (const std::length_error& e) {
        return e.what();
      }
      return "no error";
    };
    const Groups body{rowG<S>({U"a", U"b"})};
    const std::string table = message([&] { tableString(headerlessTableS(c.specs, asciiS(), body)); });
    EXPECT_NE(table.find(c.names), std::string::npos) << c.what << ": " << table;
    const std::string text = message([&] { tableStringB<base::Text>(headerlessTableS(c.specs, unicodeS(), body)); });
    EXPECT_NE(text.find(c.names), std::string::npos) << c.what << ": " << text;
    const std::string grid = message([&] { gridString(c.specs, std::vector<std::vector<S>>{{U"a", U"b"}}); });
    EXPECT_NE(grid.find(c.names), std::string::npos) << c.what << ": " << grid;
  }
  // A wide but holdable column still draws.
  EXPECT_EQ(utf8(gridString({fixedAt(3)}, std::vector<std::vector<S>>{{U"a"}})), "a  ");
}

}  // namespace
