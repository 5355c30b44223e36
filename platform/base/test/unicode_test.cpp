#include "base/unicode.hpp"

#include <gtest/gtest.h>

namespace {

using G = base::GeneralCategory;

TEST(Unicode, CategoryOrderIsTheStandardOne) {
  EXPECT_EQ(static_cast<int>(G::UppercaseLetter), 0);
  EXPECT_EQ(static_cast<int>(G::Space), 22);
  EXPECT_EQ(static_cast<int>(G::NotAssigned), 29);
  EXPECT_STREQ(base::generalCategoryName(G::ConnectorPunctuation), "ConnectorPunctuation");
}

struct Known {
  char32_t c;
  G cat;
};

TEST(Unicode, GeneralCategoryAcrossScripts) {
  const Known table[] = {
      {U'A', G::UppercaseLetter},
      {U'z', G::LowercaseLetter},
      {U'\u01C5', G::TitlecaseLetter},
      {U'\u02B0', G::ModifierLetter},
      {U'\u05D0', G::OtherLetter},
      {U'\u4E2D', G::OtherLetter},
      {U'\u0301', G::NonSpacingMark},
      {U'\u0903', G::SpacingCombiningMark},
      {U'\u20DD', G::EnclosingMark},
      {U'7', G::DecimalNumber},
      {U'\u0664', G::DecimalNumber},
      {U'\u2167', G::LetterNumber},
      {U'\u00BD', G::OtherNumber},
      {U'_', G::ConnectorPunctuation},
      {U'-', G::DashPunctuation},
      {U'\u2014', G::DashPunctuation},
      {U'(', G::OpenPunctuation},
      {U']', G::ClosePunctuation},
      {U'\u00AB', G::InitialQuote},
      {U'\u00BB', G::FinalQuote},
      {U'!', G::OtherPunctuation},
      {U'+', G::MathSymbol},
      {U'\u2211', G::MathSymbol},
      {U'$', G::CurrencySymbol},
      {U'\u20AC', G::CurrencySymbol},
      {U'^', G::ModifierSymbol},
      {U'\u00A9', G::OtherSymbol},
      {U'\U0001F600', G::OtherSymbol},
      {U' ', G::Space},
      {U'\u3000', G::Space},
      {U'\u2028', G::LineSeparator},
      {U'\u2029', G::ParagraphSeparator},
      {U'\n', G::Control},
      {U'\u0085', G::Control},
      {U'\u200B', G::Format},
      {char32_t(0xD800), G::Surrogate},
      {U'\uE000', G::PrivateUse},
      {U'\U0010FFFD', G::PrivateUse},
      {char32_t(0x0378), G::NotAssigned},
      {char32_t(0x110000), G::NotAssigned},
      {U'\u0391', G::UppercaseLetter},
      {U'\u044F', G::LowercaseLetter},
  };
  for (const auto& k : table) {
    SCOPED_TRACE(static_cast<unsigned>(k.c));
    EXPECT_EQ(base::generalCategory(k.c), k.cat);
  }
}

TEST(Unicode, AsciiFastPathAgreesWithTheTables) {
  for (char32_t c = 0; c < 0x80; ++c) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(base::detail::asciiCategory(c), base::detail::generalCategorySlow(c));
    EXPECT_EQ(base::toUpper(c), base::detail::toUpperSlow(c));
    EXPECT_EQ(base::toLower(c), base::detail::toLowerSlow(c));
    EXPECT_EQ(base::toTitle(c), base::detail::toTitleSlow(c));
  }
}

