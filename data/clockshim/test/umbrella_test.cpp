// Compiled on its own (not batched with the other files): what the umbrella header alone gives.
#include "clockshim/clockshim.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace clockshim_umbrella {

TEST(Umbrella, PaddingFormatsAndParsingUnderOneName) {
  EXPECT_EQ(clockshim::show2(std::int64_t{5}), "05");
  EXPECT_EQ(clockshim::show3(base::Integer(0)), "000");
  // The minus sign is not counted in the width: four digits, then the sign in front, five
  // characters in all.
  EXPECT_EQ(clockshim::show4(std::int64_t{-5}), "-0005");
  // 5500000000000 units of 10^-12 make 5.5: the whole part is padded to two digits and the
  // fraction loses its trailing zeros.
  EXPECT_EQ(clockshim::show2Fixed(clockshim::Pico{base::Integer(5500000000000LL)}), "05.5");
  EXPECT_EQ(clockshim::showPaddedNum(clockshim::Pad{3, ' '}, std::int64_t{7}), "  7");
  // A floored modulus; the built-in % would give -1 here.
  EXPECT_EQ(clockshim::mod100(-1), 99);
  EXPECT_EQ(clockshim::clip(1, 12, 13), 12);
  EXPECT_EQ(clockshim::formatShowUtf8(clockshim::integerFormat<int>(clockshim::SignOption::NegSign, 2), 7), "07");
  EXPECT_EQ(clockshim::parseTime<base::time::Day>(base::time::defaultTimeLocale(), "%Y-%m-%d", "2024-02-29"),
            base::time::fromGregorian(base::Integer(2024), 2, 29));
  // Months count from zero at January of year 0: 24287 = 2023 * 12 + 11, so the month number is 11
  // + 1 = 12.
  EXPECT_EQ(clockshim::toYearMonth(base::time::Month{base::Integer(24287)}).second, 12);
}

}  // namespace clockshim_umbrella
