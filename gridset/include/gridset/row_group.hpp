#pragma once
// Row groups: the body of a table, block by block, and its transposition into columns.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"
#include "gridset/cell.hpp"

namespace gridset {

template <class X>
class RowList;
namespace detail {
/// The positions of a UTF-8 cell not counted ahead: ill-formed, or too long to hold.
inline constexpr std::uint32_t kUncounted = UINT32_MAX;
template <class X>
const std::uint32_t* cellPositions(const RowList<X>& l) noexcept;
}  // namespace detail

/// Rows of cells, immutable: every cell in one block, shared by all copies, so that copying a
/// group copies no cell, and rows taken from a caller's lists cost one allocation, not one a
/// row. Row i reads as a span of its cells.
template <class X>
class RowList {
  // UTF-8 cells are counted as they are copied, while their bytes are at hand, so that laying
  // them out reads their widths rather than their bytes.
  static constexpr bool kCounted = std::is_same_v<X, std::string> || std::is_same_v<X, std::string_view>;
  struct Block {
    std::vector<X> cells;
    std::vector<std::size_t> ends;         // one past the last cell of each row
    std::vector<std::uint32_t> positions;  // of each cell, when kCounted (else empty)
  };

 public:
  class iterator {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = std::span<const X>;
    using reference = std::span<const X>;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    std::span<const X> operator*() const { return (*list_)[i_]; }
    std::span<const X> operator[](difference_type n) const { return (*list_)[i_ + static_cast<std::size_t>(n)]; }
    iterator& operator++() { return ++i_, *this; }
    iterator operator++(int) { return {list_, i_++}; }
    iterator& operator--() { return --i_, *this; }
    iterator operator--(int) { return {list_, i_--}; }
    iterator& operator+=(difference_type n) { return i_ += static_cast<std::size_t>(n), *this; }
    iterator& operator-=(difference_type n) { return i_ -= static_cast<std::size_t>(n), *this; }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const iterator& a, const iterator& b) { return a.i_ <=> b.i_; }

   private:
    friend class RowList;
    iterator(const RowList* l, std::size_t i) : list_(l), i_(i) {}
    const RowList* list_ = nullptr;
    std::size_t i_ = 0;
  };

  RowList() = default;
  /// The caller's rows, copied.
  RowList(const std::vector<std::vector<X>>& rows) {
    fill(rows, [](const X& x) -> const X& { return x; });
  }  // NOLINT
  /// The caller's rows, their cells moved.
  RowList(std::vector<std::vector<X>>&& rows) {
    fill(rows, [](X& x) -> X&& { return std::move(x); });
  }  // NOLINT
  RowList(std::initializer_list<std::vector<X>> rows) {
    fill(rows, [](const X& x) -> const X& { return x; });
  }

  std::size_t size() const noexcept { return b_ ? b_->ends.size() : 0; }
  bool empty() const noexcept { return size() == 0; }
  std::span<const X> operator[](std::size_t i) const noexcept {
    const std::size_t from = i == 0 ? 0 : b_->ends[i - 1];
    return {b_->cells.data() + from, b_->ends[i] - from};
  }
  std::span<const X> front() const noexcept { return (*this)[0]; }
  std::span<const X> back() const noexcept { return (*this)[size() - 1]; }
  iterator begin() const noexcept { return {this, 0}; }
  iterator end() const noexcept { return {this, size()}; }
  /// Every cell, row after row.
  std::span<const X> cells() const noexcept { return b_ ? std::span<const X>(b_->cells) : std::span<const X>(); }

 private:
  template <class Rows, class Take>
  void fill(Rows& rows, Take take) {
    std::size_t n = 0;
    for (const auto& r : rows) n += r.size();
    auto b = std::make_shared<Block>();
    b->cells.reserve(n);
    b->ends.reserve(rows.size());
    if constexpr (kCounted) b->positions.reserve(n);
    for (auto& r : rows) {
      for (auto& x : r) {
        if constexpr (kCounted) {
          const std::int64_t len = CellOps<std::string_view>::lengthIfWellFormed(x);
          b->positions.push_back(len >= 0 && len < detail::kUncounted ? static_cast<std::uint32_t>(len)
                                                                      : detail::kUncounted);
        }
        b->cells.push_back(take(x));
      }
      b->ends.push_back(b->cells.size());
    }
    b_ = std::move(b);
  }
  template <class Y>
  friend const std::uint32_t* detail::cellPositions(const RowList<Y>& l) noexcept;
  std::shared_ptr<const Block> b_;
};

