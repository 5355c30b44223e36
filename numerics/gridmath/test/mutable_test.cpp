/*
 * Exercises matrices that are written in place inside runST and then frozen. The main rule under
 * test is who shares a store: thaw copies, unsafeFreeze does not, and immutably lends a view for
 * the length of a callback. The remaining tests cover size checks ahead of allocation, the order
 * of bounds errors and the loop helper.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/lazy.hpp"
#include "gridmath/matrix.hpp"
#include "gridmath/matrix/function.hpp"
#include "gridmath/matrix/mutable.hpp"
#include "support.hpp"

using namespace gridmath;
namespace mm_ = gridmath::mutable_;

namespace {

TEST(Mutable, NewAndReplicate) {
  runST([](ST& st) {
    const MMatrix z = mm_::unsafeNew(st, 2, 3);
    EXPECT_EQ(mm_::unsafeFreeze(z), fromList(2, 3, {0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dimension(mm_::unsafeFreeze(mm_::unsafeNew(st, 0, 5))), std::make_pair(Index{0}, Index{5}));
    EXPECT_EQ(mm_::unsafeFreeze(mm_::replicate(st, 2, 3, 7.5)), fromList(2, 3, {7.5, 7.5, 7.5, 7.5, 7.5, 7.5}));
    // Both dimensions are negative, and the row count is the one reported.
    EXPECT_EQ(errorOf([&] { mm_::unsafeNew(st, -1, -1); }),
              "Statistics.Matrix.Mutable.unsafeNew: negative number of rows");
    EXPECT_EQ(errorOf([&] { mm_::unsafeNew(st, 2, -1); }),
              "Statistics.Matrix.Mutable.unsafeNew: negative number of columns");
    // replicate words this failure differently from unsafeNew and names both dimensions.
    EXPECT_EQ(errorOf([&] { mm_::replicate(st, -2, 3, 1.0); }), "negative matrix dimensions (-2,3)");
    return 0;
  });
}

TEST(Mutable, OversizedStoresFailBeforeAllocating) {
  runST([](ST& st) {
    // 2^31 * 2^30 is 2^61, which fits in 64 bits but exceeds the element limit.
    EXPECT_EQ(errorOf([&] { mm_::unsafeNew(st, Index{1} << 31, Index{1} << 30); }),
              "Primitive.basicUnsafeNew: length too large: 2305843009213693952");
    // A product beyond 64 bits reports the true count.
    EXPECT_EQ(errorOf([&] { mm_::replicate(st, Index{1} << 40, Index{1} << 40, 0.0); }),
              "Primitive.basicUnsafeNew: length too large: 1208925819614629174706176");
    return 0;
  });
  // 2^62 * 4 is 2^64, which would wrap to 0 in 64 bits and pass for an empty matrix if the
  // multiplication were unchecked.
  EXPECT_EQ(errorOf([] { generate(Index{1} << 62, 4, [](Index, Index) { return 0.0; }); }),
            "Primitive.basicUnsafeNew: length too large: 18446744073709551616");
}

TEST(Mutable, ThawCopiesFreezeShares) {
  const Matrix m = fromList(2, 2, {1, 2, 3, 4});
  const Matrix frozen = runST([&](ST& st) {
    const MMatrix mm = mm_::thaw(st, m);
    mm_::unsafeWrite(mm, 0, 0, 100);
    mm_::unsafeModify(mm, 1, 1, [](double x) { return x * 10; });
    EXPECT_EQ(mm_::unsafeRead(mm, 1, 1), 40.0);
    return mm_::unsafeFreeze(mm);
  });
  EXPECT_EQ(m, fromList(2, 2, {1, 2, 3, 4})) << "the thawed copy is independent";
  EXPECT_EQ(frozen, fromList(2, 2, {100, 2, 3, 40}));
}

TEST(Mutable, FrozenViewSeesTheStoreImmutablyDoesNot) {
  runST([](ST& st) {
    const MMatrix mm = mm_::replicate(st, 1, 2, 1.0);
    const Matrix view = mm_::unsafeFreeze(mm);
    // toList copies the elements out before the write below, so the snapshot keeps the ones while
    // the view changes.
    const std::vector<double> snapshot = mm_::immutably(mm, [](const Matrix& m) { return toList(m); });
    mm_::unsafeWrite(mm, 0, 1, 5.0);
    EXPECT_EQ(snapshot, (std::vector<double>{1, 1}));
    EXPECT_EQ(toList(view), (std::vector<double>{1, 5})) << "no copy was made";

    // A deferred result is forced inside, while it still sees the old contents.
    int runs = 0;
    // The closure holds a matrix over the live store. Were it first run after the next write it
    // would read 8, so immutably has to force it before returning; runs is already 1 at that
    // point.
    const base::Lazy<double> deferred = mm_::immutably(mm, [&runs](const Matrix& m) {
      return base::Lazy<double>([m, &runs] {
        ++runs;
        return unsafeIndex(m, 0, 1);
      });
    });
    EXPECT_EQ(runs, 1);
    mm_::unsafeWrite(mm, 0, 1, 8.0);
    // The result computed earlier is returned, without reading the store again.
    EXPECT_EQ(deferred.force(), 5.0);
    return 0;
  });
}

TEST(Mutable, BoundsTestsRowThenColumn) {
  runST([](ST& st) {
    const MMatrix mm = mm_::replicate(st, 2, 3, 0.0);
    auto write = [](const MVector& v, Index k) {
      v.write(k, 9.0);
      return k;
    };
    // The callback gets a flat index: row 1, column 2 of three columns is 1 * 3 + 2 = 5.
    EXPECT_EQ(mm_::bounds(mm, 1, 2, write), 5);
    EXPECT_EQ(mm_::unsafeRead(mm, 1, 2), 9.0);
    EXPECT_EQ(mm_::unsafeBounds(mm, 1, 0, write), 3);
    EXPECT_EQ(errorOf([&] { mm_::bounds(mm, 2, 0, write); }), "row out of bounds");
    // With both indices out of range the row error wins.
    EXPECT_EQ(errorOf([&] { mm_::bounds(mm, 2, -1, write); }), "row out of bounds");
    EXPECT_EQ(errorOf([&] { mm_::bounds(mm, 0, -1, write); }), "column out of bounds");
    return 0;
  });
}

TEST(LoopHelpers, ForRunsTheHalfOpenRangeInOrder) {
  std::vector<Index> seen;
  for_(0, 3, [&](Index i) { seen.push_back(i); });
  EXPECT_EQ(seen, (std::vector<Index>{0, 1, 2}));
  seen.clear();
  for_(2, 2, [&](Index i) { seen.push_back(i); });
  for_(5, 2, [&](Index i) { seen.push_back(i); });
  EXPECT_TRUE(seen.empty()) << "an empty or reversed range runs nothing";
  EXPECT_EQ(square(-3.0), 9.0);
}

}  // namespace
