#include "gridset/table.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace gridset::detail {

namespace {
// The widest line any output can hold (a string of code points is the narrowest): a column
// decided wider than this cannot be drawn, and saying so beats the allocator's bare complaint.
constexpr std::int64_t kMaxLineWidth = static_cast<std::int64_t>(std::numeric_limits<std::ptrdiff_t>::max() / 8);

[[noreturn]] void tooWide(const std::string& what, std::int64_t w) {
  throw std::length_error("gridset: " + what + " is " + std::to_string(w) + " positions wide; a line holds at most " +
                          std::to_string(kMaxLineWidth));
}
// Raises std::length_error naming the column (counted from 1) when a decided width, or the line
// the widths make, is wider than any output can hold.
void checkWidths(const std::vector<ColModInfo>& ds, std::int64_t rowHeaderWidth) {
  std::int64_t total = rowHeaderWidth > 0 ? rowHeaderWidth : 0;
  if (total > kMaxLineWidth) tooWide("the row header", rowHeaderWidth);
  for (std::size_t k = 0; k < ds.size(); ++k) {
    const std::int64_t w = widthCMI(ds[k]);
    if (w > kMaxLineWidth) tooWide("column " + std::to_string(k + 1), w);
    if (w > 0) total = wadd(total, w);
    if (total > kMaxLineWidth) tooWide("a line of columns 1 to " + std::to_string(k + 1), total);
  }
}
}  // namespace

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
  // Appended rather than `U" " + s`, which g++ 12 misreads as an overlapping copy (-Wrestrict).
  const auto spaced = [](const base::String& s) {
    base::String out(1, U' ');
    out.append(s);
    return out;
  };
  for (std::size_t i : f.items) g.before.push_back(i == FrameShape::separator ? spaced(js[ji++]) : base::String(U" "));
  g.tail = spaced(r);
  return g;
}

std::size_t rowsWidth(const GroupSource& groups) {
  std::size_t width = 0;
  for (std::size_t g = 0; g < groups.count; ++g) {
    const GroupRows rows = groups.group(groups.face, g);
    for (std::size_t i = 0; i < rows.count; ++i) width = std::max(width, rows.row(rows.src, i).size);
  }
  return width;
}

namespace {
// The bytes at p, n < 8 of them, in the low bytes of a word (the rest zero): two overlapping
// loads, whose common bytes agree.
std::uint64_t shortWord(const char* p, std::size_t n) noexcept {
  if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    return a | (std::uint64_t{b} << (8 * (n - 4)));
  }
  if (n >= 2) {
    std::uint16_t a, b;
    std::memcpy(&a, p, 2);
    std::memcpy(&b, p + n - 2, 2);
    return a | (std::uint64_t{b} << (8 * (n - 2)));
  }
  return n == 1 ? static_cast<unsigned char>(p[0]) : 0;
}
// How many bytes of w are continuation bytes (10xxxxxx).
std::size_t continuationBytes(std::uint64_t w) noexcept {
  constexpr std::uint64_t high = 0x8080808080808080u;
  const std::uint64_t marks = (w & ~(w << 1) & high) >> 7;
  return static_cast<std::size_t>((marks * 0x0101010101010101u) >> 56);
}
// The positions of UTF-8 known to be well-formed: its bytes less its continuation bytes, eight
// at a time.
std::int64_t validUtf8Length(std::string_view s) noexcept {
  const char* p = s.data();
  std::size_t n = s.size(), cont = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    cont += continuationBytes(w);
  }
  if (n > 0) cont += continuationBytes(shortWord(p, n));
  return static_cast<std::int64_t>(s.size() - cont);
}

// measureColumns; for cells held as UTF-8, `valid` (when given) learns for each column measured
// by length whether every one of its cells was well-formed, so that drawing need not check them
// again.
std::vector<ColModInfo> measureColumnsIn(const std::vector<const ColSpec*>& specs, const CellKind& cell,
                                         const GroupSource& groups, std::vector<char>* valid) {
  const std::size_t n = specs.size();
  std::vector<std::pair<LenSpec, AlignSpec>> las;
  las.reserve(n);
  for (const ColSpec* cs : specs) las.emplace_back(cs->lenSpec, cs->alignSpec);
  std::vector<ColumnMeasure> measures(las.begin(), las.end());
  bool any = false;
  for (const auto& m : measures) any = any || m.alignPredicate() || m.wantsLength();
  if (valid) {
    valid->assign(n, 0);
    if (cell.utf8 == Utf8Held::None) valid = nullptr;
  }
  if (valid)
    for (std::size_t k = 0; k < n; ++k) (*valid)[k] = !measures[k].alignPredicate() && measures[k].wantsLength();
  for (std::size_t g = 0; any && g < groups.count; ++g) {
    const GroupRows rows = groups.group(groups.face, g);
    for (std::size_t i = 0; i < rows.count; ++i) {
      const RowSlots row = rows.row(rows.src, i);
      const std::size_t m = std::min(row.size, n);
      for (std::size_t k = 0; k < m; ++k) {
        const void* c = slotAt(rows, row, k);
        if (!c) continue;
        ColumnMeasure& cm = measures[k];
        if (const auto* p = cm.alignPredicate()) {
          cm.addAlignment(cell.measure(*p, c));
        } else if (cm.wantsLength()) {
          if (valid) {
            if (row.positions && row.positions[k] != kUncounted) {
              cm.addLength(row.positions[k]);
              continue;
            }
            const std::int64_t len = CellOps<std::string_view>::lengthIfWellFormed(utf8At(cell.utf8, c));
            if (len >= 0) {
              cm.addLength(len);
              continue;
            }
            (*valid)[k] = 0;
          }
          cm.addLength(cell.length(c));
        }
      }
    }
  }
  std::vector<ColModInfo> ds;
  ds.reserve(n);
  for (const auto& m : measures) ds.push_back(m.result());
  return ds;
}
}  // namespace

