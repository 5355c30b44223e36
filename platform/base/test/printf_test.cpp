/*
 * Tests string formatting in two stages: parsing the conversion character off a format string, and
 * rendering an argument from a filled-in field description. Text is held as char32_t, so widths
 * and precisions count code points. Failures are compared by their exact message.
 */
#include "base/printf.hpp"

#include <gtest/gtest.h>

#include "base/exception.hpp"

namespace base {
namespace {

// Builds a field description; omitted arguments stay empty, meaning no width, precision or
// adjustment was given.
FieldFormat field(char32_t c, std::optional<int> width = {}, std::optional<int> precision = {},
                  std::optional<FormatAdjustment> adjust = {}) {
  FieldFormat f;
  f.fmtChar = c;
  f.fmtWidth = width;
  f.fmtPrecision = precision;
  f.fmtAdjust = adjust;
  return f;
}

// Returns the message of an ErrorCall, or a marker text when nothing was thrown. An exception of
// another type passes through and fails the test.
std::string messageOf(auto&& run) {
  try {
    run();
  } catch (const ErrorCall& e) {
    return e.what();
  }
  return "(no error)";
}

// Precision cuts the text first and width pads what is left: "abcdef" with width 4 and precision 2
// becomes "ab", then two spaces and "ab".
TEST(Printf, StringsArePaddedAndCut) {
  struct Case {
    const char* name;
    std::u32string text;
    FieldFormat f;
    std::u32string expected;
  };
  const Case cases[] = {
      {"plain s", U"abc", field(U's'), U"abc"},
      {"v means s", U"abc", field(U'v'), U"abc"},
      {"width pads on the left", U"ab", field(U's', 5), U"   ab"},
      {"left-adjusted pads on the right", U"ab", field(U's', 5, {}, FormatAdjustment::LeftAdjust), U"ab   "},
      {"zero padding", U"ab", field(U's', 5, {}, FormatAdjustment::ZeroPad), U"000ab"},
      {"narrower width cuts nothing", U"abcdef", field(U's', 3), U"abcdef"},
      {"precision cuts", U"abcdef", field(U's', {}, 2), U"ab"},
      {"precision then width", U"abcdef", field(U's', 4, 2), U"  ab"},
      {"precision zero", U"abc", field(U's', {}, 0), U""},
      {"precision past the end", U"abc", field(U's', {}, 9), U"abc"},
      {"negative precision is absent", U"abc", field(U's', {}, -1), U"abc"},
      {"negative width is absent", U"abc", field(U's', -5), U"abc"},
      {"counts characters, not bytes", U"\u00E9t\u00E9", field(U's', 5, 2), U"   \u00E9t"},
      {"empty text", U"", field(U's', 2), U"  "},
  };
  for (const auto& c : cases) EXPECT_EQ(formatArg(c.text, c.f), c.expected) << c.name;
}

TEST(Printf, Errors) {
  EXPECT_EQ(messageOf([] { formatArg(std::u32string(U"x"), field(U'd')); }), "printf: bad formatting char 'd'");
  // The offending character is shown escaped, so a newline appears as a backslash and n in the
  // message.
  EXPECT_EQ(messageOf([] { formatArg(std::u32string(U"x"), field(U'\n')); }), "printf: bad formatting char '\\n'");
  EXPECT_EQ(messageOf([] { parseFormat(std::u32string(U"x"), U""); }), "printf: formatting string ended prematurely");
}

TEST(Printf, StandardParseTakesOneConversionCharacter) {
  // Only the first character is taken; the remainder comes back unread so the caller can continue
  // from there.
  const FormatParse p = parseFormat(std::u32string(U"x"), U"sabc");
  EXPECT_EQ(p.fpChar, U's');
  EXPECT_EQ(p.fpModifiers, U"");
  EXPECT_EQ(p.fpRest, U"abc");
  EXPECT_EQ(parseFormat(std::u32string(U"x"), U"\u00E9").fpRest, U"");
}

}  // namespace
}  // namespace base
