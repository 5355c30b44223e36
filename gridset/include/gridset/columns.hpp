#pragma once
// Column layouts: how wide a column is, where its content sits, whether its cells line
// up at a character, and how cuts are marked.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/export.hpp"
#include "base/show.hpp"
#include "base/utf8.hpp"
#include "presetval/default.hpp"

namespace gridset {

// ---------------------------------------------------------------------------------------------
// LenSpec

/// The column is as wide as its content.
struct Expand {};
/// The column is exactly `n` wide.
struct Fixed {
  std::int64_t n;
};
/// As wide as the content, at most `n`.
struct ExpandUntil {
  std::int64_t n;
};
/// At least `n` wide, wider where the content needs it.
struct FixedUntil {
  std::int64_t n;
};
/// As wide as the content, between `lower` and `upper`.
struct ExpandBetween {
  std::int64_t lower;
  std::int64_t upper;
};
/// How the width of a column follows from its content.
using LenSpec = std::variant<Expand, Fixed, ExpandUntil, FixedUntil, ExpandBetween>;

/// `Expand`.
inline LenSpec expand() { return Expand{}; }
/// `Fixed n`, stored unchanged.
inline LenSpec fixed(std::int64_t n) { return Fixed{n}; }
/// `ExpandUntil n`, stored unchanged.
inline LenSpec expandUntil(std::int64_t n) { return ExpandUntil{n}; }
/// `FixedUntil n`, stored unchanged.
inline LenSpec fixedUntil(std::int64_t n) { return FixedUntil{n}; }
/// `ExpandBetween lower upper`, neither tested nor reordered.
inline LenSpec expandBetween(std::int64_t lower, std::int64_t upper) { return ExpandBetween{lower, upper}; }

// ---------------------------------------------------------------------------------------------
// Position

/// The horizontal orientation marker.
struct H {};
/// The vertical orientation marker.
struct V {};

/// The three cases a position holds, whatever its orientation.
enum class PosCase : std::uint8_t { Start, Center, End };

/// Where content sits in its room, tagged with its orientation so the two never mix.
template <class O>
struct Position {
  PosCase value = PosCase::Start;
  friend bool operator==(Position, Position) = default;
};

/// A position usable in either orientation (`center`, `beginning`, and the bare cases).
struct AnyPosition {
  PosCase value;
  template <class O>
  constexpr operator Position<O>() const noexcept {  // NOLINT: implicit by design
    return Position<O>{value};
  }
};

/// The cases, convertible to either orientation.
inline constexpr AnyPosition Start{PosCase::Start};
inline constexpr AnyPosition Center{PosCase::Center};
inline constexpr AnyPosition End{PosCase::End};
/// `Center`, in either orientation.
inline constexpr AnyPosition center{PosCase::Center};
/// `Start`, in either orientation.
inline constexpr AnyPosition beginning{PosCase::Start};
/// Horizontal `Start` and `End`.
inline constexpr Position<H> left{PosCase::Start};
inline constexpr Position<H> right{PosCase::End};
/// Vertical `Start` and `End`.
inline constexpr Position<V> top{PosCase::Start};
inline constexpr Position<V> bottom{PosCase::End};

// ---------------------------------------------------------------------------------------------
// OccSpec

/// One occurrence (counted from 0) of the characters a predicate chooses.
struct OccSpec {
  std::function<bool(char32_t)> pred;
  std::int64_t occurrence = 0;
};

/// The first character for which `p` holds.
inline OccSpec predOccSpec(std::function<bool(char32_t)> p) { return OccSpec{std::move(p), 0}; }
/// The predicate of an occurrence.
inline const std::function<bool(char32_t)>& predicate(const OccSpec& os) { return os.pred; }
/// Splits `s` before the occurrence: (the part before it, the part from it on). Never fails.
FAMILY_EXPORT std::pair<base::String, base::String> splitAtOcc(const OccSpec& os, std::u32string_view s);

// ---------------------------------------------------------------------------------------------
// AlignSpec

/// The cells of the column line up at the occurrence.
struct AlignOcc {
  OccSpec occSpec;
};
/// Each cell is placed by the column's position alone.
struct NoAlign {};
/// Whether the cells of a column line up at an occurrence.
using AlignSpec = std::variant<AlignOcc, NoAlign>;

/// `NoAlign`.
inline AlignSpec noAlign() { return NoAlign{}; }
/// `AlignOcc os`.
inline AlignSpec occSpecAlign(OccSpec os) { return AlignOcc{std::move(os)}; }
/// Aligns at the first character for which `p` holds.
inline AlignSpec predAlign(std::function<bool(char32_t)> p) { return AlignOcc{predOccSpec(std::move(p))}; }
/// Aligns at the first `c` of each cell.
inline AlignSpec charAlign(char32_t c) {
  return AlignOcc{predOccSpec([c](char32_t x) { return x == c; })};
}

// ---------------------------------------------------------------------------------------------
// CutMark

/// The marks written over content that was cut on the left and on the right.
struct CutMark {
  base::String leftMark;
  base::String rightMark;
  friend bool operator==(const CutMark&, const CutMark&) = default;
};

/// Left mark `l`, right mark `r`.
inline CutMark doubleCutMark(base::String l, base::String r) { return CutMark{std::move(l), std::move(r)}; }
/// Left mark `s`, right mark `s` reversed, so the mark mirrors itself.
inline CutMark singleCutMark(base::String s) {
  base::String r(s.rbegin(), s.rend());
  return CutMark{std::move(s), std::move(r)};
}
/// Both marks empty: cuts stay unmarked.
inline CutMark noCutMark() { return CutMark{}; }
/// Both marks "…".
inline CutMark ellipsisCutMark() { return CutMark{U"\u2026", U"\u2026"}; }
/// The fields.
inline const base::String& leftMark(const CutMark& cm) { return cm.leftMark; }
inline const base::String& rightMark(const CutMark& cm) { return cm.rightMark; }

// ---------------------------------------------------------------------------------------------
// ColSpec, HeaderColSpec

/// The layout asked of one column.
struct ColSpec {
  LenSpec lenSpec;
  Position<H> position;
  AlignSpec alignSpec;
  CutMark cutMark;
};

/// A column from its four fields, in order.
inline ColSpec column(LenSpec l, Position<H> p, AlignSpec a, CutMark c) {
  return ColSpec{std::move(l), p, std::move(a), std::move(c)};
}
/// Field readers.
inline const LenSpec& lenSpec(const ColSpec& cs) { return cs.lenSpec; }
inline Position<H> position(const ColSpec& cs) { return cs.position; }
inline const AlignSpec& alignSpec(const ColSpec& cs) { return cs.alignSpec; }
inline const CutMark& cutMark(const ColSpec& cs) { return cs.cutMark; }
/// As wide as its content, left, unaligned, ellipsis cut marks.
inline ColSpec defColSpec() { return ColSpec{Expand{}, left, NoAlign{}, ellipsisCutMark()}; }

/// How the header cell of a column is placed; without a cut mark the renderer supplies one.
struct HeaderColSpec {
  Position<H> position;
  std::optional<CutMark> cutMark;
};

/// A header column from a position and an optional cut mark.
inline HeaderColSpec headerColumn(Position<H> p, std::optional<CutMark> m) { return HeaderColSpec{p, std::move(m)}; }
/// Centred, with the renderer's cut mark.
inline HeaderColSpec defHeaderColSpec() { return HeaderColSpec{center, std::nullopt}; }

}  // namespace gridset

