/*
 * Pins down how matrices are built, converted and read: element order, the shape of empty results,
 * which error wins when several apply, and whether a result shares its source's store. Callbacks
 * log their arguments so that call order can be compared as well as values. Failures are read
 * through errorOf, which gives the message, or an empty string when nothing was raised; where the
 * wording is not fixed, a test asks merely for a non-empty one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "gridmath/matrix.hpp"
#include "support.hpp"

using namespace gridmath;

namespace {

using Calls = std::vector<std::pair<Index, Index>>;

TEST(Construction, FromListAndVector) {
  const Matrix m = fromList(2, 3, {0, 1, 2, 3, 4, 5});
  EXPECT_EQ(toRowLists(m), (std::vector<std::vector<double>>{{0, 1, 2}, {3, 4, 5}}));
  EXPECT_EQ(errorOf([] { fromList(2, 3, {0, 1, 2, 3, 4}); }), "input size mismatch");
  const Vector v{1, 2, 3, 4};
  const Matrix w = fromVector(2, 2, v);
  EXPECT_TRUE(w._vector().sharesStoreWith(v)) << "wraps without copying";
  EXPECT_EQ(errorOf([&] { fromVector(3, 2, v); }), "input size mismatch");
  // The product of -1 and -4 is 4, exactly v's length, so a size check alone would accept this
  // shape; the signs have to be tested first.
  EXPECT_EQ(errorOf([&] { fromVector(-1, -4, v); }), "negative matrix dimensions (-1,-4)");
  // The count, 2^80, does not fit in 64 bits, yet the failure must still read as a size mismatch.
  EXPECT_EQ(errorOf([&] { fromVector(Index{1} << 40, Index{1} << 40, v); }), "input size mismatch");
}

TEST(Construction, FromRowsErrorsInOrder) {
  EXPECT_EQ(errorOf([] { fromRows({}); }), "Statistics.Matrix.fromRows: empty list of rows!");
  EXPECT_EQ(errorOf([] {
              fromRows({Vector{1, 2, 3}, Vector{1, 2}});
            }),
            "Statistics.Matrix.fromRows: row sizes do not match");
  EXPECT_EQ(errorOf([] { fromRows({Vector{}, Vector{}}); }), "Statistics.Matrix.fromRows: zero columns in matrix");
  // Unequal lengths are reported ahead of zero columns: an empty first row gives the zero-column
  // error only when the other rows are empty too.
  EXPECT_EQ(errorOf([] { fromRows({Vector{}, Vector{1}}); }), "Statistics.Matrix.fromRows: row sizes do not match");
  EXPECT_EQ(errorOf([] { fromRowLists({}); }), "Statistics.Matrix.fromRows: empty list of rows!");
  // Column input fails under the fromRows name, so the message speaks of rows although columns
  // were passed.
  EXPECT_EQ(errorOf([] { fromColumns({Vector{1}, Vector{}}); }), "Statistics.Matrix.fromRows: row sizes do not match");
  EXPECT_EQ(fromRowLists({{1, 2}, {3, 4}}), fromList(2, 2, {1, 2, 3, 4}));
  const Matrix c = fromColumns({Vector{1, 2, 3}, Vector{4, 5, 6}});
  EXPECT_EQ(dimension(c), std::make_pair(Index{3}, Index{2}));
  EXPECT_EQ(c, fromList(3, 2, {1, 4, 2, 5, 3, 6}));
}

// Callers may depend on this order: a generator that advances a seed on each call yields a
// different matrix if the calls are rearranged.
TEST(Construction, GenerateCallsInRowMajorOrder) {
  Calls calls;
  const Matrix m = generate(2, 3, [&](Index i, Index j) {
    calls.emplace_back(i, j);
    return double(10 * i + j);
  });
  EXPECT_EQ(calls, (Calls{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  EXPECT_EQ(m, fromList(2, 3, {0, 1, 2, 10, 11, 12}));
  EXPECT_EQ(generate(0, 5, [](Index, Index) { return 1.0; })._vector().length(), 0);
}

// The element at (1,2) is 12 and is mirrored to (2,1), where a call of its own would have given
// 21. Six calls therefore fill nine elements.
TEST(Construction, GenerateSymCallsTheUpperTriangleOnly) {
  Calls calls;
  const Matrix m = generateSym(3, [&](Index i, Index j) {
    calls.emplace_back(i, j);
    return double(10 * i + j);
  });
  EXPECT_EQ(calls, (Calls{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}}));
  EXPECT_EQ(m, fromList(3, 3, {0, 1, 2, 1, 11, 12, 2, 12, 22}));
  EXPECT_EQ(errorOf([] { generateSym(-1, [](Index, Index) { return 0.0; }); }),
            "Statistics.Matrix.Mutable.unsafeNew: negative number of rows");
}

TEST(Construction, IdentityAndDiagonal) {
  EXPECT_EQ(dimension(ident(0)), std::make_pair(Index{0}, Index{0}));
  // A negative size gives the empty matrix instead of an error.
  EXPECT_EQ(dimension(ident(-2)), std::make_pair(Index{0}, Index{0}));
  EXPECT_EQ(ident(3), fromList(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(diag(Vector{2, 3}), fromList(2, 2, {2, 0, 0, 3}));
}

// A row is contiguous in row-major storage and can be a view, while column 2 here sits at
// positions 2 and 5 and has to be gathered into a new store.
TEST(Conversion, RowsShareTheStoreColumnsAreFresh) {
  const Matrix m = fromList(2, 3, {0, 1, 2, 3, 4, 5});
  const auto rows = toRows(m);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[1].sharesStoreWith(m._vector()));
  EXPECT_EQ(rows[1], (Vector{3, 4, 5}));
  const auto cols = toColumns(m);
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[2], (Vector{2, 5}));
  EXPECT_FALSE(cols[0].sharesStoreWith(m._vector()));
  EXPECT_EQ(toList(m), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  // With either dimension zero the result is an empty list, so a 3 by 0 matrix does not give three
  // empty rows.
  for (const Matrix& empty : {fromList(3, 0, {}), fromList(0, 3, {})}) {
    EXPECT_TRUE(toRows(empty).empty());
    EXPECT_TRUE(toColumns(empty).empty());
    EXPECT_TRUE(toRowLists(empty).empty());
  }
}

TEST(Access, RowsColumnsCenterAndBounds) {
  const Matrix m = generate(3, 4, [](Index i, Index j) { return double(10 * i + j); });
  // Both dimensions are halved rounding down: 3 by 4 picks (1,2), which holds 12, and 2 by 2 picks
  // (1,1).
  EXPECT_EQ(center(m), 12.0);
  EXPECT_EQ(center(fromList(2, 2, {1, 2, 3, 4})), 4.0);
  EXPECT_EQ(row(m, 2), (Vector{20, 21, 22, 23}));
  EXPECT_TRUE(row(m, 2).sharesStoreWith(m._vector()));
  EXPECT_EQ(column(m, 1), (Vector{1, 11, 21}));
  EXPECT_EQ(unsafeIndex(m, 2, 3), 23.0);
  EXPECT_NE(errorOf([&] { row(m, 3); }), "");
  EXPECT_NE(errorOf([&] { row(m, -1); }), "");
  EXPECT_NE(errorOf([&] { column(m, 4); }), "");
  EXPECT_NE(errorOf([&] { column(m, -1); }), "");
  EXPECT_EQ(column(fromList(0, 3, {}), 7).length(), 0) << "no rows: any column is empty";
  EXPECT_EQ(row(fromList(3, 0, {}), 3).length(), 0) << "no columns: any row is empty";
  EXPECT_NE(errorOf([] { center(fromList(0, 0, {})); }), "");

  // The callback receives the backing vector and a flat index: (1,2) with four columns is 1 * 4 +
  // 2 = 6, where 12 is stored.
  auto read = [](const Vector& v, Index k) { return v[k]; };
  EXPECT_EQ(bounds(read, m, 1, 2), 12.0);
  EXPECT_EQ(unsafeBounds(read, m, 2, 1), 21.0);
  EXPECT_EQ(errorOf([&] { bounds(read, m, 3, 0); }), "row out of bounds");
  // Both indices are out of range here, and the row is the one reported.
  EXPECT_EQ(errorOf([&] { bounds(read, m, -1, 9); }), "row out of bounds");
  EXPECT_EQ(errorOf([&] { bounds(read, m, 0, -1); }), "column out of bounds");
  EXPECT_EQ(errorOf([&] { bounds(read, m, 0, 4); }), "column out of bounds");
}

TEST(Access, MapTransposeAndNaN) {
  const Matrix m = fromList(2, 3, {0, 1, 2, 3, 4, 5});
  EXPECT_EQ(transpose(m), fromList(3, 2, {0, 3, 1, 4, 2, 5}));
  EXPECT_EQ(transpose(transpose(m)), m);
  // The shape is swapped even when there are no elements to move.
  EXPECT_EQ(dimension(transpose(fromList(0, 4, {}))), std::make_pair(Index{4}, Index{0}));
  std::vector<double> seen;
  EXPECT_EQ(map(
                [&](double x) {
                  seen.push_back(x);
                  return x * x;
                },
                m),
            fromList(2, 3, {0, 1, 4, 9, 16, 25}));
  // The function ran once per element, in storage order.
  EXPECT_EQ(seen, toList(m));
  EXPECT_FALSE(hasNaN(m));
  EXPECT_TRUE(hasNaN(fromList(1, 3, {1, std::nan(""), 2})));
}

}  // namespace
