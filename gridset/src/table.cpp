#include "gridset/table.hpp"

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
