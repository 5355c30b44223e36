#pragma once
// Tables: a style, optional column and row headers, and row groups, drawn as lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "base/utf8.hpp"
#include "gridset/column_modifier.hpp"
#include "gridset/columns.hpp"
#include "gridset/detail/render_core.hpp"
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

/// A frame line with its separators resolved: fills h (columns) and hr (row header), borders l
/// and r, j after the row header, one junction per column separator.
struct FrameStrings {
  base::String h, hr, l, r, j;
  std::vector<base::String> js;
};
/// A line of cells: left border l, s after the row header, one junction per column separator,
/// right border r.
struct ContentStrings {
  base::String l, s, r;
  std::vector<base::String> js;
};
/// A titled or labelled cell: its header layout and the cell.
using HeaderCell = std::pair<const HeaderColSpec*, const void*>;

/// Everything the core draws a table from.
struct TableCore {
  const ColSpecs* colSpecs = nullptr;
  CellKind cell{}, title{}, label{};
  const void* face = nullptr;  // the typed side, passed back to the functions below
  GroupSource groups{};
  bool hasColHeader = false, hasRowHeader = false;
  std::vector<HeaderCell> titles, labels;
  /// Column layout items: leaf indices and `FrameShape::separator`.
  std::vector<std::size_t> colItems;
  FrameStrings headerTop, headerSep, groupTop, groupBottom;
  ContentStrings header, body;
  /// Row layout: item i is a group index or `FrameShape::separator`, whose line is
  /// `separatorLine(face, i)`.
  std::size_t rowItems = 0;
  std::size_t (*rowItem)(const void* face, std::size_t i) = nullptr;
  FrameStrings (*separatorLine)(const void* face, std::size_t i) = nullptr;
};
/// Draws the table into `lines` and gives the final column decisions. Frame lines are made once
/// as strings; body cells are written straight into the line, none copied.
FAMILY_EXPORT std::vector<ColModInfo> renderTableCore(const TableCore& t, const LinesKind& k, void* lines);

/// The typed face of the core for one table.
template <class R, class C, class RH, class CH, class A>
class TableFace {
 public:
  explicit TableFace(const TableSpec<R, C, RH, CH, A>& t)
      : t_(t), st_(t.tableStyle), rowHeader_(noneSeparator(t.rowHeader) == nullptr) {}

