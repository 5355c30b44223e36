/*
 * Checks how vPad brings columns of unequal length to a common height, and how colsAsRows and
 * colsG turn them into rows with absent cells.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gridset/vertical.hpp"

namespace {
using namespace gridset;
using Col = std::vector<int>;
using O = std::optional<int>;

TEST(Vertical, PaddingAndRows) {
  const std::vector<Col> cols = {{1}, {2, 3, 4}};
  EXPECT_EQ(vPad(0, {top, bottom}, cols), (std::vector<Col>{{1, 0, 0}, {2, 3, 4}}));
  EXPECT_EQ(colsAsRows({top, bottom}, cols), (std::vector<std::vector<O>>{{1, 2}, {{}, 3}, {{}, 4}}));
  // One position for two columns: only the first comes back, yet the height 4 is taken from both.
  // Of 3 fillers 1 goes above and 2 below.
  EXPECT_EQ(vPad(0, {center}, std::vector<Col>{{1}, {2, 2, 2, 2}}), (std::vector<Col>{{0, 1, 0, 0}}));
  EXPECT_EQ(vPad(0, {center}, std::vector<Col>{{1, 2}, {3, 3, 3}}), (std::vector<Col>{{1, 2, 0}}));
  EXPECT_EQ(colsAsRows({top}, cols), (std::vector<std::vector<O>>{{1}, {{}}, {{}}}));
  EXPECT_TRUE(vPad(0, {top}, std::vector<Col>{}).empty());
  // Two empty columns stay two columns here but give no rows below, since the height is 0.
  EXPECT_EQ(vPad(0, {top, top}, std::vector<Col>{{}, {}}), (std::vector<Col>{{}, {}}));
  EXPECT_TRUE(colsAsRows({top, top}, std::vector<Col>{{}, {}}).empty());
  EXPECT_EQ(vPadAll(0, bottom, std::vector<Col>{{1}, {2}, {3, 4}}), (std::vector<Col>{{0, 1}, {0, 2}, {3, 4}}));
  EXPECT_EQ(colsAsRowsAll(top, std::vector<Col>{{1}, {2}, {3, 4}}).front().size(), 3U);
  const auto g = std::get<NullableRowGroup<int>>(colsG({top}, cols));
  EXPECT_EQ(g.rows.size(), 3U);
  EXPECT_EQ(g.rows.front().size(), 1U);
}

}  // namespace
