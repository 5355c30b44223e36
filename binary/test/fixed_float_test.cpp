// Fixed-point numbers, the empty type and floating point.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "instance_support.hpp"

namespace {
using namespace binary;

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