/// Each cell's positions when well-formed UTF-8, detail::kUncounted if not, row after row; null
/// for cells of other types, or no cells.
template <class X>
const std::uint32_t* detail::cellPositions(const RowList<X>& l) noexcept {
  return l.b_ && !l.b_->positions.empty() ? l.b_->positions.data() : nullptr;
}

/// Exactly one row.
template <class A>
struct SingletonRowGroup {
  std::vector<A> row;
};
/// Rows that may differ in length.
template <class A>
struct MultiRowGroup {
  RowList<A> rows;
};
/// Rows whose cells may be absent (an empty slot that still takes its column).
template <class A>
struct NullableRowGroup {
  RowList<std::optional<A>> rows;
};
/// A block of rows laid out as a unit.
template <class A>
using RowGroup = std::variant<SingletonRowGroup<A>, MultiRowGroup<A>, NullableRowGroup<A>>;

/// One row.
template <class A>
RowGroup<A> rowG(std::vector<A> row) {
  return SingletonRowGroup<A>{std::move(row)};
}
/// Several rows (copied once into the group's block; rows given as a temporary lend their cells).
template <class A>
RowGroup<A> rowsG(const std::vector<std::vector<A>>& rows) {
  return MultiRowGroup<A>{RowList<A>(rows)};
}
template <class A>
RowGroup<A> rowsG(std::vector<std::vector<A>>&& rows) {
  return MultiRowGroup<A>{RowList<A>(std::move(rows))};
}
/// Several rows with absent cells.
template <class A>
RowGroup<A> nullableRowsG(const std::vector<std::vector<std::optional<A>>>& rows) {
  return NullableRowGroup<A>{RowList<std::optional<A>>(rows)};
}
template <class A>
RowGroup<A> nullableRowsG(std::vector<std::vector<std::optional<A>>>&& rows) {
  return NullableRowGroup<A>{RowList<std::optional<A>>(std::move(rows))};
}

/// The part of one column that comes from one row group.
template <class A>
struct ColumnSegment {
  /// The cell of a one-row group.
  struct SingleValueSegment {
    A value;
    friend bool operator==(const SingleValueSegment&, const SingleValueSegment&) = default;
  };
  /// The cells of a group of rows, top to bottom (the case named like its type).
  struct Cells {
    std::vector<A> cells;
    friend bool operator==(const Cells&, const Cells&) = default;
  };
  /// The slots of a group with absent cells, absent slots kept in place.
  struct NullableColumnSegment {
    std::vector<std::optional<A>> cells;
    friend bool operator==(const NullableColumnSegment&, const NullableColumnSegment&) = default;
  };
  std::variant<SingleValueSegment, Cells, NullableColumnSegment> segment;

  static ColumnSegment singleValueSegment(A a) { return {SingleValueSegment{std::move(a)}}; }
  static ColumnSegment columnSegment(std::vector<A> xs) { return {Cells{std::move(xs)}}; }
  static ColumnSegment nullableColumnSegment(std::vector<std::optional<A>> xs) {
    return {NullableColumnSegment{std::move(xs)}};
  }
  friend bool operator==(const ColumnSegment&, const ColumnSegment&) = default;
};

/// The segments of one table column, in row-group order.
template <class A>
struct SegmentedColumn {
  std::vector<ColumnSegment<A>> segments;
  friend bool operator==(const SegmentedColumn&, const SegmentedColumn&) = default;
};

/// The tags: mapping keeps the cases and absent slots; folding sees the present cells.
struct ColumnSegmentF {
  template <class A>
  using apply = ColumnSegment<A>;
};
struct SegmentedColumnF {
  template <class A>
  using apply = SegmentedColumn<A>;
};

