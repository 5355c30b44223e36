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

std::size_t rowsWidth(const GroupSource& groups) {
  std::size_t width = 0;
  for (std::size_t g = 0; g < groups.count; ++g) {
    const GroupRows rows = groups.group(groups.face, g);
    for (std::size_t i = 0; i < rows.count; ++i)
      width = std::max(width, rows.size(static_cast<const char*>(rows.first) + i * rows.stride));
  }
  return width;
}

std::vector<ColModInfo> measureColumns(const std::vector<const ColSpec*>& specs, const CellKind& cell,
                                       const GroupSource& groups) {
  const std::size_t n = specs.size();
  std::vector<std::pair<LenSpec, AlignSpec>> las;
  las.reserve(n);
  for (const ColSpec* cs : specs) las.emplace_back(cs->lenSpec, cs->alignSpec);
  std::vector<ColumnMeasure> measures(las.begin(), las.end());
  bool any = false;
  for (const auto& m : measures) any = any || m.alignPredicate() || m.wantsLength();
  for (std::size_t g = 0; any && g < groups.count; ++g) {
    const GroupRows rows = groups.group(groups.face, g);
    for (std::size_t i = 0; i < rows.count; ++i) {
      const void* row = static_cast<const char*>(rows.first) + i * rows.stride;
      const std::size_t m = std::min(rows.size(row), n);
      for (std::size_t k = 0; k < m; ++k) {
        const void* c = rows.slot(row, k);
        if (!c) continue;
        ColumnMeasure& cm = measures[k];
        if (const auto* p = cm.alignPredicate())
          cm.addAlignment(cell.measure(*p, c));
        else if (cm.wantsLength())
          cm.addLength(cell.length(c));
      }
    }
  }
  std::vector<ColModInfo> ds;
  ds.reserve(n);
  for (const auto& m : measures) ds.push_back(m.result());
  return ds;
}

std::vector<ColModInfo> renderGridCore(const std::vector<ColSpec>& specs, const GroupRows& rows, const CellKind& cell,
                                       const LinesKind& out, void* lines) {
  const GroupSource one{&rows, 1, [](const void* r, std::size_t) { return *static_cast<const GroupRows*>(r); }};
  std::vector<const ColSpec*> used;
  for (std::size_t k = 0; k < std::min(specs.size(), rowsWidth(one)); ++k) used.push_back(&specs[k]);
  std::vector<ColModInfo> ds = measureColumns(used, cell, one);
  for (std::size_t i = 0; i < rows.count; ++i) {
    const void* row = static_cast<const char*>(rows.first) + i * rows.stride;
    void* line = out.begin(lines);
    const std::size_t n = std::min(ds.size(), rows.size(row));
    for (std::size_t k = 0; k < n; ++k) {
      if (k > 0) out.spaces(line, 1);
      cell.write(line, rows.slot(row, k), specs[k].position, specs[k].cutMark, ds[k]);
    }
    out.end(lines);
  }
  return ds;
}

std::vector<ColModInfo> renderTableCore(const TableCore& t, const LinesKind& out, void* lines) {
  // Body decisions over present cells, then widened for titles.
  std::vector<const ColSpec*> specs;
  for (std::size_t k = 0; k < t.colSpecs->available(rowsWidth(t.groups)); ++k) specs.push_back(t.colSpecs->at(k));
  std::vector<ColModInfo> ds = measureColumns(specs, t.cell, t.groups);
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
          t.title.write(line, t.titles[k].second, hs.position, hs.cutMark ? *hs.cutMark : t.colSpecs->at(k)->cutMark,
                        unalignedCMI(ds[k]));
        });
    horizontal(t.headerSep);
  } else {
    horizontal(t.groupTop);
  }

  // Body: one block per row layout leaf, row separator lines between them.
  const ContentGlue bodyGlue = contentGlue(shape, t.body.js, t.body.r);
  specs.resize(std::min(specs.size(), ds.size()));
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
            t.label.write(line, label->second, hs.position, hs.cutMark ? *hs.cutMark : none, FillTo{rowHeaderWidth});
          },
          std::min(rows.size(row), ds.size()),
          [&](void* line, std::size_t k) {
            const void* c = rows.slot(row, k);
            if (!c) {
              out.spaces(line, widths[k]);
              return;
            }
            const ColSpec& cs = *specs[k];
            t.cell.write(line, c, cs.position, cs.cutMark, ds[k]);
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
      block(g < t.groups.count ? t.groups.group(t.groups.face, g) : emptyRow,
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
