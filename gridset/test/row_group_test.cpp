/*
 * Tests groups of rows, how they are turned into columns, and the segments those columns consist
 * of. A group is a single row, several rows, or rows with slots that may be absent, and
 * transposing yields for a column one segment per group that reaches it. Other tests check how the
 * cells are stored and shared, how a function per column is applied, and how segments fold, map
 * and print. Absent slots recur throughout: folds skip them, while mapping keeps them in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "gridset/row_group.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::showAt;
using Seg = ColumnSegment<int>;
using SegCol = SegmentedColumn<int>;
using O = std::optional<int>;

TEST(RowGroups, TransposedIntoSegmentedColumns) {
  struct Case {
    const char* what;
    std::vector<RowGroup<int>> groups;
    std::vector<SegCol> columns;
  };
  // A single row gives single-value segments, and several rows give a list per column. A cell
  // missing from a short row is simply left out, so the second column of {1, 2}, {3} is just {2},
  // while an explicitly absent slot is kept as nullopt. A group too narrow for a column, or with
  // no columns, adds no segment, so a segment's index need not match the index of its group.
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"rows then one row",
       {rowsG<int>({{1, 2, 3}, {4, 5, 6}}), rowG<int>({7, 8, 9})},
       {SegCol{{Seg::columnSegment({1, 4}), Seg::singleValueSegment(7)}},
        SegCol{{Seg::columnSegment({2, 5}), Seg::singleValueSegment(8)}},
        SegCol{{Seg::columnSegment({3, 6}), Seg::singleValueSegment(9)}}}},
      {"short row",
       {rowsG<int>({{1, 2}, {3}})},
       {SegCol{{Seg::columnSegment({1, 3})}}, SegCol{{Seg::columnSegment({2})}}}},
      {"absent slots",
       {nullableRowsG<int>({{1, std::nullopt}, {3, 4}})},
       {SegCol{{Seg::nullableColumnSegment({1, 3})}}, SegCol{{Seg::nullableColumnSegment({std::nullopt, 4})}}}},
      {"widths 1 then 2",
       {rowG<int>({1}), rowG<int>({2, 3})},
       {SegCol{{Seg::singleValueSegment(1), Seg::singleValueSegment(2)}}, SegCol{{Seg::singleValueSegment(3)}}}},
      {"empty group between",
       {rowG<int>({1}), rowsG<int>({}), rowsG<int>({{}}), rowG<int>({2})},
       {SegCol{{Seg::singleValueSegment(1), Seg::singleValueSegment(2)}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(transposeRowGroups(c.groups), c.columns) << c.what;
  EXPECT_TRUE(rowGroupShape(rowsG<int>({})).empty());
  EXPECT_EQ(rowGroupShape(nullableRowsG<int>({{std::nullopt, 1}, {2}})).size(), 2U);
  // The first row decides the number of columns; the wider second row does not raise it to 3.
  EXPECT_EQ(rowGroupShape(rowsG<int>({{1}, {2, 3, 4}})).size(), 1U);
}

// The rows of a group read back as given, however they were handed over, and a copy of a group
// shares its cells rather than copying them.
TEST(RowGroups, HoldTheirRowsInOneSharedBlock) {
  using Rows = std::vector<std::vector<std::string>>;
  // Reads the rows by iteration and again by index, so both ways of access must agree.
  const auto readBack = [](const RowList<std::string>& l) {
    Rows out;
    for (const auto& r : l) out.emplace_back(r.begin(), r.end());
    EXPECT_EQ(out.size(), l.size());
    for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(Rows::value_type(l[i].begin(), l[i].end()), out[i]);
    return out;
  };
  // The empty rows check that row boundaries are kept even where no cells lie between them. The
  // 40-character cell exceeds the inline buffer of the usual string implementations, so its text
  // lives on the heap.
  const std::vector<std::pair<const char*, Rows>> cases = {
      {"no rows", {}},
      {"empty rows", {{}, {}}},
      {"short rows around an empty one", {{"a", "bc"}, {}, {"d"}, {"e", "f", "g"}}},
      {"a cell too long to be held inline", {{std::string(40, 'x'), "y"}}},
  };
  for (const auto& [what, rows] : cases) {
    // Kept to show that building a group from an lvalue leaves the caller's rows untouched; the
    // rvalue call further down is free to consume its argument.
    const Rows before = rows;
    const RowGroup<std::string> copied = rowsG(rows);
    EXPECT_EQ(rows, before) << what;
    EXPECT_EQ(readBack(std::get<MultiRowGroup<std::string>>(copied).rows), rows) << what;
    Rows moved = rows;
    EXPECT_EQ(readBack(std::get<MultiRowGroup<std::string>>(rowsG(std::move(moved))).rows), rows) << what;
    std::vector<std::vector<std::optional<std::string>>> slots;
    for (const auto& r : rows) slots.emplace_back(r.begin(), r.end());
    // The row list is copied out of the temporary group, so it can still be used after that group
    // is gone.
    const auto nullable = std::get<NullableRowGroup<std::string>>(nullableRowsG(slots)).rows;
    ASSERT_EQ(nullable.size(), rows.size()) << what;
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_TRUE(std::equal(nullable[i].begin(), nullable[i].end(), slots[i].begin(), slots[i].end())) << what;

    // Both elements are copies of one group. Equal cell addresses prove that they share a block,
    // which comparing contents could not show.
    const std::vector<RowGroup<std::string>> groups{copied, copied};
    const auto& a = std::get<MultiRowGroup<std::string>>(groups[0]).rows;
    const auto& b = std::get<MultiRowGroup<std::string>>(groups[1]).rows;
    EXPECT_EQ(a.cells().data(), std::get<MultiRowGroup<std::string>>(copied).rows.cells().data()) << what;
    EXPECT_EQ(b.cells().data(), a.cells().data()) << what;
  }
  EXPECT_EQ(readBack(RowList<std::string>{{"a"}, {}, {"b", "c"}}), (Rows{{"a"}, {}, {"b", "c"}}));
}

TEST(RowGroups, MappedColumnByColumn) {
  using Fn = std::function<std::string(const int&)>;
  // One pair per column: the text for an absent slot and the function for a present value. The
  // std::function type is needed because the two lambdas have different types.
  const std::vector<std::pair<std::string, Fn>> pairs = {{"-", [](const int& x) { return std::to_string(x); }},
                                                         {"_", [](const int& x) { return std::to_string(-x); }}};
  using Rows = std::vector<std::vector<std::string>>;
  // Only as many cells as there are pairs are mapped, so 3 is dropped.
  EXPECT_EQ(mapRowGroupColumns(pairs, rowG<int>({1, 2, 3})), (Rows{{"1", "-2"}}));
  // The default replaces slots that are present but empty. It does not lengthen short rows: {}
  // stays empty and {nullopt} gives just "-".
  EXPECT_EQ(mapRowGroupColumns(pairs, nullableRowsG<int>({{std::nullopt, 5}, {}, {std::nullopt}})),
            (Rows{{"-", "-5"}, {}, {"-"}}));
  EXPECT_EQ(mapRowGroupColumns(pairs, rowsG<int>({{1}, {2, 3}})), (Rows{{"1"}, {"2", "-3"}}));
  // Without pairs the row loses its cells but is still there, as one empty row.
  EXPECT_EQ(mapRowGroupColumns(std::vector<std::pair<std::string, Fn>>{}, rowG<int>({1})), (Rows{{}}));
}

TEST(RowGroups, SegmentsFoldMapAndShow) {
  const Seg absent = Seg::nullableColumnSegment({std::nullopt, 4, std::nullopt, 2});
  EXPECT_EQ(base::toList(absent), (std::vector<int>{4, 2}));
  // Counts values, not slots: 2 of the 4 are present.
  EXPECT_EQ(base::length(absent), 2U);
  EXPECT_EQ(base::sum(absent), 6);
  EXPECT_EQ(base::fmap([](int x) { return x * 10; }, absent),
            Seg::nullableColumnSegment({std::nullopt, 40, std::nullopt, 20}));
  EXPECT_EQ(base::replaceWith(std::string("x"), Seg::singleValueSegment(1)),
            ColumnSegment<std::string>::singleValueSegment("x"));
  const SegCol col{{Seg::columnSegment({1, 2}), absent, Seg::singleValueSegment(9)}};
  EXPECT_EQ(base::toList(col), (std::vector<int>{1, 2, 4, 2, 9}));
  EXPECT_EQ(base::maximum(col), 9);
  // Subtraction is not associative, so this fixes the grouping to the right across segment
  // borders; the result is 10. A left fold would give another number.
  EXPECT_EQ(base::foldr([](int x, int acc) { return x - acc; }, 0, col), 1 - (2 - (4 - (2 - 9))));
  EXPECT_EQ(base::fmap([](int x) { return x + 1; }, col).segments[1], base::fmap([](int x) { return x + 1; }, absent));
  const Seg none = Seg::nullableColumnSegment({std::nullopt, std::nullopt});
  EXPECT_TRUE(base::null(none));
  EXPECT_EQ(base::sum(none), 0);
  EXPECT_TRUE(base::null(SegCol{}));
  // A column counts as empty when its segments hold no value, even though there are two segments.
  EXPECT_TRUE(base::null(SegCol{{none, Seg::columnSegment({})}}));
  // The stored value 0 still counts as an element.
  EXPECT_FALSE(base::null(Seg::singleValueSegment(0)));
  try {
    (void)base::maximum(none);
    ADD_FAILURE();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "maximum: empty structure");
  }
  EXPECT_EQ(base::show(Seg::singleValueSegment(-1)), "SingleValueSegment (-1)");
  EXPECT_EQ(showAt(11, Seg::singleValueSegment(3)), "(SingleValueSegment 3)");
  EXPECT_EQ(base::show(absent), "NullableColumnSegment [Nothing,Just 4,Nothing,Just 2]");
  EXPECT_EQ(base::show(col),
            "SegmentedColumn [ColumnSegment [1,2],NullableColumnSegment [Nothing,Just 4,Nothing,Just 2],"
            "SingleValueSegment 9]");
  EXPECT_EQ(showAt(11, SegCol{}), "(SegmentedColumn [])");
  // The kind of segment takes part in equality, even when the values are the same.
  EXPECT_NE(Seg::columnSegment({1}), Seg::nullableColumnSegment({1}));
}

}  // namespace
