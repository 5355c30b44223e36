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
