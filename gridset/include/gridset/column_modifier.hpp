#pragma once
// Column modifiers: the layout decision of a column from its layout and its cells, and
// the rendering of one cell by that decision.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "gridset/align_info.hpp"
#include "gridset/cell.hpp"
#include "gridset/columns.hpp"
#include "gridset/string_builder.hpp"

namespace gridset {

/// Every cell padded out to the column's combined measure at the occurrence.
struct FillAligned {
  OccSpec occSpec;
  AlignInfo alignInfo;
};
/// Every cell padded to `width` by the column's position.
struct FillTo {
  std::int64_t width;
};
/// Every cell made exactly `width` wide, aligned first when the pair is present.
struct FitTo {
  std::int64_t width;
  std::optional<std::pair<OccSpec, AlignInfo>> aligned;
};
/// The layout decision for one column.
using ColModInfo = std::variant<FillAligned, FillTo, FitTo>;

/// The width of a decision.
FAMILY_EXPORT std::int64_t widthCMI(const ColModInfo& d) noexcept;
/// The decision without alignment.
FAMILY_EXPORT ColModInfo unalignedCMI(const ColModInfo& d);
/// "FillAligned .. AlignInfo …", "FillTo n", "FitTo n..".
FAMILY_EXPORT std::string showCMI(const ColModInfo& d);
/// The decision widened to at least `w` where it can be; a fitted column never widens.
FAMILY_EXPORT ColModInfo ensureWidthCMI(std::int64_t w, Position<H> p, const ColModInfo& d);
/// The pairs (lenSpec, alignSpec) of the column layouts.
FAMILY_EXPORT std::vector<std::pair<LenSpec, AlignSpec>> unpackColSpecs(const std::vector<ColSpec>& specs);

namespace detail {
/// Resolves a LenSpec against a natural width w (strict tests, upper bound first).
FAMILY_EXPORT ColModInfo resolveLenSpec(const LenSpec& ls, std::int64_t w,
                                        const std::optional<std::pair<OccSpec, AlignInfo>>& al);
}  // namespace detail

/// The measure of a cell at the occurrence's predicate.
template <Cell C>
AlignInfo deriveAlignInfo(const OccSpec& o, const C& c) {
  return measureAlignment(predicate(o), c);
}

namespace detail {
/// The decision of one column, fed its cells' measures one at a time: the measure at the
/// alignment character when the column aligns, else the width unless the column is fixed.
class FAMILY_EXPORT ColumnMeasure {
 public:
  explicit ColumnMeasure(const std::pair<LenSpec, AlignSpec>& la);
  /// The predicate cells are measured at, or null when the column does not align.
  const std::function<bool(char32_t)>* alignPredicate() const noexcept { return occ_ ? &predicate(*occ_) : nullptr; }
  /// Whether the cells' widths are wanted (a column that neither aligns nor is fixed).
  bool wantsLength() const noexcept { return wantsLength_; }
  void addAlignment(const AlignInfo& a) noexcept { align_ = combineAI(align_, a); }
  void addLength(std::int64_t w) noexcept { width_ = std::max(width_, w); }
  template <Cell C>
  void add(const C& c) {
    if (const auto* p = alignPredicate())
      addAlignment(measureAlignment(*p, c));
    else if (wantsLength_)
      addLength(visibleLength(c));
  }
  ColModInfo result() const;

