// Ratios, complex numbers, the wrappers, versions, sequences and rose trees.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
using namespace binary;

// Pins the byte layout of numeric, wrapper, version, container and tree instances. roundTrip is
// given a value, its expected bytes and a label; other cases pass hand-built or truncated bytes to
// decodeOrFail, whose left side holds the failure's offset and message and whose right side holds
// the offset and the value. Composite layouts are their parts' bytes joined, with an eight-byte
// count before a list.
TEST(MoreInstances, RatioOfIntegers) {
  using R = Ratio<base::Integer>;
  const Bytes two = {0, 0, 0, 0, 2}, four = {0, 0, 0, 0, 4}, one = {0, 0, 0, 0, 1};
  const Bytes minusTwo = {0, 0xFF, 0xFF, 0xFF, 0xFE}, minusOne = {0, 0xFF, 0xFF, 0xFF, 0xFF}, zero = {0, 0, 0, 0, 0};
  roundTrip(R(1, 2), cat({one, two}), "1/2");
  roundTrip(R(-1, 2), cat({minusOne, two}), "-1/2");
  // 2^40 does not fit the five-byte form, so it is written as tag 1, sign 1, a byte count of 6 and
  // the magnitude, lowest byte first.
  roundTrip(R(pow2(40), 3), cat({{1, 1}, count(6), {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 3}}), "2^40/3");
  // Stored components are reduced on reading.
  struct Case {
    Bytes input;
    long num, den;
  };
  // The sign moves to the numerator, and 0/-2 becomes 0/1.
  const std::vector<Case> reduced = {
      {cat({two, four}), 1, 2}, {cat({one, minusTwo}), -1, 2}, {cat({zero, minusTwo}), 0, 1}};
  for (const auto& c : reduced) {
    R r = decode<R>(lazyOf({c.input}));
    EXPECT_TRUE(r.numerator() == base::Integer(c.num));
    EXPECT_TRUE(r.denominator() == base::Integer(c.den));
  }
  // A zero denominator decodes, and raises when the value is used.
  auto z = decodeOrFail<R>(lazyOf({cat({one, zero})}));
  ASSERT_TRUE(z.isRight());
  // Offset 10 is past both five-byte integers; the zero raises only at numerator() below.
  EXPECT_EQ(std::get<1>(z.right()), 10);
  try {
    (void)std::get<2>(z.right()).numerator();
    FAIL() << "no error";
  } catch (const base::ArithException& e) {
    EXPECT_STREQ(e.what(), "Ratio has zero denominator");
  }
  auto cut = decodeOrFail<R>(lazyOf({cat({one, {0, 0}})}));
  ASSERT_TRUE(cut.isLeft());
  EXPECT_EQ(std::get<1>(cut.left()), 6);  // after the second tag byte
}

TEST(MoreInstances, RatioOfFixedWidth) {
  // 3/-6 is written reduced, as -1 and 2, one byte each.
  roundTrip(Ratio<std::int8_t>(3, -6), {0xFF, 0x02}, "int8 -1/2");
  roundTrip(Ratio<std::int64_t>(6, 4), cat({count(3), count(2)}), "int64 3/2");
}

TEST(MoreInstances, Complex) {
  // A part is an integer mantissa, then an eight-byte exponent: 1.5 is 0xC00000 * 2^-23, and -1 is
  // -0x800000 * 2^-23, whose mantissa is sign-extended to FF800000.
  const Bytes expMinus23 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9};
  roundTrip(std::complex<float>(1.5f, -1.0f), cat({{0, 0, 0xC0, 0, 0}, expMinus23, {0, 0xFF, 0x80, 0, 0}, expMinus23}),
            "1.5-1i");
  // Two parts of 5 + 8 zero bytes each.
  roundTrip(std::complex<double>(0, 0), Bytes(26, 0), "0");
}

