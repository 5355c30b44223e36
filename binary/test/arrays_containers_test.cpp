#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>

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

// ---- ordered maps and sets ---------------------------------------------------------------------------

TEST(OrderedContainers, WireForms) {
  roundTrip(std::map<std::uint8_t, std::uint8_t>{{3, 9}, {1, 7}}, cat({count(2), {1, 7, 3, 9}}), "map");
  roundTrip(std::set<std::uint8_t>{5, 2}, cat({count(2), {2, 5}}), "set");
  roundTrip(std::map<std::u32string, bool>{{U"b", true}, {U"a", false}},
            cat({count(2), count(1), {'a', 0}, count(1), {'b', 1}}), "string keys in key order");
  roundTrip(std::map<std::int64_t, std::int64_t>{}, kZero8, "empty map");
  roundTrip(std::set<std::u32string>{}, kZero8, "empty set");
  roundTrip(std::vector<std::set<std::uint8_t>>{{}, {}}, cat({count(2), kZero8, kZero8}), "list of empty sets");
  roundTrip(std::map<std::int8_t, std::set<std::int8_t>>{{-1, {1}}}, cat({count(1), {0xFF}, count(1), {1}}), "nested");
  // Many entries span several output buffers: the same bytes as the list of entries.
  std::map<std::int64_t, std::uint16_t> big;
  for (std::int64_t k = 0; k < 5000; ++k) big.emplace(k * 7919 % 5003 - 2500, static_cast<std::uint16_t>(k));
  EXPECT_EQ(bytesOf(encode(big)),
            bytesOf(encode(std::vector<std::pair<std::int64_t, std::uint16_t>>(big.begin(), big.end()))));
  EXPECT_EQ(decode<decltype(big)>(encode(big)), big);
  // A map and the list of its entries are interchangeable.
  const Bytes entries = cat({count(2), {1, 7, 3, 9}});
  EXPECT_EQ((decode<std::vector<std::pair<std::uint8_t, std::uint8_t>>>(lazyOf({entries}))),
            (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{1, 7}, {3, 9}}));
}

// Bytes no writer produces still give a valid container: the keys are put in order, and of
// equal keys the first stored is kept.
TEST(OrderedContainers, UnorderedAndDuplicateInput) {
  EXPECT_EQ((decode<std::map<std::uint8_t, std::uint8_t>>(lazyOf({cat({count(3), {3, 9, 1, 7, 3, 1}})}))),
            (std::map<std::uint8_t, std::uint8_t>{{1, 7}, {3, 9}}));
  EXPECT_EQ(decode<std::set<std::uint8_t>>(lazyOf({cat({count(4), {5, 2, 5, 1}})})), (std::set<std::uint8_t>{1, 2, 5}));
  // An ascending run, then its last key again, then a key that belongs before it.
  EXPECT_EQ((decode<std::map<std::uint8_t, std::uint8_t>>(lazyOf({cat({count(5), {1, 1, 3, 2, 5, 3, 5, 4, 2, 5}})}))),
            (std::map<std::uint8_t, std::uint8_t>{{1, 1}, {2, 5}, {3, 2}, {5, 3}}));
  EXPECT_EQ(decode<std::set<std::uint8_t>>(lazyOf({cat({count(5), {1, 4, 4, 0, 9}})})),
            (std::set<std::uint8_t>{0, 1, 4, 9}));
}

TEST(OrderedContainers, Failures) {
  using M = std::map<std::uint8_t, std::uint16_t>;
  failsWith<M>(cat({count(2), {1, 0, 7}}), "not enough bytes", 11, "count promises more entries");
  failsWith<M>(cat({count(1), {1, 0}}), "not enough bytes", 9, "value cut");
  failsWith<std::set<bool>>(cat({count(2), {1, 3}}), "Could not map value 3 to Bool", 10, "element failure");
  failsWith<M>(kMinusOne8, "Data.Binary.getElements: negative count", 8, "negative count");
}

// ---- fixed-point, the empty type, floating point ---------------------------------------------------

TEST(FixedPoint, ScaledIntegerForm) {
  roundTrip(Fixed<100>::fromScaled(314), {0, 0, 0, 1, 0x3A}, "3.14");
  roundTrip(Fixed<1000>::fromScaled(-1), {0, 0xFF, 0xFF, 0xFF, 0xFF}, "-0.001");
  roundTrip(Fixed<1>::fromScaled(base::Integer(1) << 32), cat({{1, 1}, count(5), {0, 0, 0, 0, 1}}), "2^32, long form");
  roundTrip(std::vector<Fixed<10>>{Fixed<10>::fromScaled(1), Fixed<10>::fromScaled(2)},
            cat({count(2), {0, 0, 0, 0, 1}, {0, 0, 0, 0, 2}}), "list");
  // The resolution is not stored: read at another resolution, the value changes.
  EXPECT_EQ(decode<Fixed<10>>(encode(Fixed<100>::fromScaled(314))).scaled(), base::Integer(314));
  failsWith<Fixed<100>>({0, 0, 1}, "not enough bytes", 1, "cut short form");
}

TEST(EmptyType, NeverDecodes) {
  for (const Bytes& in : {Bytes{}, Bytes{0}, Bytes{1, 2, 3}})
    failsWith<Void>(in, "Data.Binary.Get(Alternative).empty", 0, "any input");
  roundTrip(std::vector<Void>{}, kZero8, "the one list");
  failsWith<std::vector<Void>>(count(1), "Data.Binary.Get(Alternative).empty", 8, "a list claiming one");
}