  template <class B, class Lines>
  std::vector<ColModInfo> render(Lines& lines) {
    TableCore core;
    core.colSpecs = &t_.colSpecs;
    core.cell = cellKind<B, A>;
    core.title = cellKind<B, CH>;
    core.label = cellKind<B, RH>;
    core.face = this;
    core.groups = {this, t_.rowGroups.size(), &group};
    core.hasColHeader = noneSeparator(t_.colHeader) == nullptr;
    core.hasRowHeader = rowHeader_;
    const bool rh = core.hasRowHeader;
    if (core.hasColHeader) {
      titles_ = headerContents(t_.colHeader);
      for (const auto& x : titles_) core.titles.emplace_back(&x.first, &x.second);
    }
    labels_ = headerContents(t_.rowHeader);
    for (const auto& x : labels_) core.labels.emplace_back(&x.first, &x.second);

    // Column layout: the header's shape, or one column per slot of the first group's first row.
    if (core.hasColHeader) {
      colItems_ = flattenHeaderShape(t_.colHeader);
    } else {
      const std::size_t n = t_.rowGroups.empty() ? 0 : rowGroupWidth(t_.rowGroups.front());
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) colItems_.push_back(FlatItem<C>(std::in_place_index<0>, *noneSeparator(t_.colHeader)));
        colItems_.push_back(FlatItem<C>(std::in_place_index<1>, i));
      }
    }
    for (const auto& it : colItems_) core.colItems.push_back(it.index() == 0 ? FrameShape::separator : std::get<1>(it));

    const auto& st = st_;
    if (core.hasColHeader) {
      core.headerTop =
          frame(st.headerTopH.force(), st.bothHeadersT.force(), rh ? st.bothHeadersTL.force() : st.headerTopL.force(),
                st.headerTopR.force(), st.bothHeadersTR.force(), [&](const C& c) { return st.headerTopC(c); });
      core.header = {st.headerL.force(), st.bothHeadersR.force(), st.headerR.force(),
                     junctions([&](const C& c) { return st.headerC(c); })};
      core.headerSep =
          frame(st.headerSepH.force(), st.bothHeadersB.force(), rh ? st.bothHeadersBL.force() : st.headerSepLC.force(),
                st.headerSepRC.force(), st.bothHeadersBR.force(), [&](const C& c) { return st.headerSepC(c, c); });
    } else {
      core.groupTop = frame(st.groupTopH.force(), st.rowHeaderT.force(), st.groupTopL.force(), st.groupTopR.force(),
                            st.bothHeadersTR.force(), [&](const C& c) { return st.groupTopC(c); });
    }
    core.body = {rh ? st.rowHeaderLeftV.force() : st.groupL.force(), st.rowHeaderSepV.force(), st.groupR.force(),
                 junctions([&](const C& c) { return st.groupC(c); })};
    core.groupBottom =
        frame(st.groupBottomH.force(), st.rowHeaderB.force(), rh ? st.rowHeaderLeftB.force() : st.groupBottomL.force(),
              st.groupBottomR.force(), st.rowHeaderSepBC.force(), [&](const C& c) { return st.groupBottomC(c); });

    // Row layout: the row header's shape, or the groups with the separator between two.
    if (rh) {
      rowLayout_ = flattenHeaderShape(t_.rowHeader);
      core.rowItems = rowLayout_.size();
    } else {
      core.rowItems = t_.rowGroups.empty() ? 0 : 2 * t_.rowGroups.size() - 1;
    }
    core.rowItem = &rowItem;
    core.separatorLine = &separatorLine;
    return renderTableCore(core, linesKind<B, Lines>, &lines);
  }

 private:
  static GroupRows group(const void* face, std::size_t i) {
    const RowGroup<A>& g = static_cast<const TableFace*>(face)->t_.rowGroups[i];
    if (const auto* s = std::get_if<SingletonRowGroup<A>>(&g)) return groupRows(&s->row, 1);
    if (const auto* m = std::get_if<MultiRowGroup<A>>(&g)) return groupRows(m->rows);
    return groupRows(std::get<NullableRowGroup<A>>(g).rows);
  }
  static std::size_t rowItem(const void* face, std::size_t i) {
    const auto& self = *static_cast<const TableFace*>(face);
    if (!self.rowHeader_) return i % 2 == 0 ? i / 2 : FrameShape::separator;
    const auto& it = self.rowLayout_[i];
    return it.index() == 0 ? FrameShape::separator : std::get<1>(it);
  }
  static FrameStrings separatorLine(const void* face, std::size_t i) {
    const auto& self = *static_cast<const TableFace*>(face);
    const auto& st = self.st_;
    const R& s = self.rowHeader_ ? std::get<0>(self.rowLayout_[i]) : *noneSeparator(self.t_.rowHeader);
    return self.frame(st.groupSepH(s), st.rowHeaderC(s), self.rowHeader_ ? st.rowHeaderLeftC(s) : st.groupSepLC(s),
                      st.groupSepRC(s), st.rowHeaderSepC(s, s), [&](const C& c) { return st.groupSepC(s, c); });
  }
  // The junction of a column separator on a line kind x: nothing where neither the header nor
  // the body draws the separator, spaces as wide as theirs where the line has none.
  template <class X>
  std::vector<base::String> junctions(const X& x) const {
    std::vector<base::String> js;
    for (const auto& it : colItems_)
      if (const auto* c = std::get_if<0>(&it)) {
        const base::String hc = st_.headerC(*c), gc = st_.groupC(*c);
        if (hc.empty() && gc.empty()) {
          js.emplace_back();
          continue;
        }
        base::String j = x(*c);
        js.push_back(!j.empty() ? std::move(j) : base::String(std::max(hc.size(), gc.size()), U' '));
      }
    return js;
  }
  // A frame line; its junctions only when it is drawn.
  template <class X>
  FrameStrings frame(base::String h, base::String hr, base::String l, base::String r, base::String j,
                     const X& x) const {
    FrameStrings f{std::move(h), std::move(hr), std::move(l), std::move(r), std::move(j), {}};
    if (!f.h.empty() || !f.hr.empty()) f.js = junctions(x);
    return f;
  }

  const TableSpec<R, C, RH, CH, A>& t_;
  const TableStyle<R, C>& st_;
  const bool rowHeader_;
  std::vector<std::pair<HeaderColSpec, CH>> titles_;
  std::vector<std::pair<HeaderColSpec, RH>> labels_;
  std::vector<FlatItem<C>> colItems_;
  std::vector<FlatItem<R>> rowLayout_;
};

