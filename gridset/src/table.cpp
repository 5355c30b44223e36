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
