/*
 * Holds the functions that work on UTF-8 bytes to the results of their code-point counterparts.
 * Each input is decoded with base::fromUtf8, both forms run, and the results are compared
 * directly, as rendered text, or after base::toUtf8 has encoded the code-point side. Decoding
 * turns ill-formed bytes into U+FFFD, so the byte side has to report them that way too. Agreement
 * alone would also hold if both sides were wrong alike, so a few expectations name the exact
 * result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/exception.hpp"
#include "base/utf8.hpp"
#include "clockshim/format.hpp"
#include "clockshim/number_format.hpp"
#include "clockshim/time/format/compat.hpp"

namespace clockshim {
namespace {

namespace bt = base::time;

// Flattens a parse result to one string, so that a single comparison covers success, value and
// error message. The prefixes keep an error from ever equalling a value whose shown text happens
// to be the same.
template <class T>
std::string utf8Outcome(const base::Either<std::string, T>& r) {
  return r.isLeft() ? "error: " + r.left() : "value: " + base::show(r.right());
}

// Month abbreviations outside ASCII, a literal, and a special case: each built from UTF-8 and from
// code points must show and read alike.
TEST(Utf8Formats, BuiltFromUtf8ReadAndShowAsFromCodePoints) {
  // Month 3 is spelled as U+FFFD itself, which lets an ill-formed input match a real entry instead
  // of merely failing on both sides.
  const auto months8 = casesFormat<int>({{1, "janv."}, {2, "f\xC3\xA9vr."}, {3, "\xEF\xBF\xBD"}});
  const auto months32 = casesFormat<int>({{1, U"janv."}, {2, U"f\u00E9vr."}, {3, U"\uFFFD"}});
  // The same table as a vector of pairs, to exercise construction from a container as well as from
  // a braced list.
  const std::vector<std::pair<int, std::string>> table{{1, "janv."}, {2, "f\xC3\xA9vr."}, {3, "\xEF\xBF\xBD"}};
  const auto monthsVector = casesFormat<int>(table);
  const auto dash8 = thenRight(literalFormat("\xE2\x80\x94"), months8);
  const auto dash32 = thenRight(literalFormat(U"\u2014"), months32);
  // The literal is split after \xA9 because a hexadecimal escape takes in every hex digit that
  // follows, and the "a" of "ant" is one. The byte strings below are split for the same reason.
  const auto special8 = specialCaseFormat<int>({0,
                                                "n\xC3\xA9"
                                                "ant"},
                                               months8);
  const auto special32 = specialCaseFormat<int>({0, U"n\u00E9ant"}, months32);
  // With no cases there is nothing to match, so even the empty input is an error.
  EXPECT_TRUE(formatParseM(casesFormat<int>({}), "").isLeft());

  const std::string inputs[] = {
      "janv.",
      "f\xC3\xA9vr.",
      "fevr.",
      "f\xC3\xA9vr",
      "\xFF",      // ill-formed: one U+FFFD, which month 3 is
      "\xE0\xA0",  // cut: one U+FFFD as well
      "\xC3\xA9",
      "",
      "n\xC3\xA9"
      "ant",
      "\xE2\x80\x94janv.",
      "\xE2\x80\x94\xFF",
      // Around the length up to which ASCII is widened in place.
      std::string(64, 'j'),
      std::string(65, 'j'),
      "janv." + std::string(80, ' '),
  };
  for (const std::string& in : inputs) {
    const std::u32string cps = base::fromUtf8(in);
    // A view into cps, which therefore has to live until the end of the iteration.
    const std::u32string_view v = cps;
    const std::string shown = base::show(in);
    EXPECT_EQ(utf8Outcome(formatParseM(months8, in)), utf8Outcome(formatParseM(months32, v))) << shown;
    EXPECT_EQ(utf8Outcome(formatParseM(monthsVector, in)), utf8Outcome(formatParseM(months32, v))) << shown;
    EXPECT_EQ(utf8Outcome(formatParseM(dash8, in)), utf8Outcome(formatParseM(dash32, v))) << shown;
    EXPECT_EQ(utf8Outcome(formatParseM(special8, in)), utf8Outcome(formatParseM(special32, v))) << shown;
    // Runs the format's reader directly, so the two forms are also compared without formatParseM
    // around it.
    EXPECT_EQ(utf8Outcome(parseReader(months8.formatReadP, std::string_view(in))),
              utf8Outcome(parseReader(months32.formatReadP, v)))
        << shown;
  }
  for (int m : {0, 1, 2, 3}) {
    EXPECT_EQ(formatShowUtf8(special8, m), base::toUtf8(formatShow(special32, m))) << m;
    // The month table has no entry for 0, and showing a value without an entry throws, as 9 does
    // below; only the special-case format can show 0.
    if (m > 0) {
      EXPECT_EQ(formatShowUtf8(dash8, m), base::toUtf8(formatShow(dash32, m))) << m;
    }
  }
  EXPECT_EQ(formatShowUtf8(months8, 2), "f\xC3\xA9vr.");
  EXPECT_EQ(formatParseM(months8, "\xFF").right(), 3);
  EXPECT_THROW(formatShowUtf8(months8, 9), base::ErrorCall);
}

TEST(Utf8Formats, NumbersAndTrimming) {
  const std::string trims[] = {".500",
                               ".000",
                               ".05",
                               "",
                               ".",
                               "1.0",
                               "\xC3\xA9"
                               "00",
                               "\xE2\x82"
                               "0",
                               "\xFF.0"};
  // The expected side is decoded and encoded again, so a stray \xFF comes back as EF BF BD. The
  // byte form has to return that too, not the raw byte.
  for (const std::string& s : trims)
    EXPECT_EQ(trimTrailing(std::string_view(s)), base::toUtf8(trimTrailing(std::u32string_view(base::fromUtf8(s)))))
        << base::show(s);
  // INT64_MIN is included because its magnitude does not fit in a signed 64-bit integer, so plain
  // negation would overflow.
  for (SignOption p : {SignOption::NoSign, SignOption::NegSign, SignOption::PosNegSign})
    for (std::int64_t x : {std::int64_t{-42}, std::int64_t{0}, std::int64_t{7}, INT64_MIN}) {
      const auto wide = showNumber(p, std::optional<std::int64_t>(5), x);
      const auto narrow = showNumberUtf8(p, std::optional<std::int64_t>(5), x);
      // Whether a number can be shown at all must agree first; the assertion stops the test before
      // an empty result is dereferenced.
      ASSERT_EQ(narrow.has_value(), wide.has_value()) << x;
      if (wide) {
        EXPECT_EQ(*narrow, base::toUtf8(*wide)) << x;
      }
    }
  EXPECT_EQ(showNumberUtf8(SignOption::PosNegSign, std::nullopt, base::Integer(12)), std::optional<std::string>("+12"));
}

// The three parsing forms over UTF-8 against the same over the decoded code points, with text
// outside ASCII and ill-formed bytes in the format, in the input and after what is read.
TEST(Utf8ParseTime, AgreesWithTheCodePointForms) {
  const bt::TimeLocale& l = bt::defaultTimeLocale();
  struct Case {
    std::string fmt, in;
  };
  // The date and time take 19 characters, so 45 and 46 trailing spaces give inputs of 64 and 65
  // bytes, one on each side of the limit.
  const Case cases[] = {
      {"%Y-%m-%d %H:%M:%S", "  2023-12-31 23:59:58 \t"},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5",
       "2024\xE5\xB9\xB4"
       "02\xE6\x9C\x88"
       "29\xE6\x97\xA5"},
      {"%Y\xE5\xB9\xB4", "2024\xE6\x9C\x88"},
      {"%Y\xFF%m",
       "2024\xFE"
       "03"},  // both ill-formed bytes read as U+FFFD
      {"%Y\xFF%m",
       "2024\xEF\xBF\xBD"
       "03"},  // and so is U+FFFD itself
      {"%d %B %Y", "5 february 2024"},
      {"%d %B %Y", "5 f\xC3\xA9vrier 2024"},
      {"%H:%M", "12:34 r\xC3\xA9ste \xC0"},
      {"%H:%M", ""},
      // Around the length up to which ASCII is widened in place.
      {"%Y-%m-%d %H:%M:%S", "2023-12-31 23:59:58" + std::string(45, ' ')},
      {"%Y-%m-%d %H:%M:%S", "2023-12-31 23:59:58" + std::string(46, ' ')},
      {"%Y-%m-%d %H:%M:%S", std::string(60, ' ') + "2023-12-31 23:59:58 r\xC3\xA9ste"},
  };
  for (const Case& c : cases) {
    const std::u32string f32 = base::fromUtf8(c.fmt), in32 = base::fromUtf8(c.in);
    const std::string shown = base::show(c.fmt) + " " + base::show(c.in);
    EXPECT_EQ(parseTime<bt::LocalTime>(l, c.fmt, c.in), parseTime<bt::LocalTime>(l, f32, in32)) << shown;
    // Explicit views here and plain std::string arguments above, so both ways of calling the UTF-8
    // form are covered.
    EXPECT_EQ(parseTime<bt::Day>(l, std::string_view(c.fmt), std::string_view(c.in)), parseTime<bt::Day>(l, f32, in32))
        << shown;

    const auto r8 = readsTime<bt::TimeOfDay>(l, c.fmt, c.in);
    const auto r32 = readsTime<bt::TimeOfDay>(l, f32, in32);
    // The loop indexes both lists by the size of the first, so a difference in length has to end
    // the test here.
    ASSERT_EQ(r8.size(), r32.size()) << shown;
    for (std::size_t i = 0; i < r8.size(); ++i) {
      EXPECT_EQ(r8[i].first, r32[i].first) << shown;
      // The rest comes back in each form's own encoding, so the code-point one is encoded before
      // comparing.
      EXPECT_EQ(r8[i].second, base::toUtf8(r32[i].second)) << shown;
    }

    // The placeholder stays if nothing is thrown. If only one form throws, a message meets
    // "<value>" and the comparison fails; if both throw, their messages must match word for word.
    std::string e8 = "<value>", e32 = "<value>";
    try {
      (void)readTime<bt::LocalTime>(l, c.fmt, c.in);
    } catch (const base::ErrorCall& e) {
      e8 = e.what();
    }
    try {
      (void)readTime<bt::LocalTime>(l, f32, in32);
    } catch (const base::ErrorCall& e) {
      e32 = e.what();
    }
    EXPECT_EQ(e8, e32) << shown;
  }
  // Pins an actual value, with white space on both sides of the date and string literals as
  // arguments.
  EXPECT_EQ(readTime<bt::Day>(l, "%Y-%m-%d", " 2024-02-29 "), bt::fromGregorian(base::Integer(2024), 2, 29));
}

}  // namespace
}  // namespace clockshim