template <class B, class Lines, class R, class C, class RH, class CH, class A>
std::vector<ColModInfo> renderTable(const TableSpec<R, C, RH, CH, A>& t, Lines& lines) {
  return TableFace<R, C, RH, CH, A>(t).template render<B>(lines);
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
/// Into character strings, or UTF-8 for UTF-8 body cells (`DefaultOutput`).
template <class R, class C, Cell RH, Cell CH, Cell A>
std::vector<DefaultOutputOf<A>> tableLines(const TableSpec<R, C, RH, CH, A>& t) {
  return tableLinesB<DefaultOutputOf<A>>(t);
}
/// The lines joined with line feeds.
template <StringBuilder B, class R, class C, Cell RH, Cell CH, Cell A>
B tableStringB(const TableSpec<R, C, RH, CH, A>& t) {
  detail::JoinedLines<B> lines;
  detail::renderTable<B>(t, lines);
  return lines.out.finish();
}
/// Into a character string, or UTF-8 for UTF-8 body cells (`DefaultOutput`): a table of
/// `std::string` rows gives a `std::string`.
template <class R, class C, Cell RH, Cell CH, Cell A>
DefaultOutputOf<A> tableString(const TableSpec<R, C, RH, CH, A>& t) {
  return tableStringB<DefaultOutputOf<A>>(t);
}

// The common tables are compiled into the library once: line-style frames, string titles, and
// string or packed-text cells, into character strings, packed text and its builder.
#define GRIDSET_DETAIL_TABLE(PREFIX, B, A)                                                                 \
  PREFIX template FAMILY_EXPORT std::pair<std::vector<B>, std::vector<ColModInfo>> tableLinesBWithCMIs<B>( \
      const TableSpec<LineStyle, LineStyle, base::String, base::String, A>&);                              \
  PREFIX template FAMILY_EXPORT B tableStringB<B>(                                                         \
      const TableSpec<LineStyle, LineStyle, base::String, base::String, A>&);
// UTF-8 cells under UTF-8 titles, into UTF-8.
#define GRIDSET_DETAIL_TABLE_UTF8_TITLES(PREFIX)                                                                    \
  PREFIX template FAMILY_EXPORT std::pair<std::vector<std::string>, std::vector<ColModInfo>>                        \
  tableLinesBWithCMIs<std::string>(const TableSpec<LineStyle, LineStyle, base::String, std::string, std::string>&); \
  PREFIX template FAMILY_EXPORT std::string tableStringB<std::string>(                                              \
      const TableSpec<LineStyle, LineStyle, base::String, std::string, std::string>&);
#define GRIDSET_DETAIL_TABLES(PREFIX)                           \
  GRIDSET_DETAIL_TABLE(PREFIX, base::String, base::String)      \
  GRIDSET_DETAIL_TABLE(PREFIX, base::Text, base::String)        \
  GRIDSET_DETAIL_TABLE(PREFIX, base::TextBuilder, base::String) \
  GRIDSET_DETAIL_TABLE(PREFIX, base::String, base::Text)        \
  GRIDSET_DETAIL_TABLE(PREFIX, base::Text, base::Text)          \
  GRIDSET_DETAIL_TABLE(PREFIX, base::TextBuilder, base::Text)   \
  GRIDSET_DETAIL_TABLE(PREFIX, std::string, std::string)        \
  GRIDSET_DETAIL_TABLE_UTF8_TITLES(PREFIX)
GRIDSET_DETAIL_TABLES(extern)
// Assembled in the library for the same cells, as a user's program passes a ready-made style.
#define GRIDSET_DETAIL_TABLE_SPEC(PREFIX, CH, A)                                                         \
  PREFIX template FAMILY_EXPORT TableSpec<LineStyle, LineStyle, base::String, CH, A> columnHeaderTableS( \
      ColSpecs, TableStyle<LineStyle, LineStyle>, HeaderSpec<LineStyle, CH>, std::vector<RowGroup<A>>);
#define GRIDSET_DETAIL_TABLE_SPECS(PREFIX)                      \
  GRIDSET_DETAIL_TABLE_SPEC(PREFIX, base::String, base::String) \
  GRIDSET_DETAIL_TABLE_SPEC(PREFIX, base::String, base::Text)   \
  GRIDSET_DETAIL_TABLE_SPEC(PREFIX, std::string, std::string)
GRIDSET_DETAIL_TABLE_SPECS(extern)

}  // namespace gridset
