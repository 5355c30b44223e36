#pragma once
// PrintfArg: how a value is formatted as one argument of a printf-style format.
//
//   template <> struct base::PrintfArg<MyT> : base::PrintfArgDefaults<MyT> {
//     static void formatArg(const MyT& x, const FieldFormat& f, std::u32string& out);  // appends
//     // optional: static FormatParse parseFormat(const MyT& x, std::u32string_view format);
//   };
//
// A directive such as "%-8.3s" has already been read into a FieldFormat (flags, width,
// precision) when `formatArg` runs; `parseFormat` reads what follows those flags: the
// conversion character and any modifiers. The default takes the first character as the
// conversion character, with no modifiers.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include "base/export.hpp"

namespace base {

/// How a field is padded: on the right (`LeftAdjust`) or with zeros (`ZeroPad`).
enum class FormatAdjustment { LeftAdjust, ZeroPad };
/// How a non-negative number shows its sign: `+` (`SignPlus`) or a space (`SignSpace`).
enum class FormatSign { SignPlus, SignSpace };

/// One directive's settings.
struct FieldFormat {
  std::optional<int> fmtWidth;
  std::optional<int> fmtPrecision;
  std::optional<FormatAdjustment> fmtAdjust;
  std::optional<FormatSign> fmtSign;
  bool fmtAlternate = false;
  std::u32string fmtModifiers;
  char32_t fmtChar = U'v';
};

/// What `parseFormat` read: the modifiers, the conversion character and the rest of the format.
struct FormatParse {
  std::u32string fpModifiers;
  char32_t fpChar;
  std::u32string fpRest;
};

/// The formatting table of T, specialised per type.
template <class T, class Enable = void>
struct PrintfArg;

/// Raises "printf: formatting string ended prematurely".
[[noreturn]] FAMILY_EXPORT void errorShortFormat();
/// Raises "printf: bad formatting char " followed by c shown as a character literal.
[[noreturn]] FAMILY_EXPORT void errorBadFormat(char32_t c);

/// The standard reading: the first character is the conversion character, no modifiers; an
/// empty format raises the short-format error.
FAMILY_EXPORT FormatParse standardParseFormat(std::u32string_view format);

/// f with the generic conversion `v` replaced by c.
inline FieldFormat vFmt(char32_t c, FieldFormat f) {
  if (f.fmtChar == U'v') f.fmtChar = c;
  return f;
}

/// Formats a character string as printf does: `s` (or `v`) only, cut to the precision, then
/// padded to the width (spaces on the left; on the right when left-adjusted; zeros with `ZeroPad`).
FAMILY_EXPORT void formatString(std::u32string_view s, const FieldFormat& f, std::u32string& out);

/// The default slot: `parseFormat` is the standard reading.
template <class T>
struct PrintfArgDefaults {
  static FormatParse parseFormat(const T&, std::u32string_view format) { return standardParseFormat(format); }
};

/// T has a PrintfArg instance.
template <class T>
concept IsPrintfArg = requires(const T& x, const FieldFormat& f, std::u32string& out, std::u32string_view s) {
  PrintfArg<T>::formatArg(x, f, out);
  { PrintfArg<T>::parseFormat(x, s) } -> std::same_as<FormatParse>;
};

/// x formatted under f.
template <IsPrintfArg T>
std::u32string formatArg(const T& x, const FieldFormat& f) {
  std::u32string out;
  PrintfArg<T>::formatArg(x, f, out);
  return out;
}
/// T's reading of the format text after a directive's flags.
template <IsPrintfArg T>
FormatParse parseFormat(const T& x, std::u32string_view format) {
  return PrintfArg<T>::parseFormat(x, format);
}

/// Character strings.
template <>
struct PrintfArg<std::u32string> : PrintfArgDefaults<std::u32string> {
  static void formatArg(const std::u32string& s, const FieldFormat& f, std::u32string& out) { formatString(s, f, out); }
};

}  // namespace base
