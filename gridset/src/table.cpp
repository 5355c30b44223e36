#include "gridset/table.hpp"

#include <algorithm>
#include <limits>

namespace gridset::detail {

base::String horizontalFill(const base::String& s, std::int64_t n) {
  if (n <= 0) return {};
  const base::String unit = s.empty() ? base::String(U" ") : s;
  const auto len = static_cast<std::int64_t>(unit.size());
  base::String out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::int64_t q = n / len; q > 0; --q) out += unit;
  out.append(unit, 0, static_cast<std::size_t>(n % len));
  return out;
}

std::optional<base::String> frameLine(const FrameShape& f, const base::String& h, const base::String& hr,
                                      const base::String& l, const base::String& r, const base::String& j,
                                      const std::vector<base::String>& js) {
  if (h.empty() && hr.empty()) return std::nullopt;
  std::vector<LineElement<base::String>> es;
  es.reserve(f.items.size());
  std::size_t ji = 0;
  for (std::size_t i : f.items) {
    if (i == FrameShape::separator)
      es.emplace_back(std::in_place_index<0>, js[ji++]);
    else
      es.emplace_back(std::in_place_index<1>, i < f.widths.size() ? horizontalFill(h, f.widths[i]) : base::String());
  }
  std::optional<base::String> part;
  if (f.rowHeader) part = horizontalFill(hr, f.rowHeaderWidth);
  return horizontalDetailLine<base::String>(h, hr, l, r, j, part, es);
}

ContentGlue contentGlue(const FrameShape& f, const std::vector<base::String>& js, const base::String& r) {
  ContentGlue g;
  g.before.reserve(f.items.size());
  std::size_t ji = 0;
  for (std::size_t i : f.items) g.before.push_back(i == FrameShape::separator ? U" " + js[ji++] : base::String(U" "));
  g.tail = U" " + r;
  return g;
}

