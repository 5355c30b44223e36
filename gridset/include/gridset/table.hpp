#pragma once
// Tables: a style, optional column and row headers, and row groups, drawn as lines.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "base/utf8.hpp"
#include "gridset/column_modifier.hpp"
#include "gridset/columns.hpp"
#include "gridset/grid.hpp"
#include "gridset/header.hpp"
#include "gridset/row_group.hpp"
#include "gridset/string_builder.hpp"
#include "gridset/style.hpp"

namespace gridset {

/// Column layouts as a finite prefix and, optionally, one layout repeated without
/// end (read by index; no endless list is built).
struct ColSpecs {
  std::vector<ColSpec> prefix;
  std::optional<ColSpec> rest;
  ColSpecs() = default;
  ColSpecs(std::vector<ColSpec> p) : prefix(std::move(p)) {}  // NOLINT: a plain list converts
  /// The layout of column k, or nothing past the end.
  const ColSpec* at(std::size_t k) const { return k < prefix.size() ? &prefix[k] : rest ? &*rest : nullptr; }
  /// How many of the first n columns have a layout.
  std::size_t available(std::size_t n) const { return rest ? n : std::min(n, prefix.size()); }
};

/// Everything one table needs: separators R (rows) and C (columns), row labels RH, column titles
/// CH and cells A.
template <class R, class C, class RH, class CH, class A>
struct TableSpec {
  ColSpecs colSpecs;
  TableStyle<R, C> tableStyle;
  HeaderSpec<R, RH> rowHeader;
  HeaderSpec<C, CH> colHeader;
  std::vector<RowGroup<A>> rowGroups;
};

/// All five fields.
template <class R, class C, class RH, class CH, class A>
TableSpec<R, C, RH, CH, A> fullTableS(ColSpecs specs, TableStyle<R, C> style, HeaderSpec<R, RH> rh,
                                      HeaderSpec<C, CH> ch, std::vector<RowGroup<A>> groups) {
  return {std::move(specs), std::move(style), std::move(rh), std::move(ch), std::move(groups)};
}
/// A column header, no row header.
template <class R, class C, class CH, class A>
TableSpec<R, C, base::String, CH, A> columnHeaderTableS(ColSpecs specs, TableStyle<R, C> style, HeaderSpec<C, CH> ch,
                                                        std::vector<RowGroup<A>> groups) {
  return {std::move(specs), std::move(style), noneH<R, base::String>(), std::move(ch), std::move(groups)};
}
/// No headers.
template <class R, class C, class A>
TableSpec<R, C, base::String, base::String, A> headerlessTableS(ColSpecs specs, TableStyle<R, C> style,
                                                                std::vector<RowGroup<A>> groups) {
  return {std::move(specs), std::move(style), noneH<R, base::String>(), noneH<C, base::String>(), std::move(groups)};
}
/// No headers, every column `defColSpec`.
template <class R, class C, class A>
TableSpec<R, C, base::String, base::String, A> simpleTableS(TableStyle<R, C> style, std::vector<RowGroup<A>> groups) {
  ColSpecs all;
  all.rest = defColSpec();
  return headerlessTableS(std::move(all), std::move(style), std::move(groups));
}

/// A line element: a separator string or a rendered piece.
template <class B>
using LineElement = std::variant<base::String, B>;

/// Left border, optional row header part (padded by q, then s), every element after p, p, right.
template <StringBuilder B>
B horizontalDetailLine(std::u32string_view p, std::u32string_view q, std::u32string_view l, std::u32string_view r,
                       std::u32string_view s, const std::optional<B>& h, const std::vector<LineElement<B>>& es) {
  detail::Sink<B> out;
  out.string(l);
  if (h) {
    out.string(q);
    out.out(*h);
    out.string(q);
    out.string(s);
  }
  for (const auto& e : es) {
    out.string(p);
    if (const auto* str = std::get_if<0>(&e))
      out.string(*str);
    else
      out.out(std::get<1>(e));
  }
  out.string(p);
  out.string(r);
  return out.finish();
}
/// A line of cells: one space of padding around every element.
template <StringBuilder B>
B horizontalContentLine(std::u32string_view l, std::u32string_view r, std::u32string_view s, const std::optional<B>& h,
                        const std::vector<LineElement<B>>& es) {
  return horizontalDetailLine<B>(U" ", U" ", l, r, s, h, es);
}
/// A header cell placed by its own position, never aligned at a character.
template <StringBuilder B, Cell X>
B headerCellModifier(const HeaderColSpec& hs, const CutMark& d, const ColModInfo& m, const X& x) {
  return columnModifier<B>(hs.position, hs.cutMark ? *hs.cutMark : d, unalignedCMI(m), x);
}

namespace detail {
/// `s` repeated to exactly n characters (a space when s is empty); nothing for n ≤ 0.
FAMILY_EXPORT base::String horizontalFill(const base::String& s, std::int64_t n);

/// The columns of a table's frame once its separators are resolved: what the drawing of frame
/// lines needs, whatever the cell and separator types.
struct FrameShape {
  static constexpr std::size_t separator = static_cast<std::size_t>(-1);
  /// Column layout items in order: a leaf index, or `separator`.
  std::vector<std::size_t> items;
  /// The width of each column decision.
  std::vector<std::int64_t> widths;
  bool rowHeader = false;
  std::int64_t rowHeaderWidth = 0;
};
/// A frame line: fill h over the columns, hr over the row header, borders l and r, j after the
/// row header and one junction of `js` per separator; nothing when both fills are empty.
FAMILY_EXPORT std::optional<base::String> frameLine(const FrameShape& f, const base::String& h, const base::String& hr,
                                                    const base::String& l, const base::String& r, const base::String& j,
                                                    const std::vector<base::String>& js);
/// What a line of cells writes before each layout item (a space, and a separator's junction) and
/// after the last one (a space and the right border r).
struct ContentGlue {
  std::vector<base::String> before;
  base::String tail;
};
FAMILY_EXPORT ContentGlue contentGlue(const FrameShape& f, const std::vector<base::String>& js, const base::String& r);
}  // namespace detail

namespace detail {

/// Calls f with each row of a group, by reference: a row is a vector of cells or of slots.
template <class A, class F>
void forEachRow(const RowGroup<A>& g, F&& f) {
  if (const auto* s = std::get_if<SingletonRowGroup<A>>(&g)) {
    f(s->row);
  } else if (const auto* m = std::get_if<MultiRowGroup<A>>(&g)) {
    for (const auto& r : m->rows) f(r);
  } else {
    for (const auto& r : std::get<NullableRowGroup<A>>(g).rows) f(r);
  }
}
template <class A>
const A* slotCell(const A& a) {
  return &a;
}
template <class A>
const A* slotCell(const std::optional<A>& a) {
  return a ? &*a : nullptr;
}

/// A column of borrowed cells, read as cells.
template <class A>
struct BorrowedColumn {
  struct Iter {
    const A* const* p;
    const A& operator*() const { return **p; }
    Iter& operator++() {
      ++p;
      return *this;
    }
    bool operator!=(const Iter& o) const { return p != o.p; }
  };
  std::vector<const A*> cells;
  Iter begin() const { return {cells.data()}; }
  Iter end() const { return {cells.data() + cells.size()}; }
};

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

/// Draws the table line by line into `lines` and gives the final column decisions. Frame lines
/// are made once as strings; body cells are written straight into the line, none copied.
template <class B, class Lines, class R, class C, class RH, class CH, class A>
std::vector<ColModInfo> renderTable(const TableSpec<R, C, RH, CH, A>& t, Lines& lines) {
  const TableStyle<R, C>& st = t.tableStyle;
  // Body decisions over present cells, then widened for titles.
  std::vector<BorrowedColumn<A>> columns;
  for (const auto& g : t.rowGroups)
    forEachRow(g, [&](const auto& row) {
      if (row.size() > columns.size()) columns.resize(row.size());
      for (std::size_t k = 0; k < row.size(); ++k)
        if (const A* c = slotCell(row[k])) columns[k].cells.push_back(c);
    });
  std::vector<ColModInfo> ds;
  for (std::size_t k = 0; k < t.colSpecs.available(columns.size()); ++k) {
    const ColSpec& cs = *t.colSpecs.at(k);
    ds.push_back(deriveColModInfoFromColumnLA(std::pair{cs.lenSpec, cs.alignSpec}, columns[k]));
  }
  columns = {};
  const bool hasColHeader = noneSeparator(t.colHeader) == nullptr;
  std::vector<std::pair<HeaderColSpec, CH>> titles;
  if (hasColHeader) {
    titles = headerContents(t.colHeader);
    std::vector<ColModInfo> fin;
    for (std::size_t k = 0; k < std::min(titles.size(), ds.size()); ++k)
      fin.push_back(ensureWidthOfCMI(titles[k].second, t.colSpecs.at(k)->position, ds[k]));
    ds = std::move(fin);
  }
  std::vector<std::int64_t> widths;
  for (const auto& d : ds) widths.push_back(widthCMI(d));

  const bool hasRowHeader = noneSeparator(t.rowHeader) == nullptr;
  const auto labels = headerContents(t.rowHeader);
  std::int64_t rowHeaderWidth = std::numeric_limits<std::int64_t>::min();
  for (const auto& l : labels) rowHeaderWidth = std::max(rowHeaderWidth, visibleLength(l.second));

  // Column layout: the header's shape, or one column per slot of the first group's first row.
  std::vector<FlatItem<C>> colItems;
  if (hasColHeader) {
    colItems = flattenHeaderShape(t.colHeader);
  } else {
    const std::size_t n = t.rowGroups.empty() ? 0 : rowGroupWidth(t.rowGroups.front());
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) colItems.push_back(FlatItem<C>(std::in_place_index<0>, *noneSeparator(t.colHeader)));
      colItems.push_back(FlatItem<C>(std::in_place_index<1>, i));
    }
  }
  const auto junction = [&](const C& c, const auto& x) -> base::String {
    const base::String hc = st.headerC(c), gc = st.groupC(c);
    if (hc.empty() && gc.empty()) return {};
    base::String j = x(c);
    if (!j.empty()) return j;
    return base::String(std::max(hc.size(), gc.size()), U' ');
  };
  // The junction strings of a line kind, one per column layout item, computed once per kind.
  const auto junctions = [&](const auto& x) {
    std::vector<base::String> js;
    for (const auto& it : colItems)
      if (const auto* c = std::get_if<0>(&it)) js.push_back(junction(*c, x));
    return js;
  };
  FrameShape shape;
  for (const auto& it : colItems) shape.items.push_back(it.index() == 0 ? FrameShape::separator : std::get<1>(it));
  shape.widths = widths;
  shape.rowHeader = hasRowHeader;
  shape.rowHeaderWidth = rowHeaderWidth;
  const auto horizontal = [&](const base::String& h, const base::String& hr, const base::String& l,
                              const base::String& r, const base::String& j, const auto& x) {
    if (h.empty() && hr.empty()) return;
    if (auto line = frameLine(shape, h, hr, l, r, j, junctions(x))) {
      lines.begin().string(*line);
      lines.end();
    }
  };
  const auto glue = [&](const std::vector<base::String>& js, const base::String& r) {
    return contentGlue(shape, js, r);
  };
  const auto content = [&](const base::String& l, const base::String& s, const ContentGlue& g, const auto& part,
                           std::size_t slots, const auto& slot) {
    Sink<B>& out = lines.begin();
    out.string(l);
    if (hasRowHeader) {
      out.string(U" ");
      part(out);
      out.string(U" ");
      out.string(s);
    }
    for (std::size_t i = 0; i < shape.items.size(); ++i) {
      out.string(g.before[i]);
      if (const std::size_t k = shape.items[i]; k < slots) slot(out, k);
    }
    out.string(g.tail);
    lines.end();
  };

