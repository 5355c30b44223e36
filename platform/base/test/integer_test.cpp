// Integer, Natural, Ratio: arithmetic, the error texts and the conversions.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "base/exception.hpp"
#include "base/int128.hpp"
#include "base/integer.hpp"

namespace {

using base::ArithException;
using base::Integer;
using base::Natural;
using base::Rational;

// Gives the text of an ArithException and "no exception" when f returns normally; f's result is
// dropped. Exceptions of unrelated types escape and fail the test.
template <class F>
std::string arithText(F&& f) {
  try {
    f();
  } catch (const ArithException& e) {
    return e.what();
  }
  return "no exception";
}

// Reads the optional without a check, so the text must be a valid decimal integer.
Integer big(const char* s) { return *Integer::fromString(s); }

TEST(Integer, Arithmetic) {
  Integer a = big("123456789012345678901234567890");
  Integer b(987654321);
  EXPECT_EQ(a + b, big("123456789012345678902222222211"));
  EXPECT_EQ(a - a, 0);
  EXPECT_EQ(a * b, big("121932631124828532112482853211126352690"));
  EXPECT_EQ(-a + a, 0);
  EXPECT_EQ(a + 1 - 1, a);
  EXPECT_EQ(2 * b, Integer(1975308642));
  // 2^64 - 1 plus 1 has to carry beyond 64 bits instead of wrapping to 0.
  EXPECT_EQ(Integer(std::numeric_limits<std::uint64_t>::max()) + 1, big("18446744073709551616"));
  // The magnitude 2^63 does not fit in std::int64_t, so negating the value in its own type would
  // overflow.
  EXPECT_EQ(Integer(std::numeric_limits<std::int64_t>::min()), big("-9223372036854775808"));
  EXPECT_EQ(Integer(static_cast<base::Int128>(-1) << 100), -base::pow(Integer(2), 100));
  EXPECT_LT(Integer(-5), Integer(3));
  EXPECT_GT(a, 5);
  // The result is positive even when an operand is negative.
  EXPECT_EQ(base::gcd(Integer(12), Integer(-18)), 6);
  EXPECT_EQ(base::lcm(Integer(4), Integer(6)), 12);
  EXPECT_EQ(base::abs(Integer(-7)), 7);
  EXPECT_EQ(Integer(1) << 70, base::pow(Integer(2), 70));
  EXPECT_EQ(Integer(-7) >> 1, -4);  // arithmetic shift floors
  EXPECT_EQ(a.toString(16), "18ee90ff6c373e0ee4e3f0ad2");
  EXPECT_EQ(*Integer::fromString("-ff", 16), -255);
  // The whole text must be a number: trailing letters, a lone sign and an empty string all give no
  // value rather than a partial result.
  EXPECT_FALSE(Integer::fromString("12a").has_value());
  EXPECT_FALSE(Integer::fromString("-").has_value());
  EXPECT_FALSE(Integer::fromString("").has_value());
  EXPECT_EQ(std::hash<Integer>{}(a), std::hash<Integer>{}(big("123456789012345678901234567890")));
}

TEST(Integer, Division) {
  struct Row {
    int a, b, quot, rem, div, mod;
  };
  // quot and rem round toward zero, div and mod round down. For -7 and 2, quot is -3 with
  // remainder -1, while div is -4 with remainder 1; both satisfy quotient * 2 + remainder = -7. A
  // non-zero rem takes the sign of the dividend, a non-zero mod that of the divisor.
  const Row rows[] = {{7, 2, 3, 1, 3, 1}, {-7, 2, -3, -1, -4, 1}, {7, -2, -3, 1, -4, -1}, {-7, -2, 3, -1, 3, -1}};
  for (const Row& r : rows) {
    Integer a(r.a), b(r.b);
    EXPECT_EQ(base::quot(a, b), r.quot);
    EXPECT_EQ(base::rem(a, b), r.rem);
    // The operators follow quot and rem, as built-in C++ integers do, and not div and mod.
    EXPECT_EQ(a / b, r.quot);
    EXPECT_EQ(a % b, r.rem);
    EXPECT_EQ(base::div(a, b), r.div);
    EXPECT_EQ(base::mod(a, b), r.mod);
    auto [q, m] = base::divMod(a, b);
    EXPECT_EQ(q, r.div);
    EXPECT_EQ(m, r.mod);
  }
  EXPECT_EQ(arithText([] { return Integer(1) / Integer(0); }), "divide by zero");
  EXPECT_EQ(arithText([] { return base::div(Integer(1), Integer(0)); }), "divide by zero");
  EXPECT_EQ(arithText([] { return base::mod(Integer(1), Integer(0)); }), "divide by zero");
  EXPECT_EQ(arithText([] { return base::quotRem(Integer(1), Integer(0)); }), "divide by zero");
}

TEST(Natural, UnderflowRaises) {
  Natural a(5), b(7);
  EXPECT_EQ(a + b, Natural(12));
  EXPECT_EQ(b - a, Natural(2));
  EXPECT_EQ(a * b, Natural(35));
  EXPECT_EQ(b / a, Natural(1));
  EXPECT_EQ(b % a, Natural(2));
  EXPECT_EQ(arithText([&] { return a - b; }), "arithmetic underflow");
  EXPECT_EQ(arithText([] { return Natural(-1); }), "arithmetic underflow");
  EXPECT_EQ(arithText([] { return Natural(Integer(-3)); }), "arithmetic underflow");
  EXPECT_EQ(arithText([&] { return b / Natural(0); }), "divide by zero");
  // The checked form of subtraction reports 5 - 7 as an empty result, where operator- throws.
  EXPECT_FALSE(base::minusNaturalMaybe(a, b).has_value());
  EXPECT_EQ(*base::minusNaturalMaybe(b, a), Natural(2));
  EXPECT_FALSE(Natural::fromString("-1").has_value());
  const Integer& asInteger = a;  // every Natural is an Integer
  // Through the Integer reference the sum uses Integer arithmetic, so 5 + -10 may go below zero
  // without an underflow error.
  EXPECT_EQ(asInteger + Integer(-10), -5);
}

TEST(Ratio, NormalisedWithPositiveDenominator) {
  // 6/-8 is divided by the common factor 2 and the sign moves to the numerator, giving -3/4.
  Rational r(Integer(6), Integer(-8));
  EXPECT_EQ(r.numerator(), -3);
  EXPECT_EQ(r.denominator(), 4);
  EXPECT_EQ(Rational(1, 2) + Rational(1, 3), Rational(5, 6));
  EXPECT_EQ(Rational(1, 2) - Rational(1, 2), Rational(0));
  // Zero is stored as 0/1 as well, so each value has one form only.
  EXPECT_EQ(Rational(0).denominator(), 1);
  EXPECT_EQ(Rational(2, 3) * Rational(3, 4), Rational(1, 2));
  EXPECT_EQ(Rational(2, 3) / Rational(-4, 3), Rational(-1, 2));
  EXPECT_LT(Rational(1, 3), Rational(1, 2));
  // Swapping the parts of -2/3 gives 3/-2, so the sign has to move again to keep the denominator
  // positive.
  EXPECT_EQ(base::recip(Rational(-2, 3)), Rational(-3, 2));
  EXPECT_EQ(base::Ratio<int>(4, -6).numerator(), -2);
  EXPECT_EQ(arithText([] { return Rational(1, 0); }), "Ratio has zero denominator");
  EXPECT_EQ(arithText([] { return base::Ratio<int>(1, 0); }), "Ratio has zero denominator");
  // The reciprocal of 0/1 would be 1/0, so it raises the same error as building such a ratio
  // directly; dividing by a zero ratio does too.
  EXPECT_EQ(arithText([] { return base::recip(Rational(0)); }), "Ratio has zero denominator");
  EXPECT_EQ(arithText([] { return Rational(1) / Rational(0); }), "Ratio has zero denominator");
}

TEST(Ratio, Rounding) {
  struct Row {
    int n, d, floor, ceiling, truncate, round;
  };
  // round sends ties to the even neighbour: 7/2 gives 4 but 5/2 gives 2, and -5/2 gives -2.
  // Negative rows also separate floor from truncate: -7/2 gives -4 and -3.
  const Row rows[] = {{7, 2, 3, 4, 3, 4},      {5, 2, 2, 3, 2, 2}, {-5, 2, -3, -2, -2, -2},
                      {-7, 2, -4, -3, -3, -4}, {1, 3, 0, 1, 0, 0}, {-1, 3, -1, 0, 0, 0}};
  for (const Row& r : rows) {
    Rational x(r.n, r.d);
    EXPECT_EQ(base::floor(x), r.floor);
    EXPECT_EQ(base::ceiling(x), r.ceiling);
    EXPECT_EQ(base::truncate(x), r.truncate);
    EXPECT_EQ(base::round(x), r.round);
  }
}

TEST(Conversions, FromIntegerWraps) {
  // Conversion keeps the low bits, so out-of-range values wrap: 300 - 256 is 44, and -1 becomes
  // 255 in eight unsigned bits.
  EXPECT_EQ(base::fromInteger<std::int8_t>(Integer(300)), 44);
  EXPECT_EQ(base::fromInteger<std::uint8_t>(Integer(-1)), 255);
  EXPECT_EQ(base::fromInteger<std::int64_t>(base::pow(Integer(2), 63)), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(base::fromInteger<std::uint32_t>(base::pow(Integer(2), 64) + 5), 5u);
  // -2^40 is a multiple of 2^32 and disappears, leaving -1.
  EXPECT_EQ(base::fromInteger<std::int32_t>(-base::pow(Integer(2), 40) - 1), -1);
  EXPECT_EQ(base::fromInteger<base::UInt128>(base::pow(Integer(2), 128) - 1), ~static_cast<base::UInt128>(0));
  // fits tells beforehand whether a conversion would wrap; 127 is the last value that an
  // std::int8_t can hold.
  EXPECT_TRUE(Integer(127).fits<std::int8_t>());
  EXPECT_FALSE(Integer(128).fits<std::int8_t>());
  EXPECT_FALSE(Integer(-1).fits<std::uint64_t>());
  EXPECT_TRUE(Integer(std::numeric_limits<std::uint64_t>::max()).fits<std::uint64_t>());
}

TEST(Conversions, ToDoubleIsCorrectlyRounded) {
  EXPECT_EQ(base::toDouble(Integer(0)), 0.0);
  EXPECT_EQ(base::toDouble(Integer(-12345)), -12345.0);
  // 2^53 + 1 is a tie: to even, 2^53. 2^53 + 3 is a tie: to even, 2^53 + 4.
  Integer p53 = base::pow(Integer(2), 53);
  EXPECT_EQ(base::toDouble(p53 + 1), 9007199254740992.0);
  EXPECT_EQ(base::toDouble(p53 + 3), 9007199254740996.0);
  // Above a tie by a bit far below: rounds up (truncation would not).
  EXPECT_EQ(base::toDouble((p53 + 1) * base::pow(Integer(2), 100) + 1), std::ldexp(9007199254740994.0, 100));
  // 2^1024 is beyond the largest finite double and becomes infinity without an error, while 2^1023
  // below is still exact.
  EXPECT_EQ(base::toDouble(base::pow(Integer(2), 1024)), std::numeric_limits<double>::infinity());
  EXPECT_EQ(base::toDouble(-base::pow(Integer(2), 1023)), -std::ldexp(1.0, 1023));
  // The literal 0.1 is itself the double nearest to 1/10, so a correctly rounded conversion must
  // match it exactly.
  EXPECT_EQ(base::toDouble(Rational(1, 10)), 0.1);
  EXPECT_EQ(base::toDouble(Rational(-1, 3)), -1.0 / 3);
  EXPECT_EQ(base::toDouble(Rational(2, 3)), 2.0 / 3);
  // Subnormals: 2^-1074 exactly, and 3 * 2^-1076 rounds to 2^-1074 (below the tie 2^-1074 * 1.5).
  EXPECT_EQ(base::toDouble(Rational(Integer(1), base::pow(Integer(2), 1074))), 5e-324);
  EXPECT_EQ(base::toDouble(Rational(Integer(3), base::pow(Integer(2), 1076))), 5e-324);
  EXPECT_EQ(base::toDouble(Rational(Integer(1), base::pow(Integer(2), 1075))), 0.0);  // tie to even 0
  // The product is 1.5 * 2^-1074, a tie between one and two of the smallest steps. Two is even, so
  // the result is 2^-1073, which 1e-323 also parses to.
  EXPECT_EQ(base::toDouble(Rational(Integer(3), base::pow(Integer(2), 1076)) * Rational(2)), 1e-323);
  // Every finite double is an exact ratio, so the round trip must return the same value, including
  // the smallest subnormal and the smallest normal number.
  for (double x : {0.1, -2.5, 1e300, 5e-324, 2.2250738585072014e-308, 123456.789})
    EXPECT_EQ(base::toDouble(base::toRational(x)), x);
  // float: 1 + 2^-24 + 2^-60 is just above a tie; going through double would round twice to 1.
  Integer p60 = base::pow(Integer(2), 60);
  Rational above = Rational(p60 + base::pow(Integer(2), 36) + 1, p60);
  EXPECT_EQ(base::toFloat(above), 1.0f + std::ldexp(1.0f, -23));
  // Shows the double rounding: the double drops 2^-60, which leaves the exact tie 1 + 2^-24, and
  // the cast then goes to the even neighbour 1.
  EXPECT_EQ(static_cast<float>(base::toDouble(above)), 1.0f);
  // 2^24 + 1 lies halfway between two floats and goes to the even one, 2^24.
  EXPECT_EQ(base::toFloat(Integer(16777217)), 16777216.0f);
  EXPECT_EQ(base::toFloat(-base::pow(Integer(2), 128)), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(base::toFloat(Rational(Integer(1), base::pow(Integer(2), 149))), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(base::toRational(0.5), Rational(1, 2));
  EXPECT_EQ(base::toRational(-3.0), Rational(-3));
  // Conversion from double cuts off the fraction toward zero, so -2.9 gives -2 and not -3.
  EXPECT_EQ(Integer(-2.9), -2);
  EXPECT_EQ(Integer(1e20), big("100000000000000000000"));
  // NaN has no integer value; the error is an ErrorCall, not the ArithException used for division
  // and underflow.
  EXPECT_THROW(Integer(std::nan("")), base::ErrorCall);
}

TEST(Conversions, ToDoubleAgreesWithTheLibraryParser) {
  // digits * 10^e parsed by from_chars (correctly rounded) against toDouble of the exact ratio,
  // across normal, subnormal and long-mantissa values.
  std::mt19937_64 gen(20261217);
  for (int i = 0; i < 3000; ++i) {
    // The first digit is 1 to 9, so the number is never zero and has no leading zero. Up to 39
    // more digits follow, far more than a double can hold, which makes rounding matter.
    std::string digits = std::to_string(gen() % 9 + 1);
    int len = static_cast<int>(gen() % 40);
    for (int k = 0; k < len; ++k) digits += static_cast<char>('0' + gen() % 10);
    // The range is -360 to 339, wide enough to reach subnormals and to pass both ends of the
    // double range.
    int e = static_cast<int>(gen() % 700) - 360;
    std::string text = digits + "e" + std::to_string(e);
    double want = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), want);
    // from_chars leaves want unchanged when the value is out of range, so there is nothing to
    // compare with.
    if (res.ec != std::errc()) continue;  // out of range
    Integer n = *Integer::fromString(digits);
    Rational x = e >= 0 ? Rational(n * base::pow(Integer(10), static_cast<unsigned long>(e)))
                        : Rational(n, base::pow(Integer(10), static_cast<unsigned long>(-e)));
    EXPECT_EQ(base::toDouble(x), want) << text;
    if (e >= 0) {
      EXPECT_EQ(base::toDouble(base::truncate(x)), want) << text;
    }
  }
}

}  // namespace
