// Boxed and unboxed arrays.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;
using namespace binary_test;

const Bytes kZero8(8, 0);
const Bytes kMinusOne8(8, 0xFF);

// An index type whose range size is u - l, negative when u < l: the only way a stored array
// gets a negative size.
struct Skewed {
  std::int8_t v = 0;
  friend bool operator==(const Skewed&, const Skewed&) = default;
};
}  // namespace

template <>
struct binary::Ix<Skewed> {
  static std::int64_t rangeSize(Skewed l, Skewed u) noexcept { return u.v - l.v; }
  static std::int64_t index(Skewed l, Skewed u, Skewed i) noexcept { return i.v >= l.v && i.v < u.v ? i.v - l.v : -1; }
};
template <>
struct binary::Binary<Skewed> {
  static Put put(Skewed s) { return putInt8(s.v); }
  static Get<Skewed> get() {
    return internal::fmap([](std::int8_t v) { return Skewed{v}; }, getInt8());
  }
};

namespace {

// ---- arrays ----------------------------------------------------------------------------------------

TEST(Arrays, BoxedAndUnboxedShareTheWireForm) {
  const Bytes three = cat({kZero8, count(2), count(3), {1, 2, 3}});
  roundTrip(Array<std::int64_t, std::int8_t>::listArray(0, 2, {1, 2, 3}), three, "boxed");
  roundTrip(UArray<std::int64_t, std::int8_t>::listArray(0, 2, {1, 2, 3}), three, "unboxed");
  roundTrip(Array<std::int64_t, std::u32string>::listArray(-1, 0, {U"a", U"\u00e9"}),
            cat({kMinusOne8, kZero8, count(2), count(1), {'a'}, count(1), {0xC3, 0xA9}}), "boxed strings");
  roundTrip(Array<std::uint8_t, bool>::listArray(5, 4, {}), {5, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "empty range");
  roundTrip(UArray<char32_t, double>::listArray(U'a', U'a', {0.0}), cat({{0x61}, {0x61}, count(1), Bytes(13, 0)}),
            "character index");
  // Pairs of indices: the bounds as pairs, positions row by row.
  using Grid = UArray<std::pair<std::uint8_t, std::uint8_t>, std::uint8_t>;
  const Grid g = Grid::listArray({0, 0}, {1, 2}, {1, 2, 3, 4, 5, 6});
  roundTrip(g, cat({{0, 0, 1, 2}, count(6), {1, 2, 3, 4, 5, 6}}), "two-dimensional");
  EXPECT_EQ((g[{1, 0}]), 4);
  EXPECT_EQ(errorOf([&] { (void)g[{2, 0}]; }), "Ix.index: index out of range");
  EXPECT_EQ(bytesOf(binary::put(std::vector<Array<std::int64_t, std::int8_t>>{})), kZero8);
}

TEST(Arrays, CountsThatDisagreeWithTheBounds) {
  using A = Array<std::int64_t, std::int8_t>;
  using U = UArray<std::int64_t, std::int8_t>;
  // Fewer elements than positions: the last position is unfilled.
  const Bytes shortBy1 = cat({kZero8, count(2), count(2), {7, 8}});
  auto a = decodeOrFail<A>(lazyOf({shortBy1}));
  ASSERT_TRUE(a.isRight());
  EXPECT_EQ(std::get<1>(a.right()), 26);
  const A& boxed = std::get<2>(a.right());
  EXPECT_EQ(boxed.numElements(), 3);
  EXPECT_EQ(boxed[1], 8);
  EXPECT_EQ(errorOf([&] { (void)boxed[2]; }), "(Array.!): undefined array element");
  const U unboxed = decode<U>(lazyOf({shortBy1}));
  EXPECT_EQ(unboxed[1], 8);
  EXPECT_EQ(errorOf([&] { (void)unboxed.elems(); }), "(Array.!): undefined array element");
  // More elements than positions: all are consumed, the first ones kept.
  const Bytes longBy1 = cat({kZero8, count(1), count(3), {7, 8, 9}});
  auto b = decodeOrFail<U>(lazyOf({longBy1}));
  ASSERT_TRUE(b.isRight());
  EXPECT_EQ(std::get<1>(b.right()), static_cast<std::int64_t>(longBy1.size()));
  EXPECT_EQ(std::get<2>(b.right()).elems(), (std::vector<std::int8_t>{7, 8}));
  // Huge bounds with few elements: nothing is sized by the bounds.
  const Bytes wide = cat({kZero8, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, count(1), {5}});
  const A w = decode<A>(lazyOf({wide}));
  EXPECT_EQ(w.numElements(), INT64_MAX);
  EXPECT_EQ(w[0], 5);
}

TEST(Arrays, NegativeRangeSizeRaisesOnFirstUse) {
  const Bytes stored = {5, 3, 0, 0, 0, 0, 0, 0, 0, 1, 42};  // bounds (5, 3), one element
  auto boxed = decodeOrFail<Array<Skewed, std::int8_t>>(lazyOf({stored}));
  auto unboxed = decodeOrFail<UArray<Skewed, std::int8_t>>(lazyOf({stored}));
  ASSERT_TRUE(boxed.isRight());
  ASSERT_TRUE(unboxed.isRight());
  EXPECT_EQ(std::get<1>(boxed.right()), 11);
  EXPECT_EQ(std::get<1>(unboxed.right()), 11);
  EXPECT_EQ(errorOf([&] { (void)std::get<2>(boxed.right()).bounds(); }), "Negative range size");
  EXPECT_EQ(errorOf([&] { (void)std::get<2>(unboxed.right()).numElements(); }), "Negative range size");
  // The error is kept: every later use raises it again.
  EXPECT_EQ(errorOf([&] { (void)std::get<2>(unboxed.right()).elems(); }), "Negative range size");
}

TEST(Arrays, Failures) {
  using A = Array<std::int64_t, std::int16_t>;
  failsWith<A>(cat({kZero8, count(1)}), "not enough bytes", 16, "no count");
  failsWith<A>(cat({kZero8, count(1), count(2), {0, 1, 0}}), "not enough bytes", 26, "element cut");
  failsWith<A>(cat({kZero8, count(1), kMinusOne8, {0, 1}}), "Data.Binary.getElements: negative count", 24,
               "negative count");
  failsWith<Array<std::int64_t, bool>>(cat({kZero8, kZero8, count(1), {2}}), "Could not map value 2 to Bool", 25,
                                       "element failure");
}

}  // namespace