std::vector<ColModInfo> measureColumns(const std::vector<const ColSpec*>& specs, const CellKind& cell,
                                       const GroupSource& groups) {
  return measureColumnsIn(specs, cell, groups, nullptr);
}

std::vector<ColModInfo> renderGridCore(const std::vector<ColSpec>& specs, const GroupRows& rows, const CellKind& cell,
                                       const LinesKind& out, void* lines) {
  const GroupSource one{&rows, 1, [](const void* r, std::size_t) { return *static_cast<const GroupRows*>(r); }};
  std::vector<const ColSpec*> used;
  const std::size_t columns = std::min(specs.size(), rowsWidth(one));
  for (std::size_t k = 0; k < columns; ++k) used.push_back(&specs[k]);
  std::vector<ColModInfo> ds = measureColumns(used, cell, one);
  checkWidths(ds, 0);
  for (std::size_t i = 0; i < rows.count; ++i) {
    const RowSlots row = rows.row(rows.src, i);
    void* line = out.begin(lines);
    const std::size_t n = std::min(ds.size(), row.size);
    for (std::size_t k = 0; k < n; ++k) {
      if (k > 0) out.spaces(line, 1);
      cell.write(line, slotAt(rows, row, k), specs[k].position, specs[k].cutMark, ds[k]);
    }
    out.end(lines);
  }
  return ds;
}