  // Top border and header.
  if (hasColHeader) {
    horizontal(st.headerTopH.force(), st.bothHeadersT.force(),
               hasRowHeader ? st.bothHeadersTL.force() : st.headerTopL.force(), st.headerTopR.force(),
               st.bothHeadersTR.force(), [&](const C& c) { return st.headerTopC(c); });
    const ContentGlue g = glue(junctions([&](const C& c) { return st.headerC(c); }), st.headerR.force());
    content(
        st.headerL.force(), st.bothHeadersR.force(), g, [&](Sink<B>& out) { out.spaces(rowHeaderWidth); },
        std::min(titles.size(), ds.size()),
        [&](Sink<B>& out, std::size_t k) {
          const HeaderColSpec& hs = titles[k].first;
          const CutMark& cm = hs.cutMark ? *hs.cutMark : t.colSpecs.at(k)->cutMark;
          const ColModInfo d = unalignedCMI(ds[k]);
          writeCellMod<B>(out, cm, titles[k].second, columnMod(hs.position, cm, d, titles[k].second));
        });
    horizontal(st.headerSepH.force(), st.bothHeadersB.force(),
               hasRowHeader ? st.bothHeadersBL.force() : st.headerSepLC.force(), st.headerSepRC.force(),
               st.bothHeadersBR.force(), [&](const C& c) { return st.headerSepC(c, c); });
  } else {
    horizontal(st.groupTopH.force(), st.rowHeaderT.force(), st.groupTopL.force(), st.groupTopR.force(),
               st.bothHeadersTR.force(), [&](const C& c) { return st.groupTopC(c); });
  }