TEST(MoreInstances, Wrappers) {
  const Bytes five = {0, 0, 0, 0, 0, 0, 0, 5};
  // The wrapper adds no bytes of its own, so the same eight bytes serve for all of these.
  roundTrip(base::Sum<std::int64_t>{5}, five, "Sum");
  roundTrip(base::Product<std::int64_t>{5}, five, "Product");
  roundTrip(base::Min<std::int64_t>{5}, five, "Min");
  roundTrip(base::Max<std::int64_t>{5}, five, "Max");
  roundTrip(base::First<std::int64_t>{5}, five, "First");
  roundTrip(base::Last<std::int64_t>{5}, five, "Last");
  roundTrip(base::Dual<std::int64_t>{5}, five, "Dual");
  roundTrip(base::Identity<std::int64_t>{5}, five, "Identity");
  // The optional inside shows through: 1 and the value when present, a lone 0 when absent.
  roundTrip(base::monoid::First<std::uint8_t>{std::optional<std::uint8_t>(7)}, {1, 7}, "monoid First");
  roundTrip(base::monoid::Last<std::uint8_t>{std::nullopt}, {0}, "monoid Last");
  roundTrip(base::All{true}, {1}, "All");
  roundTrip(base::Any{false}, {0}, "Any");
  roundTrip(std::vector<base::Any>{{true}, {false}}, cat({count(2), {1, 0}}), "list of Any");
  roundTrip(base::Sum<Natural>{Natural(3)}, {0, 0, 0, 0, 0, 0, 0, 0, 3}, "Sum of Natural");
}

TEST(MoreInstances, TruthWrapperFailuresAreTheBoolOnes) {
  for (std::uint8_t b : {2, 255}) {
    auto any = decodeOrFail<base::Any>(lazyOf({{b}}));
    auto all = decodeOrFail<base::All>(lazyOf({{b}}));
    const std::string msg = "Could not map value " + std::to_string(b) + " to Bool";
    ASSERT_TRUE(any.isLeft());
    ASSERT_TRUE(all.isLeft());
    EXPECT_EQ(std::get<2>(any.left()), msg);
    EXPECT_EQ(std::get<2>(all.left()), msg);
    // The rejected byte counts as consumed.
    EXPECT_EQ(std::get<1>(any.left()), 1);
  }
}

TEST(MoreInstances, Version) {
  roundTrip(Version{}, cat({kCount0, kCount0}), "empty");
  // A string's count is in code points, not bytes: the last tag has count 1 but takes two bytes.
  roundTrip(Version{{1, 2}, {U"rc", U"\u00e9"}},
            cat({count(2), count(1), count(2), count(2), count(2), {'r', 'c'}, count(1), {0xC3, 0xA9}}), "1.2-rc-e");
  roundTrip(Version{{-1}, {}}, cat({count(1), Bytes(8, 0xFF), kCount0}), "negative branch");
  auto bad = decodeOrFail<Version>(lazyOf({cat({kCount0, count(1), count(1), {0xF8, 0x88, 0x80, 0x80}})}));
  ASSERT_TRUE(bad.isLeft());
  EXPECT_EQ(std::get<2>(bad.left()), "Not a valid Unicode code point!");
}

TEST(MoreInstances, SequencesAndContainers) {
  roundTrip(std::deque<std::uint8_t>{3, 1, 2}, cat({count(3), {3, 1, 2}}), "deque keeps order");
  roundTrip(std::deque<std::uint8_t>{}, kCount0, "empty deque");
  // Entries go out in signed key order, so -1 comes before 2 although its bytes are all FF.
  roundTrip(std::map<std::int64_t, std::uint8_t>{{-1, 9}, {2, 8}}, cat({count(2), Bytes(8, 0xFF), {9}, count(2), {8}}),
            "int map, negative keys first");
  roundTrip(std::set<std::int64_t>{5, -2}, cat({count(2), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, count(5)}),
            "int set");
}

TEST(MoreInstances, RoseTrees) {
  using T = base::Tree<std::uint8_t>;
  roundTrip(T(1), cat({{1}, kCount0}), "leaf");
  // A node is its label, the number of its children, then each child in full, depth first.
  roundTrip(T(1, {T(2), T(3, {T(4)})}), cat({{1}, count(2), {2}, kCount0, {3}, count(1), {4}, kCount0}), "nested");
  auto cut = decodeOrFail<T>(lazyOf({cat({{1}, count(2), {2}, kCount0, {3}})}));
  ASSERT_TRUE(cut.isLeft());
  EXPECT_EQ(std::get<2>(cut.left()), "not enough bytes");
  // 1 + 8 + 1 + 8 + 1 = 19: the input ends where the child count of node 3 should start.
  EXPECT_EQ(std::get<1>(cut.left()), 19);
}

}  // namespace
