#pragma once
// Grids: rows of cells laid out column by column, without borders or headers.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/utf8.hpp"
#include "gridset/column_modifier.hpp"
#include "gridset/columns.hpp"
#include "gridset/detail/render_core.hpp"
#include "gridset/detail/sink.hpp"
#include "gridset/string_builder.hpp"

namespace gridset {

/// The full stop, first occurrence.
FAMILY_EXPORT AlignSpec dotAlign();
/// Exactly `n` wide at `p`, ellipsis cuts.
FAMILY_EXPORT ColSpec fixedCol(std::int64_t n, Position<H> p);
/// Exactly `n` wide, left.
FAMILY_EXPORT ColSpec fixedLeftCol(std::int64_t n);
/// As wide as its content, right, aligned at the full stop.
FAMILY_EXPORT const ColSpec& numCol();

/// The laid-out rows and the column decisions; a short row stays short, cells past the last
/// column layout are dropped.
template <StringBuilder B, Cell C>
std::pair<std::vector<std::vector<B>>, std::vector<ColModInfo>> gridBWithCMIs(const std::vector<ColSpec>& specs,
                                                                              const std::vector<std::vector<C>>& rows) {
  std::vector<ColModInfo> ds = deriveColModInfosFromGrid(specs, rows);
  std::vector<std::vector<B>> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    const std::size_t n = std::min(ds.size(), row.size());
    std::vector<B> line;
    line.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
      line.push_back(columnModifier<B>(specs[k].position, specs[k].cutMark, ds[k], row[k]));
    out.push_back(std::move(line));
  }
  return {std::move(out), std::move(ds)};
}
/// The laid-out rows.
template <StringBuilder B, Cell C>
std::vector<std::vector<B>> gridB(const std::vector<ColSpec>& specs, const std::vector<std::vector<C>>& rows) {
  return gridBWithCMIs<B>(specs, rows).first;
}
/// The laid-out rows as character strings.
template <Cell C>
std::vector<std::vector<base::String>> grid(const std::vector<ColSpec>& specs,
                                            const std::vector<std::vector<C>>& rows) {
  return gridB<base::String>(specs, rows);
}

/// The values joined with `n` spaces.
template <StringBuilder B>
B concatRow(std::int64_t n, const std::vector<B>& row) {
  detail::Sink<B> out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out.spaces(n);
    out.out(row[i]);
  }
  return out.finish();
}
/// The values joined with line feeds, none after the last.
template <StringBuilder B>
B concatLines(const std::vector<B>& lines) {
  detail::Sink<B> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.string(U"\n");
    out.out(lines[i]);
  }
  return out.finish();
}
/// `concatLines` of every row joined with `n` spaces.
template <StringBuilder B>
B concatGrid(std::int64_t n, const std::vector<std::vector<B>>& rows) {
  std::vector<B> lines;
  lines.reserve(rows.size());
  for (const auto& r : rows) lines.push_back(concatRow(n, r));
  return concatLines(lines);
}
/// One line per row, cells separated by one space.
template <StringBuilder B, Cell C>
std::vector<B> gridLinesB(const std::vector<ColSpec>& specs, const std::vector<std::vector<C>>& rows) {
  detail::SeparateLines<B> lines;
  lines.lines.reserve(rows.size());
  detail::renderGridCore(specs, detail::groupRows(rows.data(), rows.size()), detail::cellKind<B, C>,
                         detail::linesKind<B, detail::SeparateLines<B>>, &lines);
  return std::move(lines.lines);
}
/// Into character strings, or UTF-8 for UTF-8 cells (`DefaultOutput`).
template <Cell C>
std::vector<DefaultOutputOf<C>> gridLines(const std::vector<ColSpec>& specs, const std::vector<std::vector<C>>& rows) {
  return gridLinesB<DefaultOutputOf<C>>(specs, rows);
}
/// All lines joined with line feeds.
template <StringBuilder B, Cell C>
B gridStringB(const std::vector<ColSpec>& specs, const std::vector<std::vector<C>>& rows) {
  detail::JoinedLines<B> lines;
  detail::renderGridCore(specs, detail::groupRows(rows.data(), rows.size()), detail::cellKind<B, C>,
                         detail::linesKind<B, detail::JoinedLines<B>>, &lines);
  return lines.out.finish();
}
template <Cell C>
DefaultOutputOf<C> gridString(const std::vector<ColSpec>& specs, const std::vector<std::vector<C>>& rows) {
  return gridStringB<DefaultOutputOf<C>>(specs, rows);
}

// The common grids are compiled into the library once: string or packed-text cells into
// character strings, packed text and its builder.
#define GRIDSET_DETAIL_GRID(PREFIX, B, C)                                                         \
  PREFIX template FAMILY_EXPORT std::vector<B> gridLinesB<B>(const std::vector<ColSpec>&,         \
                                                             const std::vector<std::vector<C>>&); \
  PREFIX template FAMILY_EXPORT B gridStringB<B>(const std::vector<ColSpec>&, const std::vector<std::vector<C>>&);
#define GRIDSET_DETAIL_GRIDS(PREFIX)                           \
  GRIDSET_DETAIL_GRID(PREFIX, base::String, base::String)      \
  GRIDSET_DETAIL_GRID(PREFIX, base::Text, base::String)        \
  GRIDSET_DETAIL_GRID(PREFIX, base::TextBuilder, base::String) \
  GRIDSET_DETAIL_GRID(PREFIX, base::String, base::Text)        \
  GRIDSET_DETAIL_GRID(PREFIX, base::Text, base::Text)          \
  GRIDSET_DETAIL_GRID(PREFIX, base::TextBuilder, base::Text)   \
  GRIDSET_DETAIL_GRID(PREFIX, std::string, std::string)
GRIDSET_DETAIL_GRIDS(extern)

namespace detail {
[[noreturn]] FAMILY_EXPORT void altLinesNoFunctions();
}

/// The functions used in turn over the values; an empty list of functions is a caller error.
template <class X, class F>
auto altLines(const std::vector<F>& fs, const std::vector<X>& xs) {
  using Y = std::decay_t<decltype(fs.front()(xs.front()))>;
  if (fs.empty()) detail::altLinesNoFunctions();
  std::vector<Y> out;
  out.reserve(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) out.push_back(fs[i % fs.size()](xs[i]));
  return out;
}
/// `f` where row plus column is even, `g` elsewhere.
template <class X, class F, class G>
auto checkeredCells(const F& f, const G& g, const std::vector<std::vector<X>>& rows) {
  using Y = std::decay_t<decltype(f(rows.front().front()))>;
  std::vector<std::vector<Y>> out;
  out.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<Y> row;
    row.reserve(rows[i].size());
    for (std::size_t j = 0; j < rows[i].size(); ++j) row.push_back((i + j) % 2 == 0 ? f(rows[i][j]) : g(rows[i][j]));
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace gridset
