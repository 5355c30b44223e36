// Boxed and unboxed arrays: the wire form and its failures.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;

TEST(Arrays, BoxedAndUnboxedShareTheWireForm) {
  const Bytes three = cat({kZero8, count(2), count(3), {1, 2, 3}});
  roundTrip(Array<std::int64_t, std::int8_t>::listArray(0, 2, {1, 2, 3}), three, "boxed");
  roundTrip(UArray<std::int64_t, std::int8_t>::listArray(0, 2, {1, 2, 3}), three, "unboxed");
  // Each element carries its own character count, so the accented letter is stored as count 1
  // followed by two UTF-8 bytes.
  roundTrip(Array<std::int64_t, std::u32string>::listArray(-1, 0, {U"a", U"\u00e9"}),
            cat({kMinusOne8, kZero8, count(2), count(1), {'a'}, count(1), {0xC3, 0xA9}}), "boxed strings");
  // A lower bound above the upper one gives an empty range: both one-byte bounds are still
  // written, then a count of zero.
  roundTrip(Array<std::uint8_t, bool>::listArray(5, 4, {}), {5, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "empty range");
  // The 13 zero bytes are the element 0.0: five for the short-form mantissa and eight for the
  // exponent.
  roundTrip(UArray<char32_t, double>::listArray(U'a', U'a', {0.0}), cat({{0x61}, {0x61}, count(1), Bytes(13, 0)}),
            "character index");
  // Pairs of indices: the bounds as pairs, positions row by row.
  using Grid = UArray<std::pair<std::uint8_t, std::uint8_t>, std::uint8_t>;
  const Grid g = Grid::listArray({0, 0}, {1, 2}, {1, 2, 3, 4, 5, 6});
  roundTrip(g, cat({{0, 0, 1, 2}, count(6), {1, 2, 3, 4, 5, 6}}), "two-dimensional");
  // Rows have three columns, so (1, 0) is position 1 * 3 + 0 = 3, the fourth element.
  EXPECT_EQ((g[{1, 0}]), 4);
  EXPECT_EQ(errorOf([&] { (void)g[{2, 0}]; }), "Ix.index: index out of range");
  EXPECT_EQ(bytesOf(binary::put(std::vector<Array<std::int64_t, std::int8_t>>{})), kZero8);
}

TEST(Arrays, Failures) {
  using A = Array<std::int64_t, std::int16_t>;
  failsWith<A>(cat({kZero8, count(1)}), "not enough bytes", 16, "no count");
  // Bounds and count take 24 bytes and the first element two more. The half-present second element
  // consumes nothing, which leaves the offset at 26.
  failsWith<A>(cat({kZero8, count(1), count(2), {0, 1, 0}}), "not enough bytes", 26, "element cut");
  failsWith<A>(cat({kZero8, count(1), kMinusOne8, {0, 1}}), "Data.Binary.getElements: negative count", 24,
               "negative count");
  failsWith<Array<std::int64_t, bool>>(cat({kZero8, kZero8, count(1), {2}}), "Could not map value 2 to Bool", 25,
                                       "element failure");
}

}  // namespace