  // Body: one block per row layout leaf, row separator lines between them.
  const ContentGlue bodyGlue = glue(junctions([&](const C& c) { return st.groupC(c); }), st.groupR.force());
  const base::String& bodyL = hasRowHeader ? st.rowHeaderLeftV.force() : st.groupL.force();
  const base::String& bodyS = st.rowHeaderSepV.force();
  std::vector<const ColSpec*> specs;
  for (std::size_t k = 0; k < ds.size(); ++k) specs.push_back(t.colSpecs.at(k));
  const auto block = [&](const RowGroup<A>& g, const std::pair<HeaderColSpec, RH>* label) {
    bool firstRow = true;
    forEachRow(g, [&](const auto& row) {
      const bool labelled = firstRow && label;
      firstRow = false;
      content(
          bodyL, bodyS, bodyGlue,
          [&](Sink<B>& out) {
            if (!labelled) {
              out.spaces(rowHeaderWidth);
              return;
            }
            const CutMark& cm = label->first.cutMark ? *label->first.cutMark : noCutMark();
            const ColModInfo d = FillTo{rowHeaderWidth};
            writeCellMod<B>(out, cm, label->second, columnMod(label->first.position, cm, d, label->second));
          },
          std::min(row.size(), ds.size()),
          [&](Sink<B>& out, std::size_t k) {
            const A* c = slotCell(row[k]);
            if (!c) {
              out.spaces(widths[k]);
              return;
            }
            const ColSpec& cs = *specs[k];
            writeCellMod<B>(out, cs.cutMark, *c, columnMod(cs.position, cs.cutMark, ds[k], *c));
          });
    });
  };
  const auto separatorLine = [&](const R& s) {
    horizontal(st.groupSepH(s), st.rowHeaderC(s), hasRowHeader ? st.rowHeaderLeftC(s) : st.groupSepLC(s),
               st.groupSepRC(s), st.rowHeaderSepC(s, s), [&](const C& c) { return st.groupSepC(s, c); });
  };
  if (hasRowHeader) {
    const RowGroup<A> emptyRow = SingletonRowGroup<A>{};
    for (const auto& it : flattenHeaderShape(t.rowHeader)) {
      if (const auto* s = std::get_if<0>(&it)) {
        separatorLine(*s);
      } else {
        const std::size_t i = std::get<1>(it);
        block(i < t.rowGroups.size() ? t.rowGroups[i] : emptyRow, &labels[i]);
      }
    }
  } else {
    for (std::size_t i = 0; i < t.rowGroups.size(); ++i) {
      if (i > 0) separatorLine(*noneSeparator(t.rowHeader));
      block(t.rowGroups[i], nullptr);
    }
  }
  horizontal(st.groupBottomH.force(), st.rowHeaderB.force(),
             hasRowHeader ? st.rowHeaderLeftB.force() : st.groupBottomL.force(), st.groupBottomR.force(),
             st.rowHeaderSepBC.force(), [&](const C& c) { return st.groupBottomC(c); });
  return ds;
}

}  // namespace detail

