#pragma once
// The page width a layout fills, and the options that carry it.
#include <cstdint>
#include <string>
#include <variant>

#include "base/export.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"
#include "lineform/detail/core.hpp"

namespace lineform {

/// The options of a layout; the page width is their only part.
struct LayoutOptions {
  PageWidth layoutPageWidth;
  friend bool operator==(const LayoutOptions&, const LayoutOptions&) = default;
};

/// `AvailablePerLine` 80 1.0.
FAMILY_EXPORT const PageWidth& defaultPageWidth();
/// Options whose page width is defaultPageWidth().
FAMILY_EXPORT const LayoutOptions& defaultLayoutOptions();

/// Derived ordering: constructor first; widths, then fractions (a NaN fraction compares greater).
FAMILY_EXPORT base::Ordering compare(const PageWidth& a, const PageWidth& b);
inline base::Ordering compare(const LayoutOptions& a, const LayoutOptions& b) {
  return compare(a.layoutPageWidth, b.layoutPageWidth);
}
// The relational operators use the floating-point comparisons of the fractions directly.
FAMILY_EXPORT bool operator<(const AvailablePerLine& a, const AvailablePerLine& b);
FAMILY_EXPORT bool operator<=(const AvailablePerLine& a, const AvailablePerLine& b);
inline bool operator>(const AvailablePerLine& a, const AvailablePerLine& b) { return b < a; }
inline bool operator>=(const AvailablePerLine& a, const AvailablePerLine& b) { return b <= a; }
FAMILY_EXPORT bool lessThan(const PageWidth& a, const PageWidth& b);
FAMILY_EXPORT bool lessEqual(const PageWidth& a, const PageWidth& b);
inline bool operator<(const LayoutOptions& a, const LayoutOptions& b) {
  return lessThan(a.layoutPageWidth, b.layoutPageWidth);
}
inline bool operator<=(const LayoutOptions& a, const LayoutOptions& b) {
  return lessEqual(a.layoutPageWidth, b.layoutPageWidth);
}
inline bool operator>(const LayoutOptions& a, const LayoutOptions& b) { return b < a; }
inline bool operator>=(const LayoutOptions& a, const LayoutOptions& b) { return b <= a; }

/// The columns still available on the current line (may be negative).
inline std::int64_t remainingWidth(std::int64_t width, double ribbonFraction, std::int64_t lineIndent,
                                   std::int64_t currentColumn) {
  return detail::remainingWidth(width, ribbonFraction, lineIndent, currentColumn);
}

}  // namespace lineform

// ---- shown forms -----------------------------------------------------------------------------

template <>
struct base::Show<lineform::AvailablePerLine> {
  static void showsPrec(int d, const lineform::AvailablePerLine& w, std::string& out) {
    base::showCon(out, d, "AvailablePerLine", w.width, w.ribbonFraction);
  }
};
template <>
struct base::Show<lineform::Unbounded> {
  static void showsPrec(int, const lineform::Unbounded&, std::string& out) { out.append("Unbounded"); }
};
template <>
struct base::Show<lineform::PageWidth> {
  static void showsPrec(int d, const lineform::PageWidth& w, std::string& out) {
    std::visit([&](const auto& x) { base::Show<std::remove_cvref_t<decltype(x)>>::showsPrec(d, x, out); }, w);
  }
};
template <>
struct base::Show<lineform::LayoutOptions> {
  static void showsPrec(int d, const lineform::LayoutOptions& o, std::string& out) {
    base::showRecord(out, d, "LayoutOptions", {base::field("layoutPageWidth", o.layoutPageWidth)});
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace lineform {
using base::operator<<;
}
