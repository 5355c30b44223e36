/*
 * Pins the exact bytes that each instance writes and checks that they read back to an equal value.
 * Most cases go through roundTrip, which encodes, decodes in one call and then decodes again from
 * one-byte chunks. Inputs that the writer would not produce, and inputs that are cut short or
 * malformed, are decoded directly so that the value, message or offset can be checked. The
 * expected bytes are assembled with cat and count, so each table shows the layout piece by piece.
 */
#include <gtest/gtest.h>

#include "support.hpp"

namespace {
using namespace binary;
using binary_test::Bytes;
using binary_test::bytesOf;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// An eight-byte big-endian count whose value sits in the last byte, so it reaches 255 at most.
Bytes count(std::uint8_t n) { return {0, 0, 0, 0, 0, 0, 0, n}; }
const Bytes kCount0(8, 0);

// Writes exactly `expected`, reads it back whole and one byte at a time.
template <class T>
void roundTrip(const T& value, const Bytes& expected, const std::string& what) {
  EXPECT_EQ(bytesOf(encode(value)), expected) << what;
  auto back = decodeOrFail<T>(binary_test::lazyOf({expected}));
  ASSERT_TRUE(back.isRight()) << what << ": " << std::get<2>(back.left());
  EXPECT_TRUE(std::get<2>(back.right()) == value) << what;
  EXPECT_EQ(std::get<1>(back.right()), static_cast<std::int64_t>(expected.size())) << what;
  std::vector<Bytes> single;
  // One-byte chunks force every multi-byte field to be resumed in the middle.
  for (auto b : expected) single.push_back({b});
  auto d = binary_test::feed(get<T>(), single);
  ASSERT_TRUE(d.isDone()) << what << " bytewise";
  EXPECT_TRUE(d.done().value == value) << what << " bytewise";
}

base::Integer pow2(unsigned k) { return base::Integer(1) << k; }

TEST(MoreInstances, Natural) {
  struct Case {
    base::Integer n;
    Bytes bytes;
  };
  // Values below 2^64 are a zero tag and eight big-endian bytes. Larger ones are tag 1, a byte
  // count and the magnitude with its lowest byte first: 2^72 + 0x0102 takes ten bytes, starting 02
  // 01 and ending in 1.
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
    auto r = decodeOrFail<Natural>(binary_test::lazyOf({c.input}));
    ASSERT_TRUE(r.isRight());
    EXPECT_TRUE(std::get<2>(r.right()).toInteger() == c.value);
    // The whole input must be consumed, including the high zero bytes that add nothing to the
    // value.
    EXPECT_EQ(std::get<1>(r.right()), static_cast<std::int64_t>(c.input.size()));
  }
}

TEST(MoreInstances, NaturalFailures) {
  struct Case {
    Bytes input;
    std::int64_t offset;
  };
  // A short fixed-width word consumes nothing, so the second case stops just after its tag. The
  // long form consumes its bytes one by one: tag 1, count 8 and the two bytes present make 11.
  const std::vector<Case> cases = {
      {{}, 0},
      {{0, 1, 2, 3}, 1},
      {cat({{1}, count(3), {1, 2}}), 11},           // the bytes there are, consumed
      {cat({{1}, Bytes(8, 0xFF), {1, 2, 3}}), 12},  // a negative count never completes
  };
  for (const auto& c : cases) {
    auto r = decodeOrFail<Natural>(binary_test::lazyOf({c.input}));
    ASSERT_TRUE(r.isLeft());
    EXPECT_EQ(std::get<2>(r.left()), "not enough bytes");
    EXPECT_EQ(std::get<1>(r.left()), c.offset) << c.input.size();
  }
  // A Natural cannot be constructed from a negative number.
  EXPECT_THROW(Natural(base::Integer(-1)), base::ArithException);
}