// ---------------------------------------------------------------------------------------------
// Defaults and text forms

template <>
struct presetval::Default<gridset::LenSpec> {
  static gridset::LenSpec def() { return gridset::Expand{}; }
};
template <class O>
struct presetval::Default<gridset::Position<O>> {
  static gridset::Position<O> def() { return gridset::Start; }
};
template <>
struct presetval::Default<gridset::AlignSpec> {
  static gridset::AlignSpec def() { return gridset::NoAlign{}; }
};
template <>
struct presetval::Default<gridset::CutMark> {
  static gridset::CutMark def() { return gridset::ellipsisCutMark(); }
};
template <>
struct presetval::Default<gridset::ColSpec> {
  static gridset::ColSpec def() { return gridset::defColSpec(); }
};
template <>
struct presetval::Default<gridset::HeaderColSpec> {
  static gridset::HeaderColSpec def() { return gridset::defHeaderColSpec(); }
};

namespace gridset::detail {
FAMILY_EXPORT void showPosition(bool horizontal, PosCase p, std::string& out);
FAMILY_EXPORT void showCutMark(int d, const CutMark& cm, std::string& out);
}  // namespace gridset::detail

/// "left", "center", "right"; never in parentheses.
template <>
struct base::Show<gridset::Position<gridset::H>> {
  static void showsPrec(int, gridset::Position<gridset::H> p, std::string& out) {
    gridset::detail::showPosition(true, p.value, out);
  }
};
/// "top", "center", "bottom"; never in parentheses.
template <>
struct base::Show<gridset::Position<gridset::V>> {
  static void showsPrec(int, gridset::Position<gridset::V> p, std::string& out) {
    gridset::detail::showPosition(false, p.value, out);
  }
};
/// The record form `CutMark {leftMark = "…", rightMark = "…"}`.
template <>
struct base::Show<gridset::CutMark> {
  static void showsPrec(int d, const gridset::CutMark& cm, std::string& out) {
    gridset::detail::showCutMark(d, cm, out);
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace gridset {
using base::operator<<;
}