TEST(FloatingPoint, MantissaExponentPairs) {
  const Bytes expMinus23 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9};
  const Bytes expMinus52 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC};
  const Bytes mant2p52 = {0, 0, 0, 0, 0, 0, 0x10};
  roundTrip(1.0f, cat({{0, 0, 0x80, 0, 0}, expMinus23}), "float 1");
  roundTrip(1.0, cat({{1, 1}, count(7), mant2p52, expMinus52}), "double 1: long mantissa");
  roundTrip(-1.0, cat({{1, 0xFF}, count(7), mant2p52, expMinus52}), "double -1");
  roundTrip(0.0, cat({{0, 0, 0, 0, 0}, kZero8}), "zero");
  roundTrip(std::vector<double>{}, kZero8, "empty list");
  EXPECT_EQ(bytesOf(encode(std::vector<double>{1, 2, 3})).size(), 8u + 3 * 25);
  for (double d : {0.1, -1e300, 5e-324, 1.7976931348623157e308}) EXPECT_EQ(decode<double>(encode(d)), d) << d;
  for (float f : {0.1f, -3.4e38f, 1e-45f}) EXPECT_EQ(decode<float>(encode(f)), f) << f;
  // Negative zero has mantissa 0 and reads back as positive zero.
  EXPECT_EQ(bytesOf(encode(-0.0)), bytesOf(encode(0.0)));
  EXPECT_FALSE(std::signbit(decode<double>(encode(-0.0))));
  // Any tag but 00 is the long form and any sign but 01 negative; a long mantissa reads as a float.
  EXPECT_EQ(decode<double>(lazyOf({cat({{2, 0x7F}, count(1), {3}, kZero8})})), -3.0);
  EXPECT_EQ(decode<float>(lazyOf({cat({{1, 1}, count(7), mant2p52, expMinus52})})), 1.0f);
  // Exponents at the ends of the 64-bit range saturate instead of overflowing.
  const Bytes maxExp = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, minExp = {0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(decode<double>(lazyOf({cat({{0, 0, 0, 0, 1}, maxExp})})), HUGE_VAL);
  EXPECT_EQ(decode<float>(lazyOf({cat({{0, 0xFF, 0xFF, 0xFF, 0xFF}, maxExp})})), -HUGE_VALF);
  EXPECT_EQ(decode<double>(lazyOf({cat({{1, 1}, count(9), Bytes(8, 0xFF), {1}, minExp})})), 0.0);
  failsWith<double>(cat({{0, 0, 0, 0, 1}, {0, 0}}), "not enough bytes", 5, "exponent cut");
  failsWith<double>(cat({{1, 1}, count(3), {1}}), "not enough bytes", 11, "magnitude cut, read to the end");
}

// Values whose bytes are all at hand are read straight from them; a value cut across chunks
// goes through the decoder. Both must give the same number, wide foreign mantissas included.
TEST(FloatingPoint, DirectReadAgreesWithDecoder) {
  const auto be = [](std::int64_t e) {
    Bytes b(8);
    for (int k = 0; k < 8; ++k) b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(e >> (56 - 8 * k));
    return b;
  };
  const auto le = [](std::uint64_t m, std::size_t n) {
    Bytes b(n);
    for (std::size_t k = 0; k < n; ++k) b[k] = static_cast<std::uint8_t>(m >> (8 * k));
    return b;
  };
  const std::vector<Bytes> cases = {
      bytesOf(encode(0.1)),
      bytesOf(encode(-5e-324)),
      bytesOf(encode(1.7976931348623157e308)),
      bytesOf(encode(-std::numeric_limits<double>::infinity())),
      cat({{0, 0x7F, 0xFF, 0xFF, 0xFF}, be(-1100)}),                 // short form into subnormals
      cat({{1, 1}, count(7), le((1ULL << 53) - 1, 7), be(-1100)}),   // widest exact, rounded once
      cat({{1, 0xFF}, count(7), le(1ULL << 53, 7), be(-1126)}),      // one bit too wide
      cat({{1, 1}, count(8), le((1ULL << 60) + 0x81, 8), be(-60)}),  // wide: the decoder's rounding
      cat({{1, 1}, count(8), le(~0ULL, 8), be(970)}),                // wide, overflows
      cat({{1, 0xFF}, count(0), be(5)}),                             // empty magnitude: zero
      cat({{3, 0}, count(2), le(0x0101, 2), be(-(1LL << 62))}),      // odd tag and sign, tiny exponent
      cat({{1, 1}, count(9), le(~0ULL, 8), {1}, be(0)}),             // nine magnitude bytes
  };
  Bytes all = count(cases.size());
  for (const Bytes& c : cases) {
    expectEveryCutAlike<double>(c, "double");
    expectEveryCutAlike<float>(c, "float");
    all.insert(all.end(), c.begin(), c.end());
  }
  expectEveryCutAlike<std::vector<double>>(all, "list");
  const auto list = decode<std::vector<double>>(lazyOf({all}));
  ASSERT_EQ(list.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    // Cut into single bytes, the lone value never takes the direct read.
    const auto one = feed(binary::get<double>(), cutInto(cases[k], 1));
    ASSERT_TRUE(one.isDone()) << k;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(list[k]), std::bit_cast<std::uint64_t>(one.done().value)) << k;
  }
}

}  // namespace
