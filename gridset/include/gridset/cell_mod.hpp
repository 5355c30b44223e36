#pragma once
// Cell modifications: how a cell is to be brought to its column's width, not yet done.
#include <cstdint>
#include <string>
#include <utility>

#include "base/show.hpp"

namespace gridset {

/// A cell with its two adjustments (spaces when positive, removed positions when negative) and
/// the number of characters of each cut mark shown. No field is checked.
template <class A>
struct CellMod {
  A baseCellCM;
  std::int64_t leftAdjustmentCM = 0;
  std::int64_t rightAdjustmentCM = 0;
  std::int64_t leftCutMarkLenCM = 0;
  std::int64_t rightCutMarkLenCM = 0;
  friend bool operator==(const CellMod&, const CellMod&) = default;
  friend auto operator<=>(const CellMod&, const CellMod&) = default;
};

/// All five fields, in order.
template <class A>
CellMod<A> modifyCellWithCutMarkLen(std::int64_t l, std::int64_t r, std::int64_t lm, std::int64_t rm, A c) {
  return CellMod<A>{std::move(c), l, r, lm, rm};
}
/// Adjustments only.
template <class A>
CellMod<A> modifyCell(std::int64_t l, std::int64_t r, A c) {
  return CellMod<A>{std::move(c), l, r, 0, 0};
}
/// The same as `modifyCell`.
template <class A>
CellMod<A> padCell(std::int64_t l, std::int64_t r, A c) {
  return CellMod<A>{std::move(c), l, r, 0, 0};
}
/// `n` spaces on the left.
template <class A>
CellMod<A> padCellLeft(std::int64_t n, A c) {
  return CellMod<A>{std::move(c), n, 0, 0, 0};
}
/// `n` spaces on the right.
template <class A>
CellMod<A> padCellRight(std::int64_t n, A c) {
  return CellMod<A>{std::move(c), 0, n, 0, 0};
}
/// The cell unchanged.
template <class A>
CellMod<A> keepCell(A c) {
  return CellMod<A>{std::move(c), 0, 0, 0, 0};
}
/// Removes `l` and `r` positions (stored negated, whatever their sign) and shows marks.
template <class A>
CellMod<A> trimCell(std::int64_t l, std::int64_t r, std::int64_t lm, std::int64_t rm, A c) {
  return CellMod<A>{std::move(c), static_cast<std::int64_t>(0ULL - static_cast<std::uint64_t>(l)),
                    static_cast<std::int64_t>(0ULL - static_cast<std::uint64_t>(r)), lm, rm};
}
/// Removes `n` positions on the left, showing `lm` mark characters.
template <class A>
CellMod<A> trimCellLeft(std::int64_t n, std::int64_t lm, A c) {
  return trimCell(n, 0, lm, 0, std::move(c));
}
/// Removes `n` positions on the right, showing `rm` mark characters.
template <class A>
CellMod<A> trimCellRight(std::int64_t n, std::int64_t rm, A c) {
  return trimCell(0, n, 0, rm, std::move(c));
}
/// Maps the cell, keeping the four numbers.
template <class F, class A>
auto fmap(F&& f, const CellMod<A>& m) -> CellMod<decltype(f(m.baseCellCM))> {
  return {f(m.baseCellCM), m.leftAdjustmentCM, m.rightAdjustmentCM, m.leftCutMarkLenCM, m.rightCutMarkLenCM};
}

}  // namespace gridset

template <class A>
struct base::Show<gridset::CellMod<A>> {
  static void showsPrec(int d, const gridset::CellMod<A>& m, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      out.append("CellMod {baseCellCM = ");
      base::Show<A>::showsPrec(0, m.baseCellCM, out);
      out.append(", leftAdjustmentCM = ").append(std::to_string(m.leftAdjustmentCM));
      out.append(", rightAdjustmentCM = ").append(std::to_string(m.rightAdjustmentCM));
      out.append(", leftCutMarkLenCM = ").append(std::to_string(m.leftCutMarkLenCM));
      out.append(", rightCutMarkLenCM = ").append(std::to_string(m.rightCutMarkLenCM));
      out.push_back('}');
    });
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace gridset {
using base::operator<<;
}
