#pragma once
// Wide-character cells: strings and packed text measured in terminal columns, where an East
// Asian ideograph takes two columns and a combining mark none. A character cut through becomes
// spaces for the columns that remain of it.
#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/export.hpp"
#include "base/monoid.hpp"
#include "base/read.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "gridset/align_info.hpp"
#include "gridset/cell.hpp"
#include "gridset/grid.hpp"

namespace gridset {

/// A character string whose width is its terminal display width.
class WideString {
 public:
  WideString() = default;
  explicit WideString(base::String s) : s_(std::move(s)) {}
  /// From UTF-8, decoded as base::fromUtf8 does.
  explicit WideString(std::string_view utf8) : s_(base::fromUtf8(utf8)) {}
  /// From a string literal, characters as they are.
  WideString(const char32_t* literal) : s_(literal) {}  // NOLINT: implicit, as a literal
  /// The wrapped string.
  const base::String& value() const noexcept { return s_; }
  friend bool operator==(const WideString&, const WideString&) = default;
  friend auto operator<=>(const WideString&, const WideString&) = default;

 private:
  base::String s_;
};

/// Packed text whose width is its terminal display width.
class WideText {
 public:
  WideText() = default;
  explicit WideText(base::Text t) : t_(std::move(t)) {}
  /// From UTF-8, decoded as base::fromUtf8 does.
  explicit WideText(std::string_view utf8) : t_(base::Text::fromUtf8(utf8)) {}
  explicit WideText(const char* utf8) : WideText(std::string_view(utf8)) {}
  /// From a string literal, packed.
  WideText(const char32_t* literal) : t_(base::Text::pack(literal)) {}  // NOLINT: implicit, as a literal
  /// The wrapped text.
  const base::Text& value() const noexcept { return t_; }
  friend bool operator==(const WideText&, const WideText&) = default;
  friend auto operator<=>(const WideText&, const WideText&) = default;

 private:
  base::Text t_;
};

/// Removes n columns from the left of s. A character cut through leaves spaces for its columns
/// beyond n; with `dropZeroWidth`, zero-width characters at the new left end go as well.
FAMILY_EXPORT base::String dropWide(bool dropZeroWidth, std::int64_t n, std::u32string_view s);
/// Removes n columns from the left of t, with the zero-width characters then at its left end.
FAMILY_EXPORT base::Text dropLeftWideT(std::int64_t n, const base::Text& t);
/// Removes n columns from the right of t; zero-width characters at the new right end stay.
FAMILY_EXPORT base::Text dropRightWideT(std::int64_t n, const base::Text& t);

namespace detail {
/// Display widths: of a whole string (clusters measured together), of one character alone.
FAMILY_EXPORT std::int64_t displayWidth(std::u32string_view s) noexcept;
FAMILY_EXPORT std::int64_t displayWidth(const base::Text& t) noexcept;
FAMILY_EXPORT std::int64_t charDisplayWidth(char32_t c) noexcept;
/// `dropWide` from the right (zero-width characters at the new right end stay).
FAMILY_EXPORT base::String dropRightWide(std::int64_t n, std::u32string_view s);
FAMILY_EXPORT AlignInfo measureWide(const std::function<bool(char32_t)>& p, std::u32string_view s);
FAMILY_EXPORT AlignInfo measureWide(const std::function<bool(char32_t)>& p, const base::Text& t);
}  // namespace detail

/// Measured, aligned and cut in display columns.
template <>
struct CellOps<WideString> : CellDefaults<WideString> {
  static std::int64_t visibleLength(const WideString& w) { return detail::displayWidth(w.value()); }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const WideString& w) {
    return detail::measureWide(p, w.value());
  }
  template <class B>
  static B buildCell(const WideString& w) {
    return stringB<B>(w.value());
  }
  template <class B>
  static B buildCellView(const CellView<WideString>& v) {
    detail::Sink<B> sink;
    writeAdjusted(sink, v.baseCell, v.leftAdjustment, v.rightAdjustment);
    return sink.finish();
  }
  /// Spaces for positive adjustments; negative ones cut the right side first, then the left.
  template <class S>
  static void writeAdjusted(S& sink, const WideString& w, std::int64_t l, std::int64_t r) {
    sink.spaces(l);
    if (l >= 0 && r >= 0)
      sink.string(w.value());
    else if (r >= 0)
      sink.string(dropWide(true, detail::wneg(l), w.value()));
    else if (l >= 0)
      sink.string(detail::dropRightWide(detail::wneg(r), w.value()));
    else
      sink.string(dropWide(true, detail::wneg(l), detail::dropRightWide(detail::wneg(r), w.value())));
    sink.spaces(r);
  }
};

