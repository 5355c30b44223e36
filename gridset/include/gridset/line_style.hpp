#pragma once
// Kinds of line and how they are drawn: horizontal and vertical stretches and the junctions
// where up to four lines meet (left, right, up, down), in ASCII, rounded ASCII and Unicode.
#include <cstdint>

#include "base/export.hpp"
#include "base/utf8.hpp"
#include "presetval/default.hpp"

namespace gridset {

/// The kinds of line a table can draw. Visible, as the library's instances over it are: clang
/// gives a member of a class template no more visibility than its arguments have.
enum FAMILY_EXPORT LineStyle : std::uint8_t {
  NoLine,
  SingleLine,
  HeavyLine,
  DoubleLine,
  DashLine,
  HeavyDashLine,
  Dash4Line,
  HeavyDash4Line,
  Dash2Line,
  HeavyDash2Line,
};

/// The weight of one arm of a Unicode junction.
enum UnicodeJoin : std::uint8_t { NoJoin, Light, Heavy, Double };

/// The heavy, light, dashed and solid counterparts of a style.
FAMILY_EXPORT LineStyle makeLineBold(LineStyle s) noexcept;
FAMILY_EXPORT LineStyle makeLineLight(LineStyle s) noexcept;
FAMILY_EXPORT LineStyle makeLineDashed(LineStyle s) noexcept;
FAMILY_EXPORT LineStyle makeLineSolid(LineStyle s) noexcept;
/// The weight of a style as a junction arm.
FAMILY_EXPORT UnicodeJoin joinType(LineStyle s) noexcept;

/// One cell of a horizontal line, one row of a vertical line.
FAMILY_EXPORT base::String asciiHorizontal(LineStyle s);
FAMILY_EXPORT base::String asciiVertical(LineStyle s);
FAMILY_EXPORT base::String unicodeHorizontal(LineStyle s);
FAMILY_EXPORT base::String unicodeVertical(LineStyle s);

/// Junctions of (left, right, up, down).
FAMILY_EXPORT base::String asciiJoinString4(LineStyle l, LineStyle r, LineStyle u, LineStyle d);
FAMILY_EXPORT base::String roundedAsciiJoinString4(LineStyle l, LineStyle r, LineStyle u, LineStyle d);
FAMILY_EXPORT base::String unicodeJoinString4(LineStyle l, LineStyle r, LineStyle u, LineStyle d);
/// A horizontal line crossing a vertical one.
FAMILY_EXPORT base::String asciiJoinString(LineStyle h, LineStyle v);
FAMILY_EXPORT base::String roundedAsciiJoinString(LineStyle h, LineStyle v);
FAMILY_EXPORT base::String unicodeJoinString(LineStyle h, LineStyle v);
/// The box-drawing character whose arms have these weights (left, right, up, down).
FAMILY_EXPORT char32_t uJoins(UnicodeJoin l, UnicodeJoin r, UnicodeJoin u, UnicodeJoin d) noexcept;

}  // namespace gridset

template <>
struct presetval::Default<gridset::LineStyle> {
  static gridset::LineStyle def() { return gridset::SingleLine; }
};