TEST(MoreInstances, RatioOfIntegers) {
  using R = Ratio<base::Integer>;
  // A small Integer is a zero tag and four big-endian bytes, in two's complement when negative.
  const Bytes two = {0, 0, 0, 0, 2}, four = {0, 0, 0, 0, 4}, one = {0, 0, 0, 0, 1};
  const Bytes minusTwo = {0, 0xFF, 0xFF, 0xFF, 0xFE}, minusOne = {0, 0xFF, 0xFF, 0xFF, 0xFF}, zero = {0, 0, 0, 0, 0};
  roundTrip(R(1, 2), cat({one, two}), "1/2");
  roundTrip(R(-1, 2), cat({minusOne, two}), "-1/2");
  // 2^40 does not fit the small form. It becomes tag 1, a sign byte, a count of 6 and the
  // magnitude with its lowest byte first, so the single 1 comes last.
  roundTrip(R(pow2(40), 3), cat({{1, 1}, count(6), {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 3}}), "2^40/3");
  // Stored components are reduced on reading.
  struct Case {
    Bytes input;
    long num, den;
  };
  // Reading also moves the sign to the numerator, so 1/-2 becomes -1/2, and zero over anything
  // non-zero becomes 0/1.
  const std::vector<Case> reduced = {
      {cat({two, four}), 1, 2}, {cat({one, minusTwo}), -1, 2}, {cat({zero, minusTwo}), 0, 1}};
  for (const auto& c : reduced) {
    R r = decode<R>(binary_test::lazyOf({c.input}));
    EXPECT_TRUE(r.numerator() == base::Integer(c.num));
    EXPECT_TRUE(r.denominator() == base::Integer(c.den));
  }
  // A zero denominator decodes, and raises when the value is used.
  auto z = decodeOrFail<R>(binary_test::lazyOf({cat({one, zero})}));
  ASSERT_TRUE(z.isRight());
  // Both components were consumed, at five bytes each.
  EXPECT_EQ(std::get<1>(z.right()), 10);
  try {
    (void)std::get<2>(z.right()).numerator();
    FAIL() << "no error";
  } catch (const base::ArithException& e) {
    EXPECT_STREQ(e.what(), "Ratio has zero denominator");
  }
  auto cut = decodeOrFail<R>(binary_test::lazyOf({cat({one, {0, 0}})}));
  ASSERT_TRUE(cut.isLeft());
  EXPECT_EQ(std::get<1>(cut.left()), 6);  // after the second tag byte
}

TEST(MoreInstances, RatioOfFixedWidth) {
  // 3/-6 is already reduced to -1/2 when it is written, so the bytes are -1 and 2.
  roundTrip(Ratio<std::int8_t>(3, -6), {0xFF, 0x02}, "int8 -1/2");
  roundTrip(Ratio<std::int64_t>(6, 4), cat({count(3), count(2)}), "int64 3/2");
}

TEST(MoreInstances, Complex) {
  // Each part is stored as an Integer mantissa and an eight-byte exponent. 1.5 is 0xC00000 times
  // 2^-23, and -1 is -0x800000 times 2^-23.
  const Bytes expMinus23 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9};
  roundTrip(std::complex<float>(1.5f, -1.0f), cat({{0, 0, 0xC0, 0, 0}, expMinus23, {0, 0xFF, 0x80, 0, 0}, expMinus23}),
            "1.5-1i");
  // Each zero part takes 5 bytes of mantissa and 8 of exponent, 26 in all.
  roundTrip(std::complex<double>(0, 0), Bytes(26, 0), "0");
}

TEST(MoreInstances, Wrappers) {
  // A wrapper adds no bytes of its own: each of these writes just the integer inside it.
  const Bytes five = {0, 0, 0, 0, 0, 0, 0, 5};
  roundTrip(base::Sum<std::int64_t>{5}, five, "Sum");
  roundTrip(base::Product<std::int64_t>{5}, five, "Product");
  roundTrip(base::Min<std::int64_t>{5}, five, "Min");
  roundTrip(base::Max<std::int64_t>{5}, five, "Max");
  roundTrip(base::First<std::int64_t>{5}, five, "First");
  roundTrip(base::Last<std::int64_t>{5}, five, "Last");
  roundTrip(base::Dual<std::int64_t>{5}, five, "Dual");
  roundTrip(base::Identity<std::int64_t>{5}, five, "Identity");
  // The content here is an optional, which writes 1 and the value when present and a lone 0 when
  // absent.
  roundTrip(base::monoid::First<std::uint8_t>{std::optional<std::uint8_t>(7)}, {1, 7}, "monoid First");
  roundTrip(base::monoid::Last<std::uint8_t>{std::nullopt}, {0}, "monoid Last");
  roundTrip(base::All{true}, {1}, "All");
  roundTrip(base::Any{false}, {0}, "Any");
  roundTrip(std::vector<base::Any>{{true}, {false}}, cat({count(2), {1, 0}}), "list of Any");
  roundTrip(base::Sum<Natural>{Natural(3)}, {0, 0, 0, 0, 0, 0, 0, 0, 3}, "Sum of Natural");
}

