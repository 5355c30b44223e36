#include "base/unicode.hpp"

#include <algorithm>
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

namespace {
bool regionalIndicator(char32_t c) noexcept { return c >= 0x1F1E6 && c <= 0x1F1FF; }
}  // namespace

DisplayWidthState displayWidthStepSlow(bool first, std::int64_t a, std::int64_t b, std::int64_t c,
                                       char32_t ch) noexcept {
  // Beyond the code space stands for what packed text stores there.
  if (ch > 0x10FFFFu) ch = 0xFFFD;
  const auto prev = static_cast<utf8proc_int32_t>(static_cast<std::uint32_t>(b) & 0x1FFFFFu);
  auto state = static_cast<utf8proc_int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(b) >> 32));
  const auto code = static_cast<utf8proc_int32_t>(ch);
  const std::int64_t w = utf8proc_charwidth(code);
  const bool joins = !utf8proc_grapheme_break_stateful(prev, code, &state);
  if (first || !joins) {
    // A forced start keeps no memory of the cluster the break rules saw; after a break a cleared
    // state is always sound.
    if (first && joins) state = 0;
    a = static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(c));
    c = w;
  } else {
    c = std::max(c, w);
    // Emoji presentation (a pictograph with U+FE0F) and flags (two regional indicators) are wide.
    if (ch == 0xFE0F && utf8proc_get_property(prev)->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC)
      c = std::max<std::int64_t>(c, 2);
    if (regionalIndicator(ch) && regionalIndicator(static_cast<char32_t>(prev))) c = std::max<std::int64_t>(c, 2);
  }
  const std::uint64_t packed =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(state)) << 32) | static_cast<std::uint32_t>(ch);
  return {a, static_cast<std::int64_t>(packed), c};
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
