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
