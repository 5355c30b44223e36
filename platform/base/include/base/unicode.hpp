#pragma once
// Unicode character classification and simple (one-to-one) case mapping, over utf8proc's tables.
//
// The predicates follow the classic character module: each is defined by the general category,
// except isSpace (the classic set: ' ', '\t' '\n' '\r' '\f' '\v', U+00A0, and category Space) and
// the digit tests (ASCII only). ASCII characters are answered inline, without a table look-up.
// A value above U+10FFFF is NotAssigned; a surrogate code point is Surrogate.
#include <cstdint>
#include "base/export.hpp"

namespace base {

/// The Unicode general categories, in the standard order (Lu, Ll, Lt, Lm, Lo, Mn, Mc, Me, Nd, Nl,
/// No, Pc, Pd, Ps, Pe, Pi, Pf, Po, Sm, Sc, Sk, So, Zs, Zl, Zp, Cc, Cf, Cs, Co, Cn).
enum class GeneralCategory : std::uint8_t {
  UppercaseLetter,
  LowercaseLetter,
  TitlecaseLetter,
  ModifierLetter,
  OtherLetter,
  NonSpacingMark,
  SpacingCombiningMark,
  EnclosingMark,
  DecimalNumber,
  LetterNumber,
  OtherNumber,
  ConnectorPunctuation,
  DashPunctuation,
  OpenPunctuation,
  ClosePunctuation,
  InitialQuote,
  FinalQuote,
  OtherPunctuation,
  MathSymbol,
  CurrencySymbol,
  ModifierSymbol,
  OtherSymbol,
  Space,
  LineSeparator,
  ParagraphSeparator,
  Control,
  Format,
  Surrogate,
  PrivateUse,
  NotAssigned,
};

/// The constructor's name ("UppercaseLetter", ...).
FAMILY_EXPORT const char* generalCategoryName(GeneralCategory c) noexcept;

namespace detail {
/// The compiled side: table look-ups for any code point.
FAMILY_EXPORT GeneralCategory generalCategorySlow(char32_t c) noexcept;
FAMILY_EXPORT char32_t toUpperSlow(char32_t c) noexcept;
FAMILY_EXPORT char32_t toLowerSlow(char32_t c) noexcept;
FAMILY_EXPORT char32_t toTitleSlow(char32_t c) noexcept;

/// Categories of the 128 ASCII characters.
inline constexpr GeneralCategory asciiCategory(char32_t c) noexcept {
  using G = GeneralCategory;
  if (c < 0x20 || c == 0x7F) return G::Control;
  if (c == ' ') return G::Space;
  if (c >= '0' && c <= '9') return G::DecimalNumber;
  if (c >= 'A' && c <= 'Z') return G::UppercaseLetter;
  if (c >= 'a' && c <= 'z') return G::LowercaseLetter;
  switch (c) {
    case '$':
      return G::CurrencySymbol;
    case '+':
    case '<':
    case '=':
    case '>':
    case '|':
    case '~':
      return G::MathSymbol;
    case '^':
    case '`':
      return G::ModifierSymbol;
    case '-':
      return G::DashPunctuation;
    case '(':
    case '[':
    case '{':
      return G::OpenPunctuation;
    case ')':
    case ']':
    case '}':
      return G::ClosePunctuation;
    case '_':
      return G::ConnectorPunctuation;
    default:
      return G::OtherPunctuation;  // ! " # % & ' * , . / : ; ? @ backslash
  }
}
inline constexpr bool inRange(GeneralCategory c, GeneralCategory lo, GeneralCategory hi) noexcept {
  return static_cast<std::uint8_t>(c) >= static_cast<std::uint8_t>(lo) &&
         static_cast<std::uint8_t>(c) <= static_cast<std::uint8_t>(hi);
}
}  // namespace detail

/// The Unicode general category of c; ASCII from a table, the rest from utf8proc.
inline GeneralCategory generalCategory(char32_t c) noexcept {
  if (c < 0x80) return detail::asciiCategory(c);
  return detail::generalCategorySlow(c);
}

/// Classification of single code points by their value (no tables needed).
constexpr bool isAscii(char32_t c) noexcept { return c < 0x80; }
constexpr bool isLatin1(char32_t c) noexcept { return c <= 0xFF; }
constexpr bool isAsciiUpper(char32_t c) noexcept { return c >= 'A' && c <= 'Z'; }
constexpr bool isAsciiLower(char32_t c) noexcept { return c >= 'a' && c <= 'z'; }
constexpr bool isDigit(char32_t c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isOctDigit(char32_t c) noexcept { return c >= '0' && c <= '7'; }
constexpr bool isHexDigit(char32_t c) noexcept {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// ' ', '\t', '\n', '\r', '\f', '\v', U+00A0, and any other character of category Space.
inline bool isSpace(char32_t c) noexcept {
  if (c <= 0xFF) return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0;
  return generalCategory(c) == GeneralCategory::Space;
}
/// UppercaseLetter or TitlecaseLetter.
inline bool isUpper(char32_t c) noexcept {
  if (c < 0x80) return isAsciiUpper(c);
  const auto g = generalCategory(c);
  return g == GeneralCategory::UppercaseLetter || g == GeneralCategory::TitlecaseLetter;
}
/// LowercaseLetter.
inline bool isLower(char32_t c) noexcept {
  if (c < 0x80) return isAsciiLower(c);
  return generalCategory(c) == GeneralCategory::LowercaseLetter;
}
/// Any letter category (Lu, Ll, Lt, Lm, Lo).
inline bool isAlpha(char32_t c) noexcept {
  if (c < 0x80) return isAsciiUpper(c) || isAsciiLower(c);
  return detail::inRange(generalCategory(c), GeneralCategory::UppercaseLetter, GeneralCategory::OtherLetter);
}
inline bool isLetter(char32_t c) noexcept { return isAlpha(c); }
/// Any number category (Nd, Nl, No).
inline bool isNumber(char32_t c) noexcept {
  if (c < 0x80) return isDigit(c);
  return detail::inRange(generalCategory(c), GeneralCategory::DecimalNumber, GeneralCategory::OtherNumber);
}
/// A letter or a number.
inline bool isAlphaNum(char32_t c) noexcept {
  if (c < 0x80) return isAsciiUpper(c) || isAsciiLower(c) || isDigit(c);
  const auto g = generalCategory(c);
  return detail::inRange(g, GeneralCategory::UppercaseLetter, GeneralCategory::OtherLetter) ||
         detail::inRange(g, GeneralCategory::DecimalNumber, GeneralCategory::OtherNumber);
}
/// Category Control.
inline bool isControl(char32_t c) noexcept {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  return generalCategory(c) == GeneralCategory::Control;
}
/// Not a separator other than Space, not Control, Format, Surrogate, PrivateUse or NotAssigned.
inline bool isPrint(char32_t c) noexcept {
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  const auto g = generalCategory(c);
  return !detail::inRange(g, GeneralCategory::LineSeparator, GeneralCategory::NotAssigned);
}
/// Pc, Pd, Ps, Pe, Pi, Pf, Po.
inline bool isPunctuation(char32_t c) noexcept {
  return detail::inRange(generalCategory(c), GeneralCategory::ConnectorPunctuation, GeneralCategory::OtherPunctuation);
}
/// Sm, Sc, Sk, So.
inline bool isSymbol(char32_t c) noexcept {
  return detail::inRange(generalCategory(c), GeneralCategory::MathSymbol, GeneralCategory::OtherSymbol);
}
/// Mn, Mc, Me.
inline bool isMark(char32_t c) noexcept {
  if (c < 0x80) return false;
  return detail::inRange(generalCategory(c), GeneralCategory::NonSpacingMark, GeneralCategory::EnclosingMark);
}
/// Zs, Zl, Zp.
inline bool isSeparator(char32_t c) noexcept {
  if (c < 0x80) return c == ' ';
  return detail::inRange(generalCategory(c), GeneralCategory::Space, GeneralCategory::ParagraphSeparator);
}

/// Simple case mappings (one code point to one); a character without a mapping maps to itself.
inline char32_t toUpper(char32_t c) noexcept {
  if (c < 0x80) return isAsciiLower(c) ? c - 32 : c;
  return detail::toUpperSlow(c);
}
inline char32_t toLower(char32_t c) noexcept {
  if (c < 0x80) return isAsciiUpper(c) ? c + 32 : c;
  return detail::toLowerSlow(c);
}
inline char32_t toTitle(char32_t c) noexcept {
  if (c < 0x80) return isAsciiLower(c) ? c - 32 : c;
  return detail::toTitleSlow(c);
}

/// The state a display-width measure carries between two characters: `a` the columns of the
/// closed grapheme clusters, `b` the previous character with the cluster-break state (a fresh
/// measure starts at 32, a space with no state), `c` the columns of the open cluster. The width
/// measured so far is a + c.
struct DisplayWidthState {
  std::int64_t a = 0;
  std::int64_t b = 32;
  std::int64_t c = 0;
  friend bool operator==(const DisplayWidthState&, const DisplayWidthState&) = default;
};

namespace detail {
FAMILY_EXPORT DisplayWidthState displayWidthStepSlow(bool first, std::int64_t a, std::int64_t b, std::int64_t c,
                                                     char32_t ch) noexcept;
/// The columns of a character that never joins a neighbour of its kind into one cluster
/// (printable ASCII, the CJK unified ideographs), or 0 for any other.
inline constexpr std::int64_t standaloneWidth(char32_t c) noexcept {
  if (c >= 0x20 && c < 0x7F) return 1;
  if (c >= 0x4E00 && c <= 0x9FFF) return 2;
  return 0;
}
}  // namespace detail

/// One character of a terminal display-width measure, independent of the locale. A cluster of
/// characters (a base and its combining marks, an emoji sequence, a flag) is as wide as its
/// widest character; an emoji presentation sequence and a flag take two columns. `first` starts a
/// cluster whatever came before.
inline DisplayWidthState displayWidthStep(bool first, std::int64_t a, std::int64_t b, std::int64_t c,
                                          char32_t ch) noexcept {
  // Between two such characters there is always a cluster break and no state to keep.
  const std::int64_t w = detail::standaloneWidth(ch);
  if (w != 0 && detail::standaloneWidth(static_cast<std::uint32_t>(b)) != 0)
    return {static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(c)),
            static_cast<std::int64_t>(ch), w};
  return detail::displayWidthStepSlow(first, a, b, c, ch);
}

/// The value of a hexadecimal digit ('0'..'9', 'a'..'f', 'A'..'F'), or -1.
constexpr int digitToInt(char32_t c) noexcept {
  if (isDigit(c)) return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace base