namespace detail {
/// Calls f on every present cell, top to bottom.
template <class A, class Fn>
void forEachPresent(const ColumnSegment<A>& s, Fn&& f) {
  using C = ColumnSegment<A>;
  if (const auto* v = std::get_if<typename C::SingleValueSegment>(&s.segment)) {
    f(v->value);
  } else if (const auto* c = std::get_if<typename C::Cells>(&s.segment)) {
    for (const auto& x : c->cells) f(x);
  } else {
    for (const auto& x : std::get<typename C::NullableColumnSegment>(s.segment).cells)
      if (x) f(*x);
  }
}
template <class A, class Fn>
void forEachPresent(const SegmentedColumn<A>& c, Fn&& f) {
  for (const auto& s : c.segments) forEachPresent(s, f);
}
template <class Fn, class A>
auto mapSegment(Fn& f, const ColumnSegment<A>& s) {
  using B = base::Result<Fn&, const A&>;
  using C = ColumnSegment<A>;
  if (const auto* v = std::get_if<typename C::SingleValueSegment>(&s.segment))
    return ColumnSegment<B>::singleValueSegment(f(v->value));
  if (const auto* c = std::get_if<typename C::Cells>(&s.segment)) {
    std::vector<B> out;
    out.reserve(c->cells.size());
    for (const auto& x : c->cells) out.push_back(f(x));
    return ColumnSegment<B>::columnSegment(std::move(out));
  }
  std::vector<std::optional<B>> out;
  for (const auto& x : std::get<typename C::NullableColumnSegment>(s.segment).cells)
    out.push_back(x ? std::optional<B>(f(*x)) : std::nullopt);
  return ColumnSegment<B>::nullableColumnSegment(std::move(out));
}
/// Lists transposed by the usual rule: output i holds element i of every list longer than i.
template <class Rows>
auto transposeLists(const Rows& xss) {
  using X = std::decay_t<decltype(*std::begin(*std::begin(xss)))>;
  std::vector<std::vector<X>> out;
  for (const auto& xs : xss) {
    if (xs.size() > out.size()) out.resize(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) out[i].push_back(xs[i]);
  }
  return out;
}
}  // namespace detail

/// One unit per column of the group: the cells of a one-row group, else the first row's slots.
template <class A>
std::vector<base::Unit> rowGroupShape(const RowGroup<A>& g);

/// One segmented column per table column: each group's columns as segments, then the
/// segments of every group transposed.
template <class A>
std::vector<SegmentedColumn<A>> transposeRowGroups(const std::vector<RowGroup<A>>& groups) {
  using C = ColumnSegment<A>;
  std::vector<std::vector<C>> perGroup;
  for (const auto& g : groups) {
    std::vector<C> segs;
    if (const auto* s = std::get_if<SingletonRowGroup<A>>(&g)) {
      for (const auto& x : s->row) segs.push_back(C::singleValueSegment(x));
    } else if (const auto* m = std::get_if<MultiRowGroup<A>>(&g)) {
      for (auto& col : detail::transposeLists(m->rows)) segs.push_back(C::columnSegment(std::move(col)));
    } else {
      for (auto& col : detail::transposeLists(std::get<NullableRowGroup<A>>(g).rows))
        segs.push_back(C::nullableColumnSegment(std::move(col)));
    }
    perGroup.push_back(std::move(segs));
  }
  std::vector<SegmentedColumn<A>> out;
  for (auto& col : detail::transposeLists(perGroup)) out.push_back(SegmentedColumn<A>{std::move(col)});
  return out;
}

