#pragma once
// Columns of different heights brought to one height, and turned into rows of optional cells.
#include <algorithm>
#include <optional>
#include <vector>

#include "gridset/columns.hpp"
#include "gridset/primitives/basic.hpp"
#include "gridset/row_group.hpp"

namespace gridset {

namespace detail {
template <class T>
std::vector<T> vPadOne(const T& x, Position<V> p, std::size_t h, const std::vector<T>& col) {
  const auto n = static_cast<std::int64_t>(h);
  switch (p.value) {
    case PosCase::Start:
      return primitives::basic::fillEnd(x, n, col);
    case PosCase::End:
      return primitives::basic::fillStart(x, n, col);
    case PosCase::Center:
      break;
  }
  return primitives::basic::fillBoth(x, n, col);
}
template <class T>
std::size_t commonHeight(const std::vector<std::vector<T>>& cols) {
  std::size_t h = 0;
  for (const auto& c : cols) h = std::max(h, c.size());
  return h;
}
}  // namespace detail

/// Every positioned column padded with `x` to the height of the longest column (all count);
/// columns without a position are dropped.
template <class T>
std::vector<std::vector<T>> vPad(const T& x, const std::vector<Position<V>>& ps,
                                 const std::vector<std::vector<T>>& cols) {
  const std::size_t h = detail::commonHeight(cols);
  std::vector<std::vector<T>> out;
  for (std::size_t k = 0; k < std::min(ps.size(), cols.size()); ++k)
    out.push_back(detail::vPadOne(x, ps[k], h, cols[k]));
  return out;
}
/// Every column padded by the same position.
template <class T>
std::vector<std::vector<T>> vPadAll(const T& x, Position<V> p, const std::vector<std::vector<T>>& cols) {
  return vPad(x, std::vector<Position<V>>(cols.size(), p), cols);
}
/// The padded columns as rows, the filler absent.
template <class T>
std::vector<std::vector<std::optional<T>>> colsAsRows(const std::vector<Position<V>>& ps,
                                                      const std::vector<std::vector<T>>& cols) {
  std::vector<std::vector<std::optional<T>>> wrapped;
  for (const auto& c : cols) wrapped.emplace_back(c.begin(), c.end());
  const auto padded = vPad(std::optional<T>(), ps, wrapped);
  const std::size_t h = detail::commonHeight(cols);
  std::vector<std::vector<std::optional<T>>> rows(h);
  for (std::size_t i = 0; i < h; ++i)
    for (const auto& c : padded) rows[i].push_back(c[i]);
  return rows;
}
template <class T>
std::vector<std::vector<std::optional<T>>> colsAsRowsAll(Position<V> p, const std::vector<std::vector<T>>& cols) {
  return colsAsRows(std::vector<Position<V>>(cols.size(), p), cols);
}
/// Columns as a row group, each placed by its position (the filler is an absent cell).
template <class T>
RowGroup<T> colsG(const std::vector<Position<V>>& ps, const std::vector<std::vector<T>>& cols) {
  return NullableRowGroup<T>{colsAsRows(ps, cols)};
}
template <class T>
RowGroup<T> colsAllG(Position<V> p, const std::vector<std::vector<T>>& cols) {
  return NullableRowGroup<T>{colsAsRowsAll(p, cols)};
}

}  // namespace gridset
