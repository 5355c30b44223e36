#pragma once
// Table styles: the 45 strings that frame a table, made from one line style per part of the frame.
#include <functional>
#include <type_traits>
#include <utility>

#include "base/export.hpp"
#include "base/lazy.hpp"
#include "base/utf8.hpp"
#include "gridset/line_style.hpp"

namespace gridset {

/// A string of the frame, computed when first read and at most once; empty by default.
class StyleString {
 public:
  StyleString() : v_(base::Lazy<base::String>::ready(base::String())) {}
  template <class F>
  requires std::is_invocable_r_v<base::String, F&>
  explicit StyleString(F f) : v_(std::move(f)) {}
  /// An already computed string.
  static StyleString ready(base::String s) {
    StyleString x;
    x.v_ = base::Lazy<base::String>::ready(std::move(s));
    return x;
  }
  /// The string, computed on first demand.
  const base::String& force() const { return v_.force(); }

 private:
  base::Lazy<base::String> v_;
};

namespace detail {
template <class R, class C>
struct TableStyleFields {
  StyleString headerSepH, headerSepLC, headerSepRC;
  std::function<base::String(const C&, const C&)> headerSepC;
  StyleString headerTopH, headerTopL, headerTopR;
  std::function<base::String(const C&)> headerTopC;
  StyleString headerL, headerR;
  std::function<base::String(const C&)> headerC;
  StyleString rowHeaderSepV, rowHeaderSepTC, rowHeaderSepBC;
  std::function<base::String(const R&, const R&)> rowHeaderSepC;
  StyleString rowHeaderLeftV, rowHeaderLeftT, rowHeaderLeftB;
  std::function<base::String(const R&)> rowHeaderLeftC;
  StyleString rowHeaderT, rowHeaderB;
  std::function<base::String(const R&)> rowHeaderC;
  StyleString bothHeadersTL, bothHeadersTR, bothHeadersBL, bothHeadersBR, bothHeadersL, bothHeadersR, bothHeadersT,
      bothHeadersB;
  StyleString groupL, groupR;
  std::function<base::String(const C&)> groupC;
  std::function<base::String(const R&)> groupSepH;
  std::function<base::String(const R&, const C&)> groupSepC;
  std::function<base::String(const R&)> groupSepLC, groupSepRC;
  std::function<base::String(const C&)> groupTopC;
  StyleString groupTopL, groupTopR, groupTopH;
  std::function<base::String(const C&)> groupBottomC;
  StyleString groupBottomL, groupBottomR, groupBottomH;
};
}  // namespace detail
/// The strings of a table's frame over row separators of type R and column separators of type C.
/// Fields named …C, …H of a separator are functions of it; the rest are strings.
template <class R, class C>
struct FAMILY_EXPORT TableStyle : detail::TableStyleFields<R, C> {
  // Copying and destroying some forty strings and functions is compiled once for line-style
  // frames rather than in every program that passes a ready-made style by value.
  TableStyle() = default;
  TableStyle(const TableStyle& o);
  TableStyle(TableStyle&&) = default;
  TableStyle& operator=(const TableStyle&) = default;
  TableStyle& operator=(TableStyle&&) = default;
  ~TableStyle();
};
template <class R, class C>
TableStyle<R, C>::TableStyle(const TableStyle& o) : detail::TableStyleFields<R, C>(o) {}
template <class R, class C>
TableStyle<R, C>::~TableStyle() {}  // NOLINT: out of line, so not defaulted in the class
extern template TableStyle<LineStyle, LineStyle>::TableStyle(const TableStyle<LineStyle, LineStyle>&);
extern template TableStyle<LineStyle, LineStyle>::~TableStyle();

/// One line style per part of the frame.
struct TableStyleSpec {
  LineStyle headerSep, headerTop, headerLeft, headerRight, rowHeaderSep, rowHeaderLeft, rowHeaderTop, rowHeaderBottom,
      bothHeadersTop, bothHeadersBottom, bothHeadersLeft, bothHeadersRight, groupLeft, groupRight, groupTop,
      groupBottom;
};

using LineFn = std::function<base::String(LineStyle)>;
using JoinFn = std::function<base::String(LineStyle, LineStyle, LineStyle, LineStyle)>;

/// Every field from the line, vertical and junction strings of the spec's styles.
FAMILY_EXPORT TableStyle<LineStyle, LineStyle> tableStyleFromSpec(LineFn h, LineFn v, JoinFn j,
                                                                  const TableStyleSpec& spec);
/// With Unicode box drawing.
FAMILY_EXPORT TableStyle<LineStyle, LineStyle> unicodeTableStyleFromSpec(const TableStyleSpec& spec);
/// With ASCII.
FAMILY_EXPORT TableStyle<LineStyle, LineStyle> asciiTableStyleFromSpec(const TableStyleSpec& spec);
/// With ASCII and rounded junctions.
FAMILY_EXPORT TableStyle<LineStyle, LineStyle> roundedAsciiTableStyleFromSpec(const TableStyleSpec& spec);
/// Header lines of one style, body lines of another.
FAMILY_EXPORT TableStyleSpec simpleTableStyleSpec(LineStyle header, LineStyle body) noexcept;
/// The four lines that divide headers from the body set to `sep`.
FAMILY_EXPORT TableStyleSpec setTableStyleSpecSeparator(LineStyle sep, TableStyleSpec spec) noexcept;

/// A style over other separator types: A and B map row separators (row header column, body),
/// C and D column separators (column header row, body) to the old types.
template <class R2, class C2, class R, class C, class FA, class FB, class FC, class FD>
TableStyle<R2, C2> inheritStyleHeaderGroup(FA a, FB b, FC c, FD d, const TableStyle<R, C>& s) {
  TableStyle<R2, C2> t;
  t.headerSepH = s.headerSepH, t.headerSepLC = s.headerSepLC, t.headerSepRC = s.headerSepRC;
  t.headerSepC = [f = s.headerSepC, c, d](const C2& x, const C2& y) { return f(c(x), d(y)); };
  t.headerTopH = s.headerTopH, t.headerTopL = s.headerTopL, t.headerTopR = s.headerTopR;
  t.headerTopC = [f = s.headerTopC, c](const C2& x) { return f(c(x)); };
  t.headerL = s.headerL, t.headerR = s.headerR;
  t.headerC = [f = s.headerC, c](const C2& x) { return f(c(x)); };
  t.rowHeaderSepV = s.rowHeaderSepV, t.rowHeaderSepTC = s.rowHeaderSepTC, t.rowHeaderSepBC = s.rowHeaderSepBC;
  t.rowHeaderSepC = [f = s.rowHeaderSepC, a](const R2& x, const R2& y) { return f(a(x), a(y)); };
  t.rowHeaderLeftV = s.rowHeaderLeftV, t.rowHeaderLeftT = s.rowHeaderLeftT, t.rowHeaderLeftB = s.rowHeaderLeftB;
  t.rowHeaderLeftC = [f = s.rowHeaderLeftC, a](const R2& x) { return f(a(x)); };
  t.rowHeaderT = s.rowHeaderT, t.rowHeaderB = s.rowHeaderB;
  t.rowHeaderC = [f = s.rowHeaderC, a](const R2& x) { return f(a(x)); };
  t.bothHeadersTL = s.bothHeadersTL, t.bothHeadersTR = s.bothHeadersTR, t.bothHeadersBL = s.bothHeadersBL;
  t.bothHeadersBR = s.bothHeadersBR, t.bothHeadersL = s.bothHeadersL, t.bothHeadersR = s.bothHeadersR;
  t.bothHeadersT = s.bothHeadersT, t.bothHeadersB = s.bothHeadersB;
  t.groupL = s.groupL, t.groupR = s.groupR;
  t.groupC = [f = s.groupC, d](const C2& x) { return f(d(x)); };
  t.groupSepH = [f = s.groupSepH, b](const R2& x) { return f(b(x)); };
  t.groupSepC = [f = s.groupSepC, b, d](const R2& x, const C2& y) { return f(b(x), d(y)); };
  t.groupSepLC = [f = s.groupSepLC, b](const R2& x) { return f(b(x)); };
  t.groupSepRC = [f = s.groupSepRC, b](const R2& x) { return f(b(x)); };
  t.groupTopC = [f = s.groupTopC, d](const C2& x) { return f(d(x)); };
  t.groupTopL = s.groupTopL, t.groupTopR = s.groupTopR, t.groupTopH = s.groupTopH;
  t.groupBottomC = [f = s.groupBottomC, d](const C2& x) { return f(d(x)); };
  t.groupBottomL = s.groupBottomL, t.groupBottomR = s.groupBottomR, t.groupBottomH = s.groupBottomH;
  return t;
}
/// `inheritStyleHeaderGroup f f g g`.
template <class R2, class C2, class R, class C, class F, class G>
TableStyle<R2, C2> inheritStyle(F f, G g, const TableStyle<R, C>& s) {
  return inheritStyleHeaderGroup<R2, C2>(f, f, g, g, s);
}

namespace detail {
inline StyleString emptyString() { return StyleString::ready(base::String()); }
template <class... A>
auto emptyFn() {
  return [](const A&...) { return base::String(); };
}
}  // namespace detail

/// The style without its top border.
template <class R, class C>
TableStyle<R, C> withoutTopBorder(TableStyle<R, C> s) {
  for (StyleString* f :
       {&s.headerTopH, &s.headerTopL, &s.headerTopR, &s.rowHeaderSepTC, &s.rowHeaderLeftT, &s.rowHeaderT,
        &s.bothHeadersTL, &s.bothHeadersTR, &s.bothHeadersT, &s.groupTopL, &s.groupTopR, &s.groupTopH})
    *f = detail::emptyString();
  s.headerTopC = detail::emptyFn<C>();
  s.groupTopC = detail::emptyFn<C>();
  return s;
}
/// The style without its bottom border.
template <class R, class C>
TableStyle<R, C> withoutBottomBorder(TableStyle<R, C> s) {
  for (StyleString* f :
       {&s.rowHeaderSepBC, &s.rowHeaderLeftB, &s.rowHeaderB, &s.groupBottomL, &s.groupBottomR, &s.groupBottomH})
    *f = detail::emptyString();
  s.groupBottomC = detail::emptyFn<C>();
  return s;
}
/// The style without its left border.
template <class R, class C>
TableStyle<R, C> withoutLeftBorder(TableStyle<R, C> s) {
  for (StyleString* f :
       {&s.headerSepLC, &s.headerTopL, &s.headerL, &s.rowHeaderLeftV, &s.rowHeaderLeftT, &s.rowHeaderLeftB,
        &s.bothHeadersTL, &s.bothHeadersBL, &s.bothHeadersL, &s.groupL, &s.groupTopL, &s.groupBottomL})
    *f = detail::emptyString();
  s.rowHeaderLeftC = detail::emptyFn<R>();
  s.groupSepLC = detail::emptyFn<R>();
  return s;
}
/// The style without its right border.
template <class R, class C>
TableStyle<R, C> withoutRightBorder(TableStyle<R, C> s) {
  for (StyleString* f : {&s.headerSepRC, &s.headerTopR, &s.headerR, &s.groupR, &s.groupTopR, &s.groupBottomR})
    *f = detail::emptyString();
  s.groupSepRC = detail::emptyFn<R>();
  return s;
}
/// The style without any border.
template <class R, class C>
TableStyle<R, C> withoutBorders(TableStyle<R, C> s) {
  return withoutRightBorder(withoutLeftBorder(withoutBottomBorder(withoutTopBorder(std::move(s)))));
}
/// The style with rounded outer corners.
template <class R, class C>
TableStyle<R, C> withRoundCorners(TableStyle<R, C> s) {
  for (StyleString* f : {&s.headerTopL, &s.rowHeaderLeftT, &s.bothHeadersTL, &s.groupTopL})
    *f = StyleString::ready(U"\u256D");
  for (StyleString* f : {&s.headerTopR, &s.groupTopR}) *f = StyleString::ready(U"\u256E");
  for (StyleString* f : {&s.rowHeaderLeftB, &s.groupBottomL}) *f = StyleString::ready(U"\u2570");
  s.groupBottomR = StyleString::ready(U"\u256F");
  return s;
}

}  // namespace gridset

namespace gridset {

/// The ready-made styles, built on first use and shared.
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& asciiS();
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& asciiRoundS();
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& asciiDoubleS();
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& unicodeS();
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& unicodeRoundS();
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& unicodeBoldS();
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& unicodeBoldStripedS();
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& unicodeDoubleFrameS();
FAMILY_EXPORT const TableStyle<LineStyle, LineStyle>& unicodeBoldHeaderS();

}  // namespace gridset
