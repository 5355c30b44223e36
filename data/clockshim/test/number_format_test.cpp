/*
 * Checks number formats for integers and for fixed-point Pico values, in showing and in reading.
 * Tables cross the sign options with widths, and each shown value goes through several number
 * types to prove that they agree. Other cases cover ambiguous neighbours, fraction marks and
 * formats that consist of a sign alone.
 */
#include "clockshim/number_format.hpp"

#include <gtest/gtest.h>

namespace clockshim {
namespace {

// Folds a failed and an ambiguous parse into nullopt; tests that care about the difference look at
// the message itself.
template <class T>
std::optional<T> parsed(const Format<T>& f, std::u32string_view s) {
  auto r = formatParseM(f, s);
  if (r.isLeft()) return std::nullopt;
  return r.right();
}

TEST(IntegerFormat, SignsAndWidths) {
  struct Show {
    SignOption p;
    std::optional<std::int64_t> width;
    std::int64_t x;
    std::optional<std::u32string> want;
  };
  // The width is a minimum for the digits without the sign: 123456 at width 4 is not cut, and
  // INT64_MIN at width 25 gets six zeros before its 19 digits. Widths of 0 and -3 add nothing.
  // Zero takes a plus under PosNegSign.
  const Show shows[] = {
      {SignOption::NegSign, 4, 7, U"0007"},
      {SignOption::NegSign, 4, -7, U"-0007"},
      {SignOption::NegSign, 4, 123456, U"123456"},
      {SignOption::NoSign, std::nullopt, -7, std::nullopt},
      {SignOption::PosNegSign, std::nullopt, 0, U"+0"},
      {SignOption::PosNegSign, std::nullopt, 5, U"+5"},
      {SignOption::NegSign, std::nullopt, INT64_MIN, U"-9223372036854775808"},
      {SignOption::NegSign, 25, INT64_MIN, U"-0000009223372036854775808"},
      {SignOption::PosNegSign, 3, -5, U"-005"},
      {SignOption::PosNegSign, 2, 0, U"+00"},
      {SignOption::NoSign, 0, 0, U"0"},
      {SignOption::NoSign, -3, 10, U"10"},
  };
  // Machine integers are written in place, big ones through their text: the two agree.
  for (const auto& c : shows) {
    EXPECT_EQ(showNumber(c.p, c.width, c.x), c.want) << c.x;
    EXPECT_EQ(showNumber(c.p, c.width, base::Integer(c.x)), c.want) << c.x;
    // Only values that fit are repeated as int, since a narrowing cast would otherwise change the
    // number being compared.
    if (c.x >= INT32_MIN && c.x <= INT32_MAX) {
      EXPECT_EQ(showNumber(c.p, c.width, static_cast<int>(c.x)), c.want) << c.x;
    }
  }

  struct Read {
    SignOption p;
    std::optional<std::int64_t> width;
    std::u32string in;
    std::optional<std::int64_t> want;
  };
  // In reading, the width is exact rather than a minimum: at width 4 both "007" and "00007" fail.
  // Under PosNegSign the sign is required.
  const Read reads[] = {
      {SignOption::NegSign, 4, U"0007", 7},
      {SignOption::NegSign, 4, U"007", std::nullopt},
      {SignOption::NegSign, 4, U"00007", std::nullopt},
      {SignOption::NegSign, 4, U"-0007", -7},
      {SignOption::NoSign, std::nullopt, U"-7", std::nullopt},
      {SignOption::NoSign, std::nullopt, U"42", 42},
      {SignOption::PosNegSign, std::nullopt, U"5", std::nullopt},
      {SignOption::PosNegSign, std::nullopt, U"+5", 5},
      {SignOption::PosNegSign, std::nullopt, U"-5", -5},
      {SignOption::NegSign, std::nullopt, U"4a", std::nullopt},
  };
  for (const auto& c : reads) {
    EXPECT_EQ(parsed(integerFormat<std::int64_t>(c.p, c.width), c.in), c.want) << std::string(c.in.begin(), c.in.end());
  }
  // The value has 24 digits, beyond any 64-bit type, so it has to be read through base::Integer.
  EXPECT_EQ(formatParseM(integerFormat<base::Integer>(SignOption::NegSign, std::nullopt), U"-123456789012345678901234")
                .right(),
            *base::Integer::fromString("-123456789012345678901234"));
}

TEST(IntegerFormat, AdjacentNumbersAreAmbiguous) {
  // "1234" splits as 1|234, 12|34 or 123|4, and each split is a full parse. Fixing the first
  // number at two digits leaves only 12|34.
  const auto n = integerFormat<int>(SignOption::NoSign, std::nullopt);
  EXPECT_EQ(formatParseM(pairFormat(n, n), U"1234").left(), "multiple parses of \"1234\"");
  EXPECT_EQ(formatParseM(pairFormat(integerFormat<int>(SignOption::NoSign, 2), n), U"1234").right(), std::pair(12, 34));
}

TEST(DecimalFormat, FractionMarks) {
  const auto f = decimalFormat<std::int64_t>(SignOption::NegSign, std::nullopt);
  EXPECT_EQ(parsed(f, U"12"), std::optional<std::int64_t>(12));
  // A mark without digits after it is not a fraction, so it stays unread and the parse fails.
  EXPECT_FALSE(parsed(f, U"1."));
  EXPECT_FALSE(parsed(f, U"1,"));
  // The number type decides what a fraction means; an integer type has no reading of one, nor of
  // a value beyond its range.
  EXPECT_EQ(formatParseM(f, U"1,5").left(), "no parse of \"1,5\"");
  // The message is the same whether the syntax leaves text over, as here, or the number type
  // refuses the digits, as in the lines around it.
  EXPECT_EQ(formatParseM(f, U"12.5x").left(), "no parse of \"12.5x\"");
  EXPECT_EQ(formatParseM(f, U"99999999999999999999").left(), "no parse of \"99999999999999999999\"");
  EXPECT_EQ(trimTrailing(U".500"), U".5");
  EXPECT_EQ(trimTrailing(U".000"), U"");
  // Only zeros at the end go; the zero after the dot carries place value.
  EXPECT_EQ(trimTrailing(U".05"), U".05");
  EXPECT_EQ(trimTrailing(U""), U"");
}

TEST(DecimalFormat, FixedPoint) {
  using time::calendar::Pico;
  // One unit is 10^-12, so 1500000000000 units are 1.5.
  const auto pico = [](long long units) { return Pico{base::Integer(units)}; };
  const auto free = decimalFormat<Pico>(SignOption::NegSign, std::nullopt);
  EXPECT_EQ(formatShow(free, pico(1500000000000LL)), U"1.5");
  // The rendered text is "2.000000000000"; once the zeros are gone the bare dot goes too.
  EXPECT_EQ(formatShow(free, pico(2000000000000LL)), U"2");
  EXPECT_EQ(formatShow(free, pico(-250000000000LL)), U"-0.25");
  EXPECT_EQ(formatShow(decimalFormat<Pico>(SignOption::NegSign, 2), pico(1500000000000LL)), U"01.5");
  // Equality alone would also hold if both parses failed; the next line rules that out by fixing
  // the value.
  EXPECT_EQ(parsed(free, U"1,5"), parsed(free, U"1.5"));
  EXPECT_EQ(parsed(free, U"1.5"), std::optional(pico(1500000000000LL)));
  EXPECT_EQ(parsed(free, U"-0.25"), std::optional(pico(-250000000000LL)));
  EXPECT_EQ(parsed(free, U"1"), std::optional(pico(1000000000000LL)));
}

TEST(SignFormats, OptionalAndMandatory) {
  // Empty text and "+" both read as 1, and 0 is shown as nothing, like a positive sign. A value
  // such as 2 has no sign text and is declined.
  const auto o = optionalSignFormat<int>();
  EXPECT_EQ(parsed(o, U"+"), std::optional(1));
  EXPECT_EQ(parsed(o, U"-"), std::optional(-1));
  EXPECT_EQ(parsed(o, U""), std::optional(1));
  EXPECT_EQ(formatShow(o, 0), U"");
  EXPECT_FALSE(o.formatShowM(2));
  // Here a sign must be written, so 0 shows as "+" and empty input fails.
  const auto m = mandatorySignFormat<int>();
  EXPECT_EQ(formatShow(m, 0), U"+");
  EXPECT_EQ(parsed(m, U"+"), std::optional(1));
  EXPECT_FALSE(parsed(m, U""));
}

}  // namespace
}  // namespace clockshim