std::vector<ColModInfo> renderTableCore(const TableCore& t, const LinesKind& out, void* lines) {
  // Body decisions over present cells, one pass over the rows, then widened for titles.
  std::size_t width = 0;
  for (std::size_t g = 0; g < t.groups; ++g) {
    const GroupRows rows = t.group(t.face, g);
    for (std::size_t i = 0; i < rows.count; ++i)
      width = std::max(width, rows.size(static_cast<const char*>(rows.first) + i * rows.stride));
  }
  const std::size_t n = t.colSpecs->available(width);
  std::vector<std::pair<LenSpec, AlignSpec>> las;
  las.reserve(n);
  for (std::size_t k = 0; k < n; ++k) las.emplace_back(t.colSpecs->at(k)->lenSpec, t.colSpecs->at(k)->alignSpec);
  std::vector<ColumnMeasure> measures(las.begin(), las.end());
  bool anyMeasured = false;
  for (const auto& m : measures) anyMeasured = anyMeasured || m.alignPredicate() || m.wantsLength();
  for (std::size_t g = 0; anyMeasured && g < t.groups; ++g) {
    const GroupRows rows = t.group(t.face, g);
    for (std::size_t i = 0; i < rows.count; ++i) {
      const void* row = static_cast<const char*>(rows.first) + i * rows.stride;
      const std::size_t m = std::min(rows.size(row), n);
      for (std::size_t k = 0; k < m; ++k) {
        const void* c = rows.slot(row, k);
        if (!c) continue;
        ColumnMeasure& cm = measures[k];
        if (const auto* p = cm.alignPredicate())
          cm.addAlignment(t.cell.measure(*p, c));
        else if (cm.wantsLength())
          cm.addLength(t.cell.length(c));
      }
    }
  }
  std::vector<ColModInfo> ds;
  ds.reserve(n);
  for (const auto& m : measures) ds.push_back(m.result());
  if (t.hasColHeader) {
    std::vector<ColModInfo> fin;
    for (std::size_t k = 0; k < std::min(t.titles.size(), ds.size()); ++k)
      fin.push_back(ensureWidthCMI(t.title.length(t.titles[k].second), t.colSpecs->at(k)->position, ds[k]));
    ds = std::move(fin);
  }
  FrameShape shape;
  shape.items = t.colItems;
  for (const auto& d : ds) shape.widths.push_back(widthCMI(d));
  shape.rowHeader = t.hasRowHeader;
  shape.rowHeaderWidth = std::numeric_limits<std::int64_t>::min();
  for (const auto& l : t.labels) shape.rowHeaderWidth = std::max(shape.rowHeaderWidth, t.label.length(l.second));
  const std::vector<std::int64_t>& widths = shape.widths;
  const std::int64_t rowHeaderWidth = shape.rowHeaderWidth;

  const auto horizontal = [&](const FrameStrings& f) {
    if (f.h.empty() && f.hr.empty()) return;
    if (auto line = frameLine(shape, f.h, f.hr, f.l, f.r, f.j, f.js)) {
      out.string(out.begin(lines), *line);
      out.end(lines);
    }
  };
  // One cell of a kind by its header or column layout.
  const auto write = [&](void* line, const CellKind& kind, const void* c, Position<H> p, const CutMark& cm,
                         const ColModInfo& d) {
    kind.write(line, cm, c, columnModBy(p, cm, d, kind.length(c), [&](const std::function<bool(char32_t)>& pr) {
                 return kind.measure(pr, c);
               }));
  };
  const auto content = [&](const ContentStrings& cs, const ContentGlue& g, const auto& part, std::size_t slots,
                           const auto& slot) {
    void* line = out.begin(lines);
    out.string(line, cs.l);
    if (t.hasRowHeader) {
      out.string(line, U" ");
      part(line);
      out.string(line, U" ");
      out.string(line, cs.s);
    }
    for (std::size_t i = 0; i < shape.items.size(); ++i) {
      out.string(line, g.before[i]);
      if (const std::size_t k = shape.items[i]; k < slots) slot(line, k);
    }
    out.string(line, g.tail);
    out.end(lines);
  };

  // Top border and header.
  if (t.hasColHeader) {
    horizontal(t.headerTop);
    content(
        t.header, contentGlue(shape, t.header.js, t.header.r), [&](void* line) { out.spaces(line, rowHeaderWidth); },
        std::min(t.titles.size(), ds.size()),
        [&](void* line, std::size_t k) {
          const HeaderColSpec& hs = *t.titles[k].first;
          write(line, t.title, t.titles[k].second, hs.position, hs.cutMark ? *hs.cutMark : t.colSpecs->at(k)->cutMark,
                unalignedCMI(ds[k]));
        });
    horizontal(t.headerSep);
  } else {
    horizontal(t.groupTop);
  }

  // Body: one block per row layout leaf, row separator lines between them.
  const ContentGlue bodyGlue = contentGlue(shape, t.body.js, t.body.r);
  std::vector<const ColSpec*> specs;
  for (std::size_t k = 0; k < ds.size(); ++k) specs.push_back(t.colSpecs->at(k));
  const CutMark none = noCutMark();
  const auto block = [&](const GroupRows& rows, const HeaderCell* label) {
    for (std::size_t i = 0; i < rows.count; ++i) {
      const void* row = static_cast<const char*>(rows.first) + i * rows.stride;
      const bool labelled = i == 0 && label;
      content(
          t.body, bodyGlue,
          [&](void* line) {
            if (!labelled) {
              out.spaces(line, rowHeaderWidth);
              return;
            }
            const HeaderColSpec& hs = *label->first;
            write(line, t.label, label->second, hs.position, hs.cutMark ? *hs.cutMark : none, FillTo{rowHeaderWidth});
          },
          std::min(rows.size(row), ds.size()),
          [&](void* line, std::size_t k) {
            const void* c = rows.slot(row, k);
            if (!c) {
              out.spaces(line, widths[k]);
              return;
            }
            const ColSpec& cs = *specs[k];
            write(line, t.cell, c, cs.position, cs.cutMark, ds[k]);
          });
    }
  };
  // A leaf of the row header past the last group labels one empty row.
  const GroupRows emptyRow{nullptr, 1, 0, [](const void*) -> std::size_t { return 0; }, nullptr};
  for (std::size_t i = 0; i < t.rowItems; ++i) {
    const std::size_t g = t.rowItem(t.face, i);
    if (g == FrameShape::separator)
      horizontal(t.separatorLine(t.face, i));
    else
      block(g < t.groups ? t.group(t.face, g) : emptyRow,
            t.hasRowHeader && g < t.labels.size() ? &t.labels[g] : nullptr);
  }
  horizontal(t.groupBottom);
  return ds;
}

}  // namespace gridset::detail

namespace gridset {
GRIDSET_DETAIL_TABLES()
}  // namespace gridset

#include "gridset/pandoc.hpp"

namespace gridset::detail {

base::String pandocSeparatorCell(Position<H> p, std::int64_t w) {
  const auto dashes = [](std::int64_t n) {
    return n <= 0 ? base::String() : base::String(static_cast<std::size_t>(n), U'-');
  };
  switch (p.value) {
    case PosCase::Start:
      return U":" + dashes(w - 1);
    case PosCase::Center:
      return w <= 1 ? base::String(U":") : U":" + dashes(w - 2) + U":";
    case PosCase::End:
      break;
  }
  return dashes(w - 1) + U":";
}

}  // namespace gridset::detail