/// The group's rows with each cell replaced by its column's function of it, an absent slot by
/// its column's value; a row stops at the shorter of its cells and the pairs.
template <class A, class R, class Fn>
std::vector<std::vector<R>> mapRowGroupColumns(const std::vector<std::pair<R, Fn>>& pairs, const RowGroup<A>& g) {
  std::vector<std::vector<R>> out;
  const auto row = [&](const auto& cells) {
    std::vector<R> r;
    for (std::size_t k = 0; k < std::min(cells.size(), pairs.size()); ++k) {
      if constexpr (std::is_same_v<std::decay_t<decltype(cells[k])>, std::optional<A>>)
        r.push_back(cells[k] ? pairs[k].second(*cells[k]) : pairs[k].first);
      else
        r.push_back(pairs[k].second(cells[k]));
    }
    out.push_back(std::move(r));
  };
  if (const auto* s = std::get_if<SingletonRowGroup<A>>(&g)) {
    row(s->row);
  } else if (const auto* m = std::get_if<MultiRowGroup<A>>(&g)) {
    for (const auto& r : m->rows) row(r);
  } else {
    for (const auto& r : std::get<NullableRowGroup<A>>(g).rows) row(r);
  }
  return out;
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
    for (const auto& r : std::get<NullableRowGroup<A>>(g).rows) out.emplace_back(r.begin(), r.end());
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

template <class A>
std::vector<base::Unit> rowGroupShape(const RowGroup<A>& g) {
  return std::vector<base::Unit>(rowGroupWidth(g));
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

template <class A>
struct base::TagTraits<gridset::ColumnSegment<A>> {
  using tag = gridset::ColumnSegmentF;
  using elem = A;
};
template <class A>
struct base::TagTraits<gridset::SegmentedColumn<A>> {
  using tag = gridset::SegmentedColumnF;
  using elem = A;
};

template <>
struct base::Functor<gridset::ColumnSegmentF> : base::FunctorDefaults<gridset::ColumnSegmentF> {
  template <class Fn, class A>
  static gridset::ColumnSegment<base::Result<Fn&, const A&>> fmap(Fn&& f, const gridset::ColumnSegment<A>& s) {
    return gridset::detail::mapSegment(f, s);
  }
};
template <>
struct base::Functor<gridset::SegmentedColumnF> : base::FunctorDefaults<gridset::SegmentedColumnF> {
  template <class Fn, class A>
  static gridset::SegmentedColumn<base::Result<Fn&, const A&>> fmap(Fn&& f, const gridset::SegmentedColumn<A>& c) {
    gridset::SegmentedColumn<base::Result<Fn&, const A&>> out;
    for (const auto& s : c.segments) out.segments.push_back(gridset::detail::mapSegment(f, s));
    return out;
  }
};

/// The present cells, top to bottom.
template <>
struct base::Foldable<gridset::ColumnSegmentF> : base::FoldableDefaults<gridset::ColumnSegmentF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const gridset::ColumnSegment<A>& x) {
    const auto xs = toList(x);
    for (std::size_t i = xs.size(); i-- > 0;) z = f(xs[i], std::move(z));
    return z;
  }
  template <class A>
  static std::vector<A> toList(const gridset::ColumnSegment<A>& x) {
    std::vector<A> out;
    gridset::detail::forEachPresent(x, [&](const A& a) { out.push_back(a); });
    return out;
  }
  template <class A>
  static std::size_t length(const gridset::ColumnSegment<A>& x) {
    std::size_t n = 0;
    gridset::detail::forEachPresent(x, [&](const A&) { ++n; });
    return n;
  }
};
/// The present cells, top to bottom, segment after segment.
template <>
struct base::Foldable<gridset::SegmentedColumnF> : base::FoldableDefaults<gridset::SegmentedColumnF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const gridset::SegmentedColumn<A>& x) {
    const auto xs = toList(x);
    for (std::size_t i = xs.size(); i-- > 0;) z = f(xs[i], std::move(z));
    return z;
  }
  template <class A>
  static std::vector<A> toList(const gridset::SegmentedColumn<A>& x) {
    std::vector<A> out;
    gridset::detail::forEachPresent(x, [&](const A& a) { out.push_back(a); });
    return out;
  }
  template <class A>
  static std::size_t length(const gridset::SegmentedColumn<A>& x) {
    std::size_t n = 0;
    gridset::detail::forEachPresent(x, [&](const A&) { ++n; });
    return n;
  }
};

/// `SingleValueSegment 1`, `ColumnSegment [..]`, `NullableColumnSegment [Just ..,Nothing]`.
template <class A>
struct base::Show<gridset::ColumnSegment<A>> {
  static void showsPrec(int d, const gridset::ColumnSegment<A>& s, std::string& out) {
    using C = gridset::ColumnSegment<A>;
    base::showParen(out, d >= 11, [&] {
      if (const auto* v = std::get_if<typename C::SingleValueSegment>(&s.segment)) {
        out.append("SingleValueSegment ");
        base::showsPrec(11, v->value, out);
      } else if (const auto* c = std::get_if<typename C::Cells>(&s.segment)) {
        out.append("ColumnSegment ");
        base::showsPrec(11, c->cells, out);
      } else {
        out.append("NullableColumnSegment ");
        base::showsPrec(11, std::get<typename C::NullableColumnSegment>(s.segment).cells, out);
      }
    });
  }
};
template <class A>
struct base::Show<gridset::SegmentedColumn<A>> {
  static void showsPrec(int d, const gridset::SegmentedColumn<A>& c, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      out.append("SegmentedColumn ");
      base::showsPrec(11, c.segments, out);
    });
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace gridset {
using base::operator<<;
}
