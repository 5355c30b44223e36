/*
 * Checks that code point strings, byte strings, base::Text and UTF-8 input convert to the same big
 * integer, by the rule that an element contributes its code minus 48 to ten times the value so
 * far, whether or not it is a digit. The expected values come from reference(), which applies that
 * rule one element at a time, or from Integer::fromString where the input is purely decimal.
 * Inputs of a chosen length come from pseudoDigits(), which depends only on its arguments, so a
 * failing length gives the same characters on the next run.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/show.hpp"
#include "base/utf8.hpp"
#include "bigdigits/conversion.hpp"

using base::Integer;
using namespace bigdigits;

namespace {

// Digit-by-digit reference: accumulator times 10 plus code point minus 48.
Integer reference(std::u32string_view s) {
  Integer acc;
  // The cast must come before the subtraction: char32_t is unsigned, so '-' (45) minus 48 would
  // wrap to a huge value instead of giving -3.
  for (char32_t c : s) acc = acc * 10 + (static_cast<long>(c) - 48);
  return acc;
}

Integer viaText(std::u32string_view s) { return textToInteger(base::Text(s)); }

// Widens char by char without decoding, so it suits ASCII only; where char is signed, a byte above
// 127 would turn into a huge char32_t.
std::u32string ascii(std::string_view s) { return std::u32string(s.begin(), s.end()); }

// Deterministic digits (or other characters) of any length.
std::u32string pseudoDigits(std::size_t n, std::uint64_t seed, std::u32string_view alphabet = U"0123456789") {
  std::u32string out;
  for (std::size_t i = 0; i < n; ++i) {
    // A linear congruential step that relies on unsigned wrap-around modulo 2^64.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of such a generator repeat with short periods, so the index is taken from the
    // upper 31 bits.
    out.push_back(alphabet[(seed >> 33) % alphabet.size()]);
  }
  return out;
}

TEST(DigitsToInteger, SmallInputs) {
  struct Case {
    const char* digits;
    long expected;
  };
  // Worked by the rule, "-5" is (45 - 48) * 10 + 5 = -25, and " 1" is (32 - 48) * 10 + 1 = -159.
  // No sign or space is parsed.
  const Case cases[] = {
      {"", 0}, {"0", 0}, {"007", 7}, {"12345", 12345}, {"-5", -25}, {"a", 49}, {" 1", -159},
  };
  for (const auto& c : cases) {
    const std::u32string s = ascii(c.digits);
    EXPECT_EQ(stringToInteger(s), Integer(c.expected)) << c.digits;
    EXPECT_EQ(byteStringToInteger(base::ByteString(c.digits)), Integer(c.expected)) << c.digits;
    EXPECT_EQ(viaText(s), Integer(c.expected)) << c.digits;
  }
  EXPECT_EQ(fromChar(U'7'), Integer(7));
  EXPECT_EQ(fromChar(U'-'), Integer(-3));
  // U+10FFFF is the highest Unicode code point, so this is the largest value a valid character can
  // give.
  EXPECT_EQ(fromChar(U'\U0010FFFF'), Integer(0x10FFFF - 48));
}

// Every length around the thresholds and the pass boundaries, for the three forms.
TEST(DigitsToInteger, AllFormsAgreeWithDigitByDigitForEveryLength) {
  for (std::size_t n = 0; n <= 400; ++n) {
    // Seeding with n + 1 gives each length its own digits, rather than a longer copy of the
    // previous string.
    const std::u32string digits = pseudoDigits(n, n + 1);
    const Integer expected = reference(digits);
    const std::string bytes(digits.begin(), digits.end());
    ASSERT_EQ(stringToInteger(digits), expected) << n;
    ASSERT_EQ(byteStringToInteger(base::ByteString(bytes)), expected) << n;
    ASSERT_EQ(viaText(digits), expected) << n;
    ASSERT_EQ(stringToIntegerWithLen(digits, static_cast<std::int64_t>(n)), expected) << n;
    // Every 19th length, from 19 to 399, also checks the reference itself against an independent
    // parser.
    if (n > 0 && n % 19 == 0) {
      ASSERT_EQ(expected, *Integer::fromString(bytes)) << n;
    }
  }
}

TEST(DigitsToInteger, LongInputsMatchTheDecimalParser) {
  for (std::size_t n : {1000u, 4097u, 65536u, 200001u}) {
    const std::u32string digits = pseudoDigits(n, n);
    const std::string bytes(digits.begin(), digits.end());
    // The digit-by-digit reference takes quadratic time, as each step multiplies an ever longer
    // number, so the parser supplies the expected value at these lengths.
    const Integer expected = *Integer::fromString(bytes);
    EXPECT_EQ(byteStringToInteger(base::ByteString(bytes)), expected) << n;
    EXPECT_EQ(stringToInteger(digits), expected) << n;
    EXPECT_EQ(viaText(digits), expected) << n;
  }
  // Leading zeros change nothing.
  const std::string padded = std::string(5000, '0') + "123456789";
  EXPECT_EQ(byteStringToInteger(base::ByteString(padded)), Integer(123456789));
  // Only zeros give a zero with no limbs, as any other zero.
  const std::string zeros(5000, '0');
  for (const Integer& z : {byteStringToInteger(base::ByteString(zeros)), viaText(ascii(zeros))}) {
    EXPECT_EQ(z, Integer(0));
    EXPECT_EQ(z.signum(), 0);
    // GMP stores zero with a size field of 0; a leftover zero limb would break that form even if
    // the value printed as 0.
    EXPECT_EQ(z.get_mpz_t()->_mp_size, 0);
  }
}

// Characters other than digits count their code minus 48, in the long paths too.
TEST(DigitsToInteger, NonDigitsCountTheirCodeInEveryPath) {
  for (std::size_t n : {39u, 40u, 41u, 81u, 163u, 1001u}) {
    // The four extra characters count as -3, 49, -16 and 78, so an element can be negative or
    // exceed 9 and must carry into or borrow from its neighbours.
    const std::u32string mixed = pseudoDigits(n, 7 * n, U"0123456789-a ~");
    const std::string bytes(mixed.begin(), mixed.end());
    EXPECT_EQ(stringToInteger(mixed), reference(mixed)) << n;
    EXPECT_EQ(byteStringToInteger(base::ByteString(bytes)), reference(mixed)) << n;
    EXPECT_EQ(viaText(mixed), reference(mixed)) << n;
  }
  // Multi-byte characters: twenty two-byte characters are 40 bytes of text, 20 elements.
  const std::u32string accents(20, U'\u00e9');
  EXPECT_EQ(viaText(accents), reference(accents));
  // These characters take 1, 1, 2, 3 and 4 bytes in UTF-8, so byte offsets and element positions
  // drift apart irregularly.
  const std::u32string wide = pseudoDigits(300, 3, U"12\u00e9\u4e2d\U0001F600");
  EXPECT_EQ(viaText(wide), reference(wide));
  EXPECT_EQ(stringToInteger(wide), reference(wide));
  // Bytes above 127 count as their value.
  const std::string high(45, '\xff');
  // Each 0xFF byte must count 255 - 48 = 207; read as a signed char it would count -1 - 48 = -49.
  EXPECT_EQ(byteStringToInteger(base::ByteString(high)), reference(std::u32string(45, U'\u00ff')));
}

TEST(DigitsToInteger, AGivenLengthNeverOverridesTheString) {
  const std::u32string digits = pseudoDigits(100, 5);
  const Integer expected = reference(digits);
  // The true length is 100, so each of these is wrong: too short, too long, absurdly large or
  // negative.
  for (std::int64_t len : {std::int64_t{0}, std::int64_t{39}, std::int64_t{40}, std::int64_t{99}, std::int64_t{101},
                           std::int64_t{1} << 62, std::int64_t{-1}})
    EXPECT_EQ(stringToIntegerWithLen(digits, len), expected) << len;
}

}  // namespace

namespace {

// UTF-8 input reads as the code points base::fromUtf8 gives, whichever path its length takes.
TEST(DigitsToInteger, Utf8GivesWhatItsCodePointsGive) {
  const std::string longDigits(120, '7');
  // Some literals are split because a hex escape takes every hex digit that follows: "\xA93" would
  // be one oversized escape, not a byte and a '3'.
  const std::string inputs[] = {
      "",
      "0",
      "123",
      "-5",
      "00000000000000000000000000000000000000000000000123",
      longDigits,
      longDigits + "x" + longDigits,
      "12\xC3\xA9"
      "3",                 // a two-byte character
      "\xF0\x9F\x98\x80",  // a four-byte one
      "\xFF",              // never a UTF-8 byte
      "1\xC3",             // cut
      "\xED\xA0\x80"
      "9",  // an encoded surrogate: three U+FFFD
      longDigits + "\xE2\x82\xAC" + longDigits,
      longDigits + "\xC0\xAF" + longDigits,  // overlong: two U+FFFD
  };
  for (const std::string& s : inputs) {
    const std::u32string cps = base::fromUtf8(s);
    const Integer want = stringToInteger(std::u32string_view(cps));
    // Checking the code point result against the reference first makes it a sound yardstick for
    // the UTF-8 forms below. Each U+FFFD in it counts 65533 - 48 = 65485.
    EXPECT_EQ(want, reference(cps)) << base::show(s);
    EXPECT_EQ(stringToInteger(std::string_view(s)), want) << base::show(s);
    EXPECT_EQ(stringToInteger(s), want) << base::show(s);
    // The length 3 is wrong for most of these inputs and must have no effect.
    EXPECT_EQ(stringToIntegerWithLen(std::string_view(s), 3), want) << base::show(s);
    EXPECT_EQ(textToInteger(base::Text::fromUtf8(s)), want) << base::show(s);
  }
  // A bare literal must pick an overload without a cast; the value is above 2^64, so it does not
  // fit one machine word.
  EXPECT_EQ(stringToInteger("98765432109876543210"), Integer::fromString("98765432109876543210").value());
}

}  // namespace