/// The lines of the table and its final column decisions.
template <StringBuilder B, class R, class C, Cell RH, Cell CH, Cell A>
std::pair<std::vector<B>, std::vector<ColModInfo>> tableLinesBWithCMIs(const TableSpec<R, C, RH, CH, A>& t) {
  detail::SeparateLines<B> lines;
  auto ds = detail::renderTable<B>(t, lines);
  return {std::move(lines.lines), std::move(ds)};
}

/// The lines of the table.
template <StringBuilder B, class R, class C, Cell RH, Cell CH, Cell A>
std::vector<B> tableLinesB(const TableSpec<R, C, RH, CH, A>& t) {
  return tableLinesBWithCMIs<B>(t).first;
}
template <class R, class C, Cell RH, Cell CH, Cell A>
std::vector<base::String> tableLines(const TableSpec<R, C, RH, CH, A>& t) {
  return tableLinesB<base::String>(t);
}
/// The lines joined with line feeds.
template <StringBuilder B, class R, class C, Cell RH, Cell CH, Cell A>
B tableStringB(const TableSpec<R, C, RH, CH, A>& t) {
  detail::JoinedLines<B> lines;
  detail::renderTable<B>(t, lines);
  return lines.out.finish();
}
template <class R, class C, Cell RH, Cell CH, Cell A>
base::String tableString(const TableSpec<R, C, RH, CH, A>& t) {
  return tableStringB<base::String>(t);
}

