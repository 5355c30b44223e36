#pragma once
// What the compiled loops of grids and tables see of cells, rows and outputs: small tables of
// functions made once per type by the typed side, so one loop in the library lays out every
// cell, separator and output type; cells are borrowed by address, never copied.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "gridset/align_info.hpp"
#include "gridset/cell.hpp"
#include "gridset/column_modifier.hpp"
#include "gridset/columns.hpp"
#include "gridset/detail/cell_core.hpp"
#include "gridset/detail/sink.hpp"
#include "gridset/row_group.hpp"

namespace gridset::detail {

template <class A>
const A* slotCell(const A& a) {
  return &a;
}
template <class A>
const A* slotCell(const std::optional<A>& a) {
  return a ? &*a : nullptr;
}

/// Every line its own output.
template <class B>
struct SeparateLines {
  std::vector<B> lines;
  Sink<B> cur;
  Sink<B>& begin() { return cur; }
  void end() {
    lines.push_back(cur.finish());
    cur = Sink<B>{};
  }
};
/// All lines in one output, a line feed between two.
template <class B>
struct JoinedLines {
  Sink<B> out;
  bool first = true;
  Sink<B>& begin() {
    if (!first) out.string(U"\n");
    first = false;
    return out;
  }
  void end() {}
};

/// A cell type: its width, its measure at a predicate, and its writing into a line (a Sink<B>)
/// by a column's decision (one call a cell).
enum class Utf8Held : std::uint8_t { None, String, View };
struct CellKind {
  std::int64_t (*length)(const void* cell);
  AlignInfo (*measure)(const std::function<bool(char32_t)>& p, const void* cell);
  void (*write)(void* line, const void* cell, Position<H> p, const CutMark& cm, const ColModInfo& d);
  /// How the cells hold UTF-8, if they do: a loop writing bytes then reads and lays out such
  /// cells itself, without a call a cell.
  Utf8Held utf8;
};
template <class X>
inline constexpr Utf8Held utf8HeldBy = std::is_same_v<X, std::string>        ? Utf8Held::String
                                       : std::is_same_v<X, std::string_view> ? Utf8Held::View
                                                                             : Utf8Held::None;
/// The bytes of a cell that holds UTF-8 (`h` not None).
inline std::string_view utf8At(Utf8Held h, const void* c) noexcept {
  return h == Utf8Held::String ? std::string_view(*static_cast<const std::string*>(c))
                               : *static_cast<const std::string_view*>(c);
}
template <class B, class X>
inline constexpr CellKind cellKind{
    [](const void* c) { return visibleLength(*static_cast<const X*>(c)); },
    [](const std::function<bool(char32_t)>& p, const void* c) {
      return measureAlignment(p, *static_cast<const X*>(c));
    },
    [](void* line, const void* c, Position<H> p, const CutMark& cm, const ColModInfo& d) {
      const X& x = *static_cast<const X*>(c);
      Sink<B>& sink = *static_cast<Sink<B>*>(line);
      if constexpr (std::is_same_v<X, std::string> || std::is_same_v<X, std::string_view>) {
        // A UTF-8 cell is checked and counted once for both its decision and its writing.
        using U = CellOps<std::string_view>;
        const std::string_view s = x;
        if (const std::int64_t n = U::lengthIfWellFormed(s); n >= 0) {
          const Mod m = columnModBy(p, cm, d, n,
                                    [&](const std::function<bool(char32_t)>& pr) { return measureAlignment(pr, s); });
          writeMarked(sink, cm, m, [&] { U::writeValid(sink, s, m.l, m.r); });
          return;
        }
      }
      writeCellMod<B>(sink, cm, x, columnMod(p, cm, d, x));
    },
    utf8HeldBy<X>};

/// The slots of one row: `size` of them, `GroupRows::slotSize` bytes apart from `first`; for
/// UTF-8 cells counted ahead, `positions` holds each one's positions (or kUncounted).
struct RowSlots {
  const void* first;
  std::size_t size;
  const std::uint32_t* positions = nullptr;
};
/// The rows of one group: `count` rows of `src`, row i's slots given by `row`; `cell` gives the
/// cell of a slot, null for an absent one (itself null where every slot holds a cell, so that a
/// loop reaches a cell without a call).
struct GroupRows {
  const void* src;
  std::size_t count;
  RowSlots (*row)(const void* src, std::size_t i);
  std::size_t slotSize;
  const void* (*cell)(const void* slot);
};
/// Slot k of row r: its cell, or null.
inline const void* slotAt(const GroupRows& rows, const RowSlots& r, std::size_t k) {
  const void* s = static_cast<const char*>(r.first) + k * rows.slotSize;
  return rows.cell ? rows.cell(s) : s;
}
template <class X>
constexpr auto cellOfSlot() -> const void* (*)(const void*) {
  if constexpr (std::is_same_v<decltype(slotCell(std::declval<const X&>())), const X*>)
    return nullptr;
  else
    return [](const void* s) -> const void* { return slotCell(*static_cast<const X*>(s)); };
}
/// `count` rows held as vectors, from `rows`.
template <class X>
GroupRows groupRows(const std::vector<X>* rows, std::size_t count) {
  return {rows, count,
          [](const void* src, std::size_t i) {
            const std::vector<X>& r = static_cast<const std::vector<X>*>(src)[i];
            return RowSlots{r.data(), r.size()};
          },
          sizeof(X), cellOfSlot<X>()};
}
/// The rows of a group's block.
template <class X>
GroupRows groupRows(const RowList<X>& rows) {
  return {&rows, rows.size(),
          [](const void* src, std::size_t i) {
            const RowList<X>& l = *static_cast<const RowList<X>*>(src);
            const std::span<const X> r = l[i];
            const std::uint32_t* p = cellPositions(l);
            return RowSlots{r.data(), r.size(), p ? p + (r.data() - l.cells().data()) : nullptr};
          },
          sizeof(X), cellOfSlot<X>()};
}

/// Where the lines go: `begin` gives the line to write (a Sink<B>), `end` closes it.
/// For an output of UTF-8 bytes (`bytes`) the line is a Sink<std::string>, which the loop writes
/// itself: the repeated glue of a line as UTF-8 made once, and cells held as UTF-8.
struct LinesKind {
  void* (*begin)(void* lines);
  void (*end)(void* lines);
  void (*string)(void* line, std::u32string_view s);
  void (*spaces)(void* line, std::int64_t n);
  bool bytes;
  /// Room for about n more units of output, where the lines are joined into one.
  void (*reserve)(void* lines, std::size_t n);
};
template <class Lines>
void reserveLines(Lines& ls, std::size_t n) {
  if constexpr (requires { ls.out.reserveMore(n); })
    ls.out.reserveMore(n);
  else if constexpr (requires { ls.out.acc.reserve(n); })
    ls.out.acc.reserve(ls.out.acc.size() + n);
}
template <class B, class Lines>
inline constexpr LinesKind linesKind{[](void* ls) -> void* { return &static_cast<Lines*>(ls)->begin(); },
                                     [](void* ls) { static_cast<Lines*>(ls)->end(); },
                                     [](void* line, std::u32string_view s) { static_cast<Sink<B>*>(line)->string(s); },
                                     [](void* line, std::int64_t n) { static_cast<Sink<B>*>(line)->spaces(n); },
                                     std::is_same_v<B, std::string>,
                                     [](void* ls, std::size_t n) { reserveLines(*static_cast<Lines*>(ls), n); }};

/// Row groups, reached one at a time.
struct GroupSource {
  const void* face;
  std::size_t count;
  GroupRows (*group)(const void* face, std::size_t i);
};
/// The most slots of any row.
FAMILY_EXPORT std::size_t rowsWidth(const GroupSource& groups);
/// The decisions of columns laid out by `specs` over the present cells, in one pass over the rows.
FAMILY_EXPORT std::vector<ColModInfo> measureColumns(const std::vector<const ColSpec*>& specs, const CellKind& cell,
                                                     const GroupSource& groups);
/// The rows of a grid laid out into `lines`, cells joined by one space, and the column decisions.
FAMILY_EXPORT std::vector<ColModInfo> renderGridCore(const std::vector<ColSpec>& specs, const GroupRows& rows,
                                                     const CellKind& cell, const LinesKind& out, void* lines);

}  // namespace gridset::detail