std::vector<ColModInfo> renderTableCore(const TableCore& t, const LinesKind& out, void* lines) {
  // Body decisions over present cells, then widened for titles.
  std::vector<const ColSpec*> specs;
  const std::size_t columns = t.colSpecs->available(rowsWidth(t.groups));
  for (std::size_t k = 0; k < columns; ++k) specs.push_back(t.colSpecs->at(k));
  // UTF-8 cells into bytes are drawn by the loop below, from what measuring learnt of them.
  const bool direct = t.cell.utf8 != Utf8Held::None && out.bytes;
  std::vector<char> valid;
  std::vector<ColModInfo> ds = measureColumnsIn(specs, t.cell, t.groups, direct ? &valid : nullptr);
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
  checkWidths(ds, t.hasRowHeader ? shape.rowHeaderWidth : 0);
  {
    // Room for the whole output at one unit a position, counted before any of it is written.
    std::size_t rows = 4;
    for (std::size_t g = 0; g < t.groups.count; ++g) rows += t.groups.group(t.groups.face, g).count + 1;
    std::size_t width =
        2 + 3 * shape.items.size() + (t.hasRowHeader ? 3 + std::max<std::int64_t>(shape.rowHeaderWidth, 0) : 0);
    for (const std::int64_t w : shape.widths) width += static_cast<std::size_t>(std::max<std::int64_t>(w, 0));
    if (width < (std::size_t(1) << 24) && rows < (std::size_t(1) << 24)) out.reserve(lines, rows * (width + 1));
  }
  const std::vector<std::int64_t>& widths = shape.widths;
  const std::int64_t rowHeaderWidth = shape.rowHeaderWidth;

  const auto horizontal = [&](const FrameStrings& f) {
    if (f.h.empty() && f.hr.empty()) return;
    if (auto line = frameLine(shape, f.h, f.hr, f.l, f.r, f.j, f.js)) {
      out.string(out.begin(lines), *line);
      out.end(lines);
    }
  };
  // The glue of a line of cells, as UTF-8 for an output of bytes.
  struct Glue8 {
    std::string l, s, tail;
    std::vector<std::string> before;
  };
  const auto glue8 = [&](const ContentStrings& cs, const ContentGlue& g) {
    Glue8 e;
    if (!out.bytes) return e;
    e.l = base::toUtf8(cs.l);
    e.s = base::toUtf8(cs.s);
    e.tail = base::toUtf8(g.tail);
    for (const auto& b : g.before) e.before.push_back(base::toUtf8(b));
    return e;
  };
  const auto content = [&](const ContentStrings& cs, const ContentGlue& g, const Glue8& e, const auto& part,
                           std::size_t slots, const auto& slot) {
    void* line = out.begin(lines);
    if (out.bytes) {
      // The line of an output of bytes is its sink (a Sink<std::string>): the glue is written
      // here, inline, rather than through a call a piece.
      Sink<std::string>& sink = *static_cast<Sink<std::string>*>(line);
      sink.utf8(e.l);
      if (t.hasRowHeader) {
        sink.utf8(" ");
        part(line);
        sink.utf8(" ");
        sink.utf8(e.s);
      }
      for (std::size_t i = 0; i < shape.items.size(); ++i) {
        sink.utf8(e.before[i]);
        if (const std::size_t k = shape.items[i]; k < slots) slot(line, k);
      }
      sink.utf8(e.tail);
      out.end(lines);
      return;
    }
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
    const ContentGlue headerGlue = contentGlue(shape, t.header.js, t.header.r);
    content(
        t.header, headerGlue, glue8(t.header, headerGlue), [&](void* line) { out.spaces(line, rowHeaderWidth); },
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
  const Glue8 bodyGlue8 = glue8(t.body, bodyGlue);
  specs.resize(std::min(specs.size(), ds.size()));
  valid.resize(specs.size(), 0);
  // The width of each column that pads its cells to it (a fill never cuts: no marks), else -1.
  std::vector<std::int64_t> fillWidths(specs.size(), -1);
  for (std::size_t k = 0; k < specs.size(); ++k)
    if (const auto* f = std::get_if<FillTo>(&ds[k])) fillWidths[k] = f->width;
  const CutMark none = noCutMark();
  const auto block = [&](const GroupRows& rows, const HeaderCell* label) {
    for (std::size_t i = 0; i < rows.count; ++i) {
      const RowSlots row = rows.row(rows.src, i);
      const bool labelled = i == 0 && label;
      content(
          t.body, bodyGlue, bodyGlue8,
          [&](void* line) {
            if (!labelled) {
              out.spaces(line, rowHeaderWidth);
              return;
            }
            const HeaderColSpec& hs = *label->first;
            t.label.write(line, label->second, hs.position, hs.cutMark ? *hs.cutMark : none, FillTo{rowHeaderWidth});
          },
          std::min(row.size, ds.size()),
          [&](void* line, std::size_t k) {
            const void* c = slotAt(rows, row, k);
            if (!c) {
              out.spaces(line, widths[k]);
              return;
            }
            const ColSpec& cs = *specs[k];
            if (direct) {
              // A UTF-8 cell into bytes, written here without a call into the typed side: a
              // cell its column's measuring found well-formed is not checked again.
              using U = CellOps<std::string_view>;
              const std::string_view s = utf8At(t.cell.utf8, c);
              const std::int64_t n = row.positions && row.positions[k] != kUncounted ? row.positions[k]
                                     : valid[k]                                      ? validUtf8Length(s)
                                                                                     : U::lengthIfWellFormed(s);
              if (n >= 0) {
                Sink<std::string>& sink = *static_cast<Sink<std::string>*>(line);
                // A column that pads its cells to its widest (no cut, so no marks).
                if (const std::int64_t d = fillWidths[k] - n; fillWidths[k] >= 0 && d >= 0) {
                  const std::int64_t l = cs.position.value == PosCase::Start ? 0
                                         : cs.position.value == PosCase::End ? d
                                                                             : d / 2;
                  sink.spaces(l);
                  sink.utf8(s);
                  sink.spaces(d - l);
                  return;
                }
                const Mod m =
                    columnModBy(cs.position, cs.cutMark, ds[k], n,
                                [&](const std::function<bool(char32_t)>& pr) { return measureAlignment(pr, s); });
                writeMarked(sink, cs.cutMark, m, [&] { U::writeValid(sink, s, m.l, m.r); });
                return;
              }
            }
            t.cell.write(line, c, cs.position, cs.cutMark, ds[k]);
          });
    }
  };
  // A leaf of the row header past the last group labels one empty row.
  const GroupRows emptyRow{nullptr, 1, [](const void*, std::size_t) { return RowSlots{nullptr, 0}; }, 0, nullptr};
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
GRIDSET_DETAIL_TABLE_SPECS()
GRIDSET_DETAIL_HEADERS()
}  // namespace gridset

#include "gridset/pandoc.hpp"

namespace gridset::detail {

base::String pandocSeparatorCell(Position<H> p, std::int64_t w) {
  // Built by appends: g++ 12 misreads `U":" + s` as an overlapping copy (-Wrestrict).
  const auto cell = [](bool leftColon, std::int64_t dashes, bool rightColon) {
    base::String out;
    if (leftColon) out.push_back(U':');
    if (dashes > 0) out.append(static_cast<std::size_t>(dashes), U'-');
    if (rightColon) out.push_back(U':');
    return out;
  };
  switch (p.value) {
    case PosCase::Start:
      return cell(true, w - 1, false);
    case PosCase::Center:
      return w <= 1 ? base::String(U":") : cell(true, w - 2, true);
    case PosCase::End:
      break;
  }
  return cell(false, w - 1, true);
}

}  // namespace gridset::detail