// The common tables are compiled into the library once: line-style frames, string titles, and
// string or packed-text cells, into character strings, packed text and its builder.
#define GRIDSET_DETAIL_TABLE(PREFIX, B, A)                                                                 \
  PREFIX template FAMILY_EXPORT std::pair<std::vector<B>, std::vector<ColModInfo>> tableLinesBWithCMIs<B>( \
      const TableSpec<LineStyle, LineStyle, base::String, base::String, A>&);                              \
  PREFIX template FAMILY_EXPORT B tableStringB<B>(                                                         \
      const TableSpec<LineStyle, LineStyle, base::String, base::String, A>&);
#define GRIDSET_DETAIL_TABLES(PREFIX)                           \
  GRIDSET_DETAIL_TABLE(PREFIX, base::String, base::String)      \
  GRIDSET_DETAIL_TABLE(PREFIX, base::Text, base::String)        \
  GRIDSET_DETAIL_TABLE(PREFIX, base::TextBuilder, base::String) \
  GRIDSET_DETAIL_TABLE(PREFIX, base::String, base::Text)        \
  GRIDSET_DETAIL_TABLE(PREFIX, base::Text, base::Text)          \
  GRIDSET_DETAIL_TABLE(PREFIX, base::TextBuilder, base::Text)
GRIDSET_DETAIL_TABLES(extern)

}  // namespace gridset
