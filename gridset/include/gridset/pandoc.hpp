#pragma once
// Pipe tables for Pandoc: an optional header line, a separator line whose colons mark each
// column's alignment, and one line per data row.
#include <vector>

#include "base/export.hpp"
#include "base/utf8.hpp"
#include "gridset/column_modifier.hpp"
#include "gridset/header.hpp"
#include "gridset/table.hpp"
#include "presetval/default.hpp"

namespace gridset {

/// The separator of a pipe table's header; it carries no information.
struct PandocSeparator {};

namespace detail {
/// The separator cell of a column of width w at position p.
FAMILY_EXPORT base::String pandocSeparatorCell(Position<H> p, std::int64_t w);
}  // namespace detail

/// The lines of a pipe table; columns beyond the shortest of column layouts, data columns and
/// (with a header) titles are dropped.
template <Cell T>
std::vector<base::String> pandocPipeTableLines(const std::vector<ColSpec>& specs,
                                               const HeaderSpec<PandocSeparator, T>& header,
                                               const std::vector<std::vector<base::String>>& rows) {
  std::vector<ColModInfo> ds = deriveColModInfosFromGrid(specs, rows);
  std::vector<std::pair<HeaderColSpec, T>> titles;
  const bool hasHeader = noneSeparator(header) == nullptr;
  if (hasHeader) {
    titles = headerContents(header);
    std::vector<ColModInfo> fin;
    for (std::size_t k = 0; k < std::min(titles.size(), ds.size()); ++k)
      fin.push_back(ensureWidthOfCMI(titles[k].second, specs[k].position, ds[k]));
    ds = std::move(fin);
  }
  for (std::size_t k = 0; k < ds.size(); ++k) ds[k] = ensureWidthCMI(2, specs[k].position, ds[k]);
  const auto line = [](const std::vector<base::String>& cells) {
    base::String out;
    for (const auto& c : cells) out.append(U"|").append(c);
    out.push_back(U'|');
    return out;
  };
  std::vector<base::String> out;
  if (hasHeader) {
    std::vector<base::String> cells;
    for (std::size_t k = 0; k < std::min(titles.size(), ds.size()); ++k)
      cells.push_back(headerCellModifier<base::String>(titles[k].first, specs[k].cutMark, ds[k], titles[k].second));
    out.push_back(line(cells));
  }
  std::vector<base::String> seps;
  for (std::size_t k = 0; k < ds.size(); ++k)
    seps.push_back(detail::pandocSeparatorCell(specs[k].position, widthCMI(ds[k])));
  out.push_back(line(seps));
  for (const auto& row : rows) {
    std::vector<base::String> cells;
    for (std::size_t k = 0; k < std::min(row.size(), ds.size()); ++k)
      cells.push_back(columnModifier<base::String>(specs[k].position, specs[k].cutMark, ds[k], row[k]));
    out.push_back(line(cells));
  }
  return out;
}

}  // namespace gridset

template <>
struct presetval::Default<gridset::PandocSeparator> {
  static gridset::PandocSeparator def() { return {}; }
};
