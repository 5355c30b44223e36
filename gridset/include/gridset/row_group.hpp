#pragma once
// Row groups: the body of a table, block by block, and its transposition into columns.
#include <optional>
#include <variant>
#include <vector>

namespace gridset {

/// Exactly one row.
template <class A>
struct SingletonRowGroup {
  std::vector<A> row;
};
/// Rows that may differ in length.
template <class A>
struct MultiRowGroup {
  std::vector<std::vector<A>> rows;
};
/// Rows whose cells may be absent (an empty slot that still takes its column).
template <class A>
struct NullableRowGroup {
  std::vector<std::vector<std::optional<A>>> rows;
};
/// A block of rows laid out as a unit.
template <class A>
using RowGroup = std::variant<SingletonRowGroup<A>, MultiRowGroup<A>, NullableRowGroup<A>>;

/// One row.
template <class A>
RowGroup<A> rowG(std::vector<A> row) {
  return SingletonRowGroup<A>{std::move(row)};
}
/// Several rows.
template <class A>
RowGroup<A> rowsG(std::vector<std::vector<A>> rows) {
  return MultiRowGroup<A>{std::move(rows)};
}
/// Several rows with absent cells.
template <class A>
RowGroup<A> nullableRowsG(std::vector<std::vector<std::optional<A>>> rows) {
  return NullableRowGroup<A>{std::move(rows)};
}

/// The rows of a group as slots, absent cells kept.
template <class A>
std::vector<std::vector<std::optional<A>>> rowGroupSlots(const RowGroup<A>& g) {
  std::vector<std::vector<std::optional<A>>> out;
  if (const auto* s = std::get_if<SingletonRowGroup<A>>(&g)) {
    out.emplace_back(s->row.begin(), s->row.end());
  } else if (const auto* m = std::get_if<MultiRowGroup<A>>(&g)) {
    for (const auto& r : m->rows) out.emplace_back(r.begin(), r.end());
  } else {
    out = std::get<NullableRowGroup<A>>(g).rows;
  }
  return out;
}

/// The number of columns of a group: the first row's slots.
template <class A>
std::size_t rowGroupWidth(const RowGroup<A>& g) {
  if (const auto* s = std::get_if<SingletonRowGroup<A>>(&g)) return s->row.size();
  if (const auto* m = std::get_if<MultiRowGroup<A>>(&g)) return m->rows.empty() ? 0 : m->rows.front().size();
  const auto& n = std::get<NullableRowGroup<A>>(g);
  return n.rows.empty() ? 0 : n.rows.front().size();
}

/// The present cells of every table column, in group and row order; a short row contributes
/// nothing to the columns it does not reach.
template <class A>
std::vector<std::vector<A>> presentColumns(const std::vector<RowGroup<A>>& groups) {
  std::vector<std::vector<A>> cols;
  for (const auto& g : groups)
    for (const auto& row : rowGroupSlots(g)) {
      if (row.size() > cols.size()) cols.resize(row.size());
      for (std::size_t k = 0; k < row.size(); ++k)
        if (row[k]) cols[k].push_back(*row[k]);
    }
  return cols;
}

}  // namespace gridset
