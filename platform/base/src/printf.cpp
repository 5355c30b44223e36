/*
 * Reports format errors, parses a directive by default rules and lays out string arguments.
 * formatString checks the directive's character before anything else, then cuts the string to the
 * precision and only afterwards pads it to the width.
 */
#include "base/printf.hpp"

#include <algorithm>

#include "base/exception.hpp"
#include "base/show.hpp"

namespace base {

void errorShortFormat() { error("printf: formatting string ended prematurely"); }

void errorBadFormat(char32_t c) {
  std::string message = "printf: bad formatting char ";
  Show<char32_t>::showsPrec(0, c, message);
  error(std::move(message));
}

FormatParse standardParseFormat(std::u32string_view format) {
  if (format.empty()) errorShortFormat();
  // For "s left" the result holds 's' and " left"; the rest is handed back unread.
  return FormatParse{{}, format.front(), std::u32string(format.substr(1))};
}

void formatString(std::u32string_view s, const FieldFormat& f, std::u32string& out) {
  const char32_t c = vFmt(U's', f).fmtChar;
  if (c != U's') errorBadFormat(c);
  // A negative precision cuts nothing, as printf treats it as absent.
  if (f.fmtPrecision && *f.fmtPrecision >= 0)
    s = s.substr(0, std::min<std::size_t>(s.size(), static_cast<std::size_t>(*f.fmtPrecision)));
  const std::size_t width = f.fmtWidth && *f.fmtWidth > 0 ? static_cast<std::size_t>(*f.fmtWidth) : 0;
  // Compared before subtracting because both are unsigned: width 5 with "abc" pads 2, and width 2
  // pads 0 instead of wrapping round.
  const std::size_t pad = width > s.size() ? width - s.size() : 0;
  if (f.fmtAdjust == FormatAdjustment::LeftAdjust) {
    out.append(s);
    out.append(pad, U' ');
  } else {
    out.append(pad, f.fmtAdjust == FormatAdjustment::ZeroPad ? U'0' : U' ');
    out.append(s);
  }
}

}  // namespace base
