// Non-negative big numbers.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;

// Values up to 2^64 - 1 take a zero tag and eight big-endian bytes; from 2^64 on, a tag of 1, a
// byte count and the magnitude, lowest byte first. For 2^72 + 0x0102 that is ten bytes: 02 01,
// seven zeros, then 1.
TEST(MoreInstances, Natural) {
  struct Case {
    base::Integer n;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {0, cat({{0}, Bytes(8, 0)})},
      {42, {0, 0, 0, 0, 0, 0, 0, 0, 0x2A}},
      {pow2(64) - 1, cat({{0}, Bytes(8, 0xFF)})},
      {pow2(64), cat({{1}, count(9), Bytes(8, 0), {1}})},
      {pow2(72) + 0x0102, cat({{1}, count(10), {0x02, 0x01}, Bytes(7, 0), {1}})},
  };
  for (const auto& c : cases) roundTrip(Natural(c.n), c.bytes, c.n.toString());
}

TEST(MoreInstances, NaturalLongFormVariants) {
  struct Case {
    Bytes input;
    base::Integer value;
  };
  const std::vector<Case> cases = {
      {cat({{5}, count(1), {0x2A}}), 42},    // any non-zero tag is the long form
      {cat({{1}, kCount0}), 0},              // empty magnitude
      {cat({{1}, count(3), {7, 0, 0}}), 7},  // high zero bytes
  };
  for (const auto& c : cases) {
    auto r = decodeOrFail<Natural>(lazyOf({c.input}));
    ASSERT_TRUE(r.isRight());
    EXPECT_TRUE(std::get<2>(r.right()).toInteger() == c.value);
    // The offset must equal the input size, so padding such as the two high zeros after 7 is
    // consumed too.
    EXPECT_EQ(std::get<1>(r.right()), static_cast<std::int64_t>(c.input.size()));
  }
}

// The offsets show what a short read consumes: a cut eight-byte word takes nothing beyond the tag
// (1), while a cut magnitude takes what is there (1 + 8 + 2 = 11).
TEST(MoreInstances, NaturalFailures) {
  struct Case {
    Bytes input;
    std::int64_t offset;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{0, 1, 2, 3}, 1},
      {cat({{1}, count(3), {1, 2}}), 11},           // the bytes there are, consumed
      {cat({{1}, Bytes(8, 0xFF), {1, 2, 3}}), 12},  // a negative count never completes
  };
  for (const auto& c : cases) {
    auto r = decodeOrFail<Natural>(lazyOf({c.input}));
    ASSERT_TRUE(r.isLeft());
    EXPECT_EQ(std::get<2>(r.left()), "not enough bytes");
    EXPECT_EQ(std::get<1>(r.left()), c.offset) << c.input.size();
  }
  // A negative number is refused on construction, before any encoding.
  EXPECT_THROW(Natural(base::Integer(-1)), base::ArithException);
}

}  // namespace