/// Measured, aligned and cut in display columns.
template <>
struct CellOps<WideText> : CellDefaults<WideText> {
  static std::int64_t visibleLength(const WideText& w) { return detail::displayWidth(w.value()); }
  static AlignInfo measureAlignment(const std::function<bool(char32_t)>& p, const WideText& w) {
    return detail::measureWide(p, w.value());
  }
  template <class B>
  static B buildCell(const WideText& w) {
    return textB<B>(w.value());
  }
  template <class B>
  static B buildCellView(const CellView<WideText>& v) {
    detail::Sink<B> sink;
    writeAdjusted(sink, v.baseCell, v.leftAdjustment, v.rightAdjustment);
    return sink.finish();
  }
  /// Spaces for positive adjustments; negative ones cut the right side first, then the left.
  template <class S>
  static void writeAdjusted(S& sink, const WideText& w, std::int64_t l, std::int64_t r) {
    sink.spaces(l);
    if (l >= 0 && r >= 0)
      sink.text(w.value());
    else if (r >= 0)
      sink.text(dropLeftWideT(detail::wneg(l), w.value()));
    else if (l >= 0)
      sink.text(dropRightWideT(detail::wneg(r), w.value()));
    else
      sink.text(dropLeftWideT(detail::wneg(l), dropRightWideT(detail::wneg(r), w.value())));
    sink.spaces(r);
  }
};

}  // namespace gridset

/// Concatenation; the empty string is the unit.
template <>
struct base::Semigroup<gridset::WideString> : base::SemigroupDefaults<gridset::WideString> {
  static gridset::WideString sappend(const gridset::WideString& x, const gridset::WideString& y) {
    return gridset::WideString(x.value() + y.value());
  }
};
template <>
struct base::Monoid<gridset::WideString> : base::MonoidDefaults<gridset::WideString> {
  static gridset::WideString mempty() { return {}; }
};
template <>
struct base::Semigroup<gridset::WideText> : base::SemigroupDefaults<gridset::WideText> {
  static gridset::WideText sappend(const gridset::WideText& x, const gridset::WideText& y) {
    return gridset::WideText(x.value() + y.value());
  }
};
template <>
struct base::Monoid<gridset::WideText> : base::MonoidDefaults<gridset::WideText> {
  static gridset::WideText mempty() { return {}; }
};

/// `WideString "ab"`, in parentheses as an argument.
template <>
struct base::Show<gridset::WideString> {
  static void showsPrec(int d, const gridset::WideString& w, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      out.append("WideString ");
      base::showStringLiteral(w.value(), out);
    });
  }
};
/// `WideText "ab"`, in parentheses as an argument.
template <>
struct base::Show<gridset::WideText> {
  static void showsPrec(int d, const gridset::WideText& w, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      out.append("WideText ");
      base::Show<base::Text>::showsPrec(11, w.value(), out);
    });
  }
};
template <>
struct base::Read<gridset::WideString> {
  static std::optional<gridset::WideString> readPrec(base::ReadInput& in, int d) {
    auto r = base::readCon<base::String>(in, d, "WideString");
    if (!r) return std::nullopt;
    return gridset::WideString(std::move(std::get<0>(*r)));
  }
};
template <>
struct base::Read<gridset::WideText> {
  static std::optional<gridset::WideText> readPrec(base::ReadInput& in, int d) {
    auto r = base::readCon<base::String>(in, d, "WideText");
    if (!r) return std::nullopt;
    return gridset::WideText(base::Text::pack(std::get<0>(*r)));
  }
};

namespace gridset {
// Grids of wide cells are compiled into the library once, as the other common cells are.
#define GRIDSET_DETAIL_WIDE_GRIDS(PREFIX)               \
  GRIDSET_DETAIL_GRID(PREFIX, base::String, WideString) \
  GRIDSET_DETAIL_GRID(PREFIX, std::string, WideString)
GRIDSET_DETAIL_WIDE_GRIDS(extern)
}  // namespace gridset