TEST(MoreInstances, TruthWrapperFailuresAreTheBoolOnes) {
  // 2 is the first byte that is not a Bool and 255 the last. The byte is consumed before it is
  // rejected, hence offset 1.
  for (std::uint8_t b : {2, 255}) {
    auto any = decodeOrFail<base::Any>(binary_test::lazyOf({{b}}));
    auto all = decodeOrFail<base::All>(binary_test::lazyOf({{b}}));
    const std::string msg = "Could not map value " + std::to_string(b) + " to Bool";
    ASSERT_TRUE(any.isLeft());
    ASSERT_TRUE(all.isLeft());
    EXPECT_EQ(std::get<2>(any.left()), msg);
    EXPECT_EQ(std::get<2>(all.left()), msg);
    EXPECT_EQ(std::get<1>(any.left()), 1);
  }
}

TEST(MoreInstances, Version) {
  roundTrip(Version{}, cat({kCount0, kCount0}), "empty");
  // The branch numbers come first, then the tags. A string's count is in characters, not bytes:
  // the last tag has count 1 but takes two UTF-8 bytes.
  roundTrip(Version{{1, 2}, {U"rc", U"\u00e9"}},
            cat({count(2), count(1), count(2), count(2), count(2), {'r', 'c'}, count(1), {0xC3, 0xA9}}), "1.2-rc-e");
  roundTrip(Version{{-1}, {}}, cat({count(1), Bytes(8, 0xFF), kCount0}), "negative branch");
  // No branches and one tag of one character, whose lead byte 0xF8 starts no valid UTF-8 sequence.
  auto bad = decodeOrFail<Version>(binary_test::lazyOf({cat({kCount0, count(1), count(1), {0xF8, 0x88, 0x80, 0x80}})}));
  ASSERT_TRUE(bad.isLeft());
  EXPECT_EQ(std::get<2>(bad.left()), "Not a valid Unicode code point!");
}

TEST(MoreInstances, SequencesAndContainers) {
  roundTrip(std::deque<std::uint8_t>{3, 1, 2}, cat({count(3), {3, 1, 2}}), "deque keeps order");
  roundTrip(std::deque<std::uint8_t>{}, kCount0, "empty deque");
  // Entries follow signed key order, each key directly before its value. Comparing the raw bytes
  // would put -1, all 0xFF, after 2.
  roundTrip(std::map<std::int64_t, std::uint8_t>{{-1, 9}, {2, 8}}, cat({count(2), Bytes(8, 0xFF), {9}, count(2), {8}}),
            "int map, negative keys first");
  roundTrip(std::set<std::int64_t>{5, -2}, cat({count(2), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, count(5)}),
            "int set");
}

TEST(MoreInstances, RoseTrees) {
  using T = base::Tree<std::uint8_t>;
  roundTrip(T(1), cat({{1}, kCount0}), "leaf");
  // Each node writes its value, its number of children and then the children depth first, so 4
  // follows its parent 3.
  roundTrip(T(1, {T(2), T(3, {T(4)})}), cat({{1}, count(2), {2}, kCount0, {3}, count(1), {4}, kCount0}), "nested");
  auto cut = decodeOrFail<T>(binary_test::lazyOf({cat({{1}, count(2), {2}, kCount0, {3}})}));
  ASSERT_TRUE(cut.isLeft());
  EXPECT_EQ(std::get<2>(cut.left()), "not enough bytes");
  // The root takes 9 bytes, its first child 9 and the second child's value 1, which makes 19. The
  // second child's missing count then fails.
  EXPECT_EQ(std::get<1>(cut.left()), 19);
}

}  // namespace