TEST(Unicode, Predicates) {
  // isSpace: the classic set plus category Space, not line/paragraph separators.
  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\f', U'\v', U'\u00A0', U'\u2003', U'\u3000'})
    EXPECT_TRUE(base::isSpace(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'a', U'\u0085', U'\u2028', U'\u200B', U'\0'})
    EXPECT_FALSE(base::isSpace(c)) << static_cast<unsigned>(c);

  EXPECT_TRUE(base::isUpper(U'\u00C9'));
  EXPECT_TRUE(base::isUpper(U'\u01C5'));  // titlecase counts as upper
  EXPECT_FALSE(base::isUpper(U'\u00E9'));
  EXPECT_TRUE(base::isLower(U'\u00DF'));
  EXPECT_FALSE(base::isLower(U'\u02B0'));
  EXPECT_TRUE(base::isAlpha(U'\u4E2D'));
  EXPECT_TRUE(base::isLetter(U'\u02B0'));
  EXPECT_FALSE(base::isAlpha(U'1'));
  EXPECT_TRUE(base::isAlphaNum(U'\u0664'));
  EXPECT_TRUE(base::isAlphaNum(U'\u00BD'));
  EXPECT_FALSE(base::isAlphaNum(U'_'));
  EXPECT_TRUE(base::isDigit(U'9'));
  EXPECT_FALSE(base::isDigit(U'\u0664'));  // ASCII only
  EXPECT_TRUE(base::isNumber(U'\u0664'));
  EXPECT_TRUE(base::isOctDigit(U'7'));
  EXPECT_FALSE(base::isOctDigit(U'8'));
  EXPECT_TRUE(base::isHexDigit(U'F'));
  EXPECT_TRUE(base::isHexDigit(U'a'));
  EXPECT_FALSE(base::isHexDigit(U'g'));
  EXPECT_TRUE(base::isPrint(U' '));
  EXPECT_TRUE(base::isPrint(U'\u00E9'));
  EXPECT_FALSE(base::isPrint(U'\x7f'));
  EXPECT_FALSE(base::isPrint(U'\u2028'));
  EXPECT_FALSE(base::isPrint(U'\u200B'));
  EXPECT_FALSE(base::isPrint(char32_t(0x0378)));
  EXPECT_TRUE(base::isPunctuation(U'\u00AB'));
  EXPECT_TRUE(base::isSymbol(U'\u20AC'));
  EXPECT_TRUE(base::isControl(U'\u0085'));
  EXPECT_TRUE(base::isMark(U'\u0301'));
  EXPECT_FALSE(base::isMark(U'a'));
  EXPECT_TRUE(base::isSeparator(U'\u2029'));
  EXPECT_FALSE(base::isSeparator(U'\t'));
  EXPECT_TRUE(base::isAscii(U'\x7f'));
  EXPECT_FALSE(base::isAscii(U'\x80'));
  EXPECT_TRUE(base::isLatin1(U'\xff'));
  EXPECT_FALSE(base::isLatin1(U'\u0100'));
  EXPECT_EQ(base::digitToInt(U'b'), 11);
  EXPECT_EQ(base::digitToInt(U'x'), -1);
}

TEST(Unicode, SimpleCaseMapping) {
  EXPECT_EQ(base::toUpper(U'a'), U'A');
  EXPECT_EQ(base::toUpper(U'\u00E9'), U'\u00C9');
  EXPECT_EQ(base::toUpper(U'\u00DF'), U'\u00DF');  // no one-to-one mapping: unchanged
  EXPECT_EQ(base::toTitle(U'\u00DF'), U'\u00DF');
  EXPECT_EQ(base::toUpper(U'\u03C3'), U'\u03A3');
  EXPECT_EQ(base::toLower(U'\u0130'), U'i');  // simple mapping of dotted capital I
  EXPECT_EQ(base::toLower(U'\u0416'), U'\u0436');
  EXPECT_EQ(base::toTitle(U'\u01C6'), U'\u01C5');
  EXPECT_EQ(base::toUpper(U'\u01C6'), U'\u01C4');
  EXPECT_EQ(base::toUpper(U'1'), U'1');
  EXPECT_EQ(base::toUpper(char32_t(0xD800)), char32_t(0xD800));
  EXPECT_EQ(base::toUpper(char32_t(0x110000)), char32_t(0x110000));
}

}  // namespace

