#include "base/unicode.hpp"

#include <cstddef>

#include <utf8proc.h>

namespace base {

namespace detail {

GeneralCategory generalCategorySlow(char32_t c) noexcept {
  if (c > 0x10FFFFu) return GeneralCategory::NotAssigned;
  const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  // utf8proc numbers Cn as 0 and the others from 1 in the standard order.
  if (cat == UTF8PROC_CATEGORY_CN) return GeneralCategory::NotAssigned;
  return static_cast<GeneralCategory>(static_cast<int>(cat) - 1);
}

// utf8proc maps U+00DF (sharp s) to U+1E9E in upper and title case; UnicodeData.txt has no simple
// mapping for it, so it maps to itself here, as the one-to-one mapping requires.
char32_t toUpperSlow(char32_t c) noexcept {
  if (c > 0x10FFFFu || c == 0xDF) return c;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}
char32_t toLowerSlow(char32_t c) noexcept {
  if (c > 0x10FFFFu) return c;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}
char32_t toTitleSlow(char32_t c) noexcept {
  if (c > 0x10FFFFu || c == 0xDF) return c;
  return static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(c)));
}

}  // namespace detail

const char* generalCategoryName(GeneralCategory c) noexcept {
  static constexpr const char* names[] = {"UppercaseLetter",
                                          "LowercaseLetter",
                                          "TitlecaseLetter",
                                          "ModifierLetter",
                                          "OtherLetter",
                                          "NonSpacingMark",
                                          "SpacingCombiningMark",
                                          "EnclosingMark",
                                          "DecimalNumber",
                                          "LetterNumber",
                                          "OtherNumber",
                                          "ConnectorPunctuation",
                                          "DashPunctuation",
                                          "OpenPunctuation",
                                          "ClosePunctuation",
                                          "InitialQuote",
                                          "FinalQuote",
                                          "OtherPunctuation",
                                          "MathSymbol",
                                          "CurrencySymbol",
                                          "ModifierSymbol",
                                          "OtherSymbol",
                                          "Space",
                                          "LineSeparator",
                                          "ParagraphSeparator",
                                          "Control",
                                          "Format",
                                          "Surrogate",
                                          "PrivateUse",
                                          "NotAssigned"};
  const auto i = static_cast<std::size_t>(c);
  return i < sizeof names / sizeof names[0] ? names[i] : "NotAssigned";
}

}  // namespace base
