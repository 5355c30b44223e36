/*
 * Supplies the default page width and layout options, orders page widths, and builds runs of
 * spaces. The comparisons rank the variant's alternative first, then the width, then the ribbon
 * fraction, and two values that share an alternative other than AvailablePerLine count as equal.
 */
#include "lineform/internal.hpp"

namespace lineform {

const PageWidth& defaultPageWidth() {
  static const PageWidth w = AvailablePerLine{80, 1.0};
  return w;
}

const LayoutOptions& defaultLayoutOptions() {
  static const LayoutOptions o{defaultPageWidth()};
  return o;
}

base::Ordering compare(const PageWidth& a, const PageWidth& b) {
  if (a.index() != b.index()) return a.index() < b.index() ? base::Ordering::LT : base::Ordering::GT;
  const auto* x = std::get_if<AvailablePerLine>(&a);
  if (!x) return base::Ordering::EQ;
  // The indexes match and a holds AvailablePerLine, so b does too and y is not null.
  const auto* y = std::get_if<AvailablePerLine>(&b);
  if (x->width != y->width) return x->width < y->width ? base::Ordering::LT : base::Ordering::GT;
  // Less when smaller, equal when equal, greater otherwise: NaN compares greater.
  if (x->ribbonFraction < y->ribbonFraction) return base::Ordering::LT;
  if (x->ribbonFraction == y->ribbonFraction) return base::Ordering::EQ;
  return base::Ordering::GT;
}

bool operator<(const AvailablePerLine& a, const AvailablePerLine& b) {
  if (a.width != b.width) return a.width < b.width;
  return a.ribbonFraction < b.ribbonFraction;
}
bool operator<=(const AvailablePerLine& a, const AvailablePerLine& b) {
  if (a.width != b.width) return a.width < b.width;
  // With equal widths, a NaN fraction makes both < and <= false, while compare answers GT.
  return a.ribbonFraction <= b.ribbonFraction;
}

bool lessThan(const PageWidth& a, const PageWidth& b) {
  if (a.index() != b.index()) return a.index() < b.index();
  const auto* x = std::get_if<AvailablePerLine>(&a);
  return x && *x < std::get<AvailablePerLine>(b);
}
bool lessEqual(const PageWidth& a, const PageWidth& b) {
  if (a.index() != b.index()) return a.index() < b.index();
  const auto* x = std::get_if<AvailablePerLine>(&a);
  return !x || *x <= std::get<AvailablePerLine>(b);
}

base::Text textSpaces(std::int64_t n) {
  // Tested before the cast, which would turn a negative n into a huge size.
  if (n <= 0) return base::Text();
  return base::Text::replicate(static_cast<std::size_t>(n), base::Text(" "));
}

}  // namespace lineform