namespace {

// The width of a whole string: a fresh measure, every character stepped in order.
std::int64_t stringWidth(std::u32string_view s) {
  base::DisplayWidthState st;
  bool first = true;
  for (char32_t c : s) {
    st = base::displayWidthStep(first, st.a, st.b, st.c, c);
    first = false;
  }
  return st.a + st.c;
}
// The width of one character on its own.
std::int64_t charWidth(char32_t c) {
  const auto st = base::displayWidthStep(false, 0, 32, 0, c);
  return st.a + st.c;
}

TEST(DisplayWidth, StringsCountTerminalColumns) {
  struct Case {
    std::u32string s;
    std::int64_t width;
  };
  const Case cases[] = {
      {U"", 0},
      {U"abc", 3},
      {U"\u4E2D", 2},
      {U"a\u4E2Db", 4},
      {U"\uFF21\u300C", 4},                                // fullwidth forms
      {U"\u0301", 0},                                      // a lone combining mark starts nothing
      {U"e\u0301", 1},                                     // combining mark joins its base
      {U"e\u0301\u0301x", 2},                              //
      {U"\u4E2D\u0301", 2},                                //
      {U"\U0001F600", 2},                                  // emoji
      {U"\U0001F44D\U0001F3FD", 2},                        // emoji with skin tone
      {U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},  // one family, joined
      {U"\U0001F1E9\U0001F1EA", 2},                        // a flag
      {U"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 4},    // two flags
      {U"\u2764", 1},                                      // text presentation
      {U"\u2764\uFE0F", 2},                                // emoji presentation
      {U"a\uFE0F", 1},                                     // a selector on a letter widens nothing
      {U"\u1100\u1161\u11A8", 2},                          // Hangul jamo make one syllable
      {U"\t\n\x7F", 0},                                    // controls take no column
      {U"\r\na", 1},                                       //
      {std::u32string(1, char32_t{0x110000}) + U"a", 2},   // beyond the code space: U+FFFD
      {U"\u200B", 0},                                      // zero width space
  };
  for (const auto& c : cases) {
    std::string hex;
    for (char32_t ch : c.s) hex += std::to_string(static_cast<unsigned>(ch)) + " ";
    EXPECT_EQ(stringWidth(c.s), c.width) << hex;
  }
}

TEST(DisplayWidth, SingleCharactersAndTheCarriedState) {
  const std::pair<char32_t, std::int64_t> singles[] = {
      {U'a', 1}, {U'\u4E2D', 2}, {U'\u0301', 0}, {U'\uFE0F', 0}, {U'\u200D', 0}, {U'\U0001F600', 2}, {U' ', 1}};
  for (auto [c, w] : singles) EXPECT_EQ(charWidth(c), w) << static_cast<unsigned>(c);
  // A string's width need not be the sum of its characters' own widths.
  EXPECT_EQ(charWidth(U'\u2764') + charWidth(U'\uFE0F'), 1);
  // The step only reads b: a measure resumed from a saved state goes on where it stopped.
  auto st = base::displayWidthStep(true, 0, 32, 0, U'e');
  EXPECT_EQ(st, (base::DisplayWidthState{0, U'e', 1}));
  st = base::displayWidthStep(false, st.a, st.b, st.c, U'\u0301');
  EXPECT_EQ(st.a + st.c, 1);
  st = base::displayWidthStep(false, st.a, st.b, st.c, U'\u4E2D');
  EXPECT_EQ(st.a, 1);
  EXPECT_EQ(st.c, 2);
  // `first` starts a cluster even where the previous character would have taken a mark.
  st = base::displayWidthStep(true, 5, st.b, 2, U'\u0301');
  EXPECT_EQ(st.a + st.c, 7);
}

// The shortcut may leave a different break state in b (a cleared one is sound after a break), so
// it is compared by what it measures: the widths, the character kept, and what a following mark or
// emoji modifier does.
void sameMeasure(char32_t prev, char32_t c) {
  const auto before = base::displayWidthStep(true, 0, 32, 0, prev);
  const auto fast = base::displayWidthStep(false, 3, before.b, before.c, c);
  const auto slow = base::detail::displayWidthStepSlow(false, 3, before.b, before.c, c);
  ASSERT_EQ(fast.a, slow.a) << static_cast<unsigned>(prev) << " " << static_cast<unsigned>(c);
  ASSERT_EQ(fast.c, slow.c) << static_cast<unsigned>(prev) << " " << static_cast<unsigned>(c);
  ASSERT_EQ(static_cast<std::uint32_t>(fast.b), static_cast<std::uint32_t>(slow.b));
  for (char32_t after : {U'\u0301', U'\U0001F3FD', U'\u200D'}) {
    const auto f = base::displayWidthStep(false, fast.a, fast.b, fast.c, after);
    const auto s = base::displayWidthStep(false, slow.a, slow.b, slow.c, after);
    ASSERT_EQ(f.a + f.c, s.a + s.c) << static_cast<unsigned>(c) << " " << static_cast<unsigned>(after);
  }
}

TEST(DisplayWidth, ShortcutAgreesWithTheClusterRules) {
  // Every character the shortcut answers, after and before a neighbour it also answers.
  std::u32string chars;
  for (char32_t c = 0x20; c < 0x7F; ++c) chars.push_back(c);
  for (char32_t c = 0x4E00; c <= 0x9FFF; c += 7) chars.push_back(c);
  chars.push_back(0x9FFF);
  for (char32_t prev : {U'a', U' ', U'~', U'\u4E00', U'\u9FFF'})
    for (char32_t c : chars) {
      sameMeasure(prev, c);
      sameMeasure(c, prev);
    }
}

}  // namespace
