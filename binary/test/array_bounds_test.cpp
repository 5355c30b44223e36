// Boxed and unboxed arrays whose stored counts and bounds disagree.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;

// An index type whose range size is u - l, negative when u < l: the only way a stored array
// gets a negative size.
struct Skewed {
  std::int8_t v = 0;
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

}  // namespace