 private:
  const LenSpec* lenSpec_;
  const OccSpec* occ_ = nullptr;
  bool wantsLength_ = false;
  AlignInfo align_;
  std::int64_t width_ = std::numeric_limits<std::int64_t>::min();
};
}  // namespace detail

/// The decision for one column (any range of cells, read in order).
template <class Column>
ColModInfo deriveColModInfoFromColumnLA(const std::pair<LenSpec, AlignSpec>& la, const Column& column) {
  detail::ColumnMeasure m(la);
  if (m.alignPredicate() || m.wantsLength())
    for (const auto& c : column) m.add(c);
  return m.result();
}

/// The decision for each column, paired by index with the column layouts.
template <class C>
std::vector<ColModInfo> deriveColModInfosFromColumnsLA(const std::vector<std::pair<LenSpec, AlignSpec>>& las,
                                                       const std::vector<std::vector<C>>& columns) {
  std::vector<ColModInfo> out;
  const std::size_t n = std::min(las.size(), columns.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(deriveColModInfoFromColumnLA(las[i], columns[i]));
  return out;
}
template <class C>
std::vector<ColModInfo> deriveColModInfosFromColumns(const std::vector<ColSpec>& specs,
                                                     const std::vector<std::vector<C>>& columns) {
  return deriveColModInfosFromColumnsLA(unpackColSpecs(specs), columns);
}

/// The columns of a ragged grid: column k holds cell k of every row that has one.
template <class C>
std::vector<std::vector<C>> transposeRows(const std::vector<std::vector<C>>& rows) {
  std::vector<std::vector<C>> cols;
  for (const auto& row : rows) {
    if (row.size() > cols.size()) cols.resize(row.size());
    for (std::size_t k = 0; k < row.size(); ++k) cols[k].push_back(row[k]);
  }
  return cols;
}
/// The decisions of a ragged grid's columns, read row by row: no cell is copied.
template <class C>
std::vector<ColModInfo> deriveColModInfosFromGridLA(const std::vector<std::pair<LenSpec, AlignSpec>>& las,
                                                    const std::vector<std::vector<C>>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  std::vector<detail::ColumnMeasure> ms;
  ms.reserve(std::min(las.size(), width));
  for (std::size_t k = 0; k < std::min(las.size(), width); ++k) ms.emplace_back(las[k]);
  for (const auto& row : rows)
    for (std::size_t k = 0; k < std::min(ms.size(), row.size()); ++k) ms[k].add(row[k]);
  std::vector<ColModInfo> out;
  out.reserve(ms.size());
  for (const auto& m : ms) out.push_back(m.result());
  return out;
}
template <class C>
std::vector<ColModInfo> deriveColModInfosFromGrid(const std::vector<ColSpec>& specs,
                                                  const std::vector<std::vector<C>>& rows) {
  return deriveColModInfosFromGridLA(unpackColSpecs(specs), rows);
}

namespace detail {
/// The modification `columnModifier` writes for a cell of width `len` whose measure at a
/// predicate `measure` gives, computed without the cell itself.
template <class Measure>
Mod columnModBy(Position<H> p, const CutMark& cm, const ColModInfo& d, std::int64_t len, Measure&& measure) {
  const std::int64_t lm = markLen(cm.leftMark), rm = markLen(cm.rightMark);
  if (const auto* f = std::get_if<FillTo>(&d)) return pad(p.value, f->width, len);
  if (const auto* a = std::get_if<FillAligned>(&d)) return align(a->alignInfo, measure(predicate(a->occSpec)));
  const auto& fit = std::get<FitTo>(d);
  if (!fit.aligned || !fit.aligned->second.rightWidth) return trimOrPad(p.value, lm, rm, fit.width, len);
  return alignFixed(p.value, lm, rm, fit.width, fit.aligned->second, measure(predicate(fit.aligned->first)));
}
/// The modification `columnModifier` writes, computed without copying the cell.
template <Cell C>
Mod columnMod(Position<H> p, const CutMark& cm, const ColModInfo& d, const C& c) {
  return columnModBy(p, cm, d, visibleLength(c),
                     [&](const std::function<bool(char32_t)>& pr) { return measureAlignment(pr, c); });
}
}  // namespace detail

/// Renders one cell of a column at the column's width.
template <StringBuilder B, Cell C>
B columnModifier(Position<H> p, const CutMark& cm, const ColModInfo& d, const C& c) {
  detail::Sink<B> sink;
  detail::writeCellMod<B>(sink, cm, c, detail::columnMod(p, cm, d, c));
  return sink.finish();
}

/// One cell renderer per column of the grid, each sharing its column's decision.
template <StringBuilder B, Cell C>
std::vector<std::function<B(const C&)>> deriveColumnModifiers(const std::vector<ColSpec>& specs,
                                                              const std::vector<std::vector<C>>& rows) {
  const auto ds = deriveColModInfosFromGrid(specs, rows);
  std::vector<std::function<B(const C&)>> out;
  for (std::size_t k = 0; k < ds.size(); ++k)
    out.push_back([p = specs[k].position, cm = specs[k].cutMark, d = ds[k]](const C& c) {
      return columnModifier<B>(p, cm, d, c);
    });
  return out;
}

/// `ensureWidthCMI` with the width of a title cell.
template <Cell C>
ColModInfo ensureWidthOfCMI(const C& c, Position<H> p, const ColModInfo& d) {
  return ensureWidthCMI(visibleLength(c), p, d);
}
/// Widens each decision for the title at its index.
template <Cell C>
std::vector<ColModInfo> fitTitlesCMI(const std::vector<C>& titles, const std::vector<Position<H>>& ps,
                                     const std::vector<ColModInfo>& ds) {
  std::vector<ColModInfo> out;
  const std::size_t n = std::min({titles.size(), ps.size(), ds.size()});
  for (std::size_t i = 0; i < n; ++i) out.push_back(ensureWidthOfCMI(titles[i], ps[i], ds[i]));
  return out;
}

}  // namespace gridset
