/*
 * Tests the padding and calendar arithmetic helpers. Padding is checked first on chosen values,
 * then over a grid that compares int64 and base::Integer with the padded text of the magnitude.
 * The arithmetic cases use negative operands, where rounding down and rounding towards zero give
 * different answers.
 */
#include "clockshim/time/calendar/private.hpp"

#include <gtest/gtest.h>

#include "base/exception.hpp"

namespace clockshim::time::calendar {
namespace {

TEST(ShowPadded, WidthsSignsAndExtremes) {
  // The width counts digits only and is a minimum: -5 gives "-05", and 123 is left whole.
  EXPECT_EQ(show2(std::int64_t{5}), "05");
  EXPECT_EQ(show2(std::int64_t{123}), "123");
  EXPECT_EQ(show2(std::int64_t{-5}), "-05");
  EXPECT_EQ(show4(std::int64_t{-5}), "-0005");
  EXPECT_EQ(show3(base::Integer(0)), "000");
  // The two number types differ at INT64_MIN: the int64 form comes out without padding, the
  // base::Integer form with six zeros. The grid in the next test therefore starts at INT64_MIN +
  // 1.
  EXPECT_EQ(showPaddedNum(Pad{25, '0'}, INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(showPaddedNum(Pad{25, '0'}, base::Integer(INT64_MIN)), "-0000009223372036854775808");
  EXPECT_EQ(showPadded(Pad{3, ' '}, "7"), "  7");
  EXPECT_EQ(showPadded(Pad{0, ' '}, "7"), "7");
  EXPECT_EQ(showPaddedNum(NoPad{}, std::int64_t{-5}), "-5");
}

// Both number types against padding the decimal text of the magnitude, over digit-count
// boundaries, widths below, at and above the digits, and both fill characters.
TEST(ShowPadded, AgreesWithPaddedDecimalText) {
  const std::int64_t values[] = {0,
                                 1,
                                 9,
                                 10,
                                 99,
                                 100,
                                 999,
                                 1000,
                                 9999,
                                 10000,
                                 123456789,
                                 -1,
                                 -9,
                                 -10,
                                 -99,
                                 -100,
                                 -1000,
                                 INT64_MAX,
                                 INT64_MIN + 1,
                                 1000000000000000000LL,
                                 -999999999999999999LL};
  // Includes no padding, a negative and a zero width, widths around the digit counts, and fills
  // other than '0'.
  const PadOption options[] = {NoPad{},     Pad{-3, '0'}, Pad{0, '0'},  Pad{1, '0'}, Pad{2, '0'},
                               Pad{4, '0'}, Pad{5, ' '},  Pad{20, '0'}, Pad{25, '*'}};
  for (const std::int64_t v : values) {
    for (const PadOption& o : options) {
      // Dropping the first character removes the minus and leaves the magnitude.
      const std::string mag = v < 0 ? std::to_string(v).substr(1) : std::to_string(v);
      // The sign goes before the fill, even when the fill is a space: -5 at width 5 is a minus,
      // four spaces and the 5.
      const std::string want = (v < 0 ? "-" : "") + showPadded(o, mag);
      EXPECT_EQ(showPaddedNum(o, v), want) << v;
      EXPECT_EQ(showPaddedNum(o, base::Integer(v)), want) << v;
    }
  }
  // Past a machine word.
  const base::Integer big = base::Integer(INT64_MAX) * base::Integer(1000);
  EXPECT_EQ(showPaddedNum(Pad{24, '0'}, big), "009223372036854775807000");
  EXPECT_EQ(showPaddedNum(Pad{24, '0'}, -big), "-009223372036854775807000");
  EXPECT_EQ(showPaddedNum(NoPad{}, -big), "-9223372036854775807000");
}

TEST(Show2Fixed, TwoIntegerDigits) {
  // Values are in units of 10^-12. The whole part is filled to two digits, while the fraction
  // loses its trailing zeros, and its dot if nothing remains.
  const std::pair<long long, const char*> cases[] = {{5500000000000LL, "05.5"},
                                                     {10000000000000LL, "10"},
                                                     {0, "00"},
                                                     {9999000000000LL, "09.999"},
                                                     {60250000000000LL, "60.25"}};
  for (const auto& [units, want] : cases) EXPECT_EQ(show2Fixed(Pico{base::Integer(units)}), want);
}

TEST(CalendarArithmetic, FloorsClipsAndExactQuotients) {
  // Division rounds down: -1 = 100 * -1 + 99, so the remainder stays in 0..99 for negative years
  // too.
  EXPECT_EQ(mod100(-1), 99);
  EXPECT_EQ(div100(-1), -1);
  EXPECT_EQ(mod100(1999), 99);
  EXPECT_EQ(div100(1999), 19);
  EXPECT_EQ(mod100(base::Integer(-1)), 99);
  EXPECT_EQ(div100(std::int64_t{-100}), -1);
  // The bounds come first and the value last; clip moves an outside value to the nearer bound,
  // whereas clipValid refuses it.
  EXPECT_EQ(clip(1, 12, 0), 1);
  EXPECT_EQ(clip(1, 12, 6), 6);
  EXPECT_EQ(clip(1, 12, 13), 12);
  EXPECT_EQ(clipValid(1, 12, 0), std::nullopt);
  EXPECT_EQ(clipValid(1, 12, 6), std::optional(6));
  // The divisor comes first. -3 / 2 = -1.5 is cut towards zero to -1, leaving -3 - (-1 * 2) = -1;
  // rounding down would give -2 and 1.
  EXPECT_EQ(quotBy(base::Rational(2), base::Rational(-3)), -1);
  EXPECT_EQ(remBy(base::Rational(2), base::Rational(-3)), base::Rational(-1));
  // 4 / 1.5 is cut to 2, and 4 - 2 * 1.5 leaves 1.
  const auto [q, r] = quotRemBy(base::Rational(3, 2), base::Rational(4));
  EXPECT_EQ(q, 2);
  EXPECT_EQ(r, base::Rational(1));
  // The zero is the divisor here, and it raises an exception instead of giving a quotient.
  EXPECT_THROW(quotBy(base::Rational(0), base::Rational(1)), base::ArithException);
}

}  // namespace
}  // namespace clockshim::time::calendar
