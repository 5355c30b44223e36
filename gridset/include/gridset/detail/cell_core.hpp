#pragma once
// The arithmetic of the cell layer, compiled once: every padding, trimming and alignment
// decision reduced to four numbers.
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <variant>

#include "base/export.hpp"
#include "base/text.hpp"
#include "gridset/align_info.hpp"
#include "gridset/columns.hpp"
#include "gridset/detail/arith.hpp"

namespace gridset::detail {

/// Left adjustment, right adjustment, left mark length, right mark length.
struct Mod {
  std::int64_t l = 0, r = 0, lm = 0, rm = 0;
};

// The padding decisions are inline: a Mod returned through memory by a call is written a word at
// a time and read back by the caller in wider loads, which stalls the store buffer every cell.
inline Mod fillLeft(std::int64_t n, std::int64_t len) noexcept {
  const std::int64_t d = wsub(n, len);
  return {d < 0 ? 0 : d, 0, 0, 0};
}
inline Mod fillRight(std::int64_t n, std::int64_t len) noexcept {
  const std::int64_t d = wsub(n, len);
  return {0, d < 0 ? 0 : d, 0, 0};
}
inline Mod fillCenter(std::int64_t n, std::int64_t len) noexcept {
  const std::int64_t d = wsub(n, len), q = floorHalf(d);
  return {q, wadd(q, modTwo(d)), 0, 0};
}
inline Mod pad(PosCase p, std::int64_t n, std::int64_t len) noexcept {
  switch (p) {
    case PosCase::Start:
      return fillRight(n, len);
    case PosCase::Center:
      return fillCenter(n, len);
    case PosCase::End:
      break;
  }
  return fillLeft(n, len);
}
FAMILY_EXPORT Mod trimPrime(PosCase p, std::int64_t lm, std::int64_t rm, std::int64_t n, std::int64_t len) noexcept;
FAMILY_EXPORT Mod trim(PosCase p, std::int64_t lm, std::int64_t rm, std::int64_t n, std::int64_t len) noexcept;
FAMILY_EXPORT Mod trimOrPad(PosCase p, std::int64_t lm, std::int64_t rm, std::int64_t n, std::int64_t len) noexcept;
FAMILY_EXPORT Mod align(const AlignInfo& column, const AlignInfo& cell);
/// `alignFixed` once the column has a right width.
FAMILY_EXPORT Mod alignFixed(PosCase p, std::int64_t lm, std::int64_t rm, std::int64_t n, const AlignInfo& column,
                             const AlignInfo& cell);
/// The measure of a cell seen through adjustments l and r.
FAMILY_EXPORT AlignInfo measureAlignmentView(const AlignInfo& inner, std::int64_t l, std::int64_t r) noexcept;
/// The split of l + r by weights wl and wr.
FAMILY_EXPORT std::pair<std::int64_t, std::int64_t> redistributeAdjustment(std::int64_t wl, std::int64_t wr,
                                                                           std::int64_t l, std::int64_t r);
/// The measure of a character sequence at the first character `p` holds for.
FAMILY_EXPORT AlignInfo measureString(const std::function<bool(char32_t)>& p, std::u32string_view s);
FAMILY_EXPORT AlignInfo measureText(const std::function<bool(char32_t)>& p, const base::Text& t);

}  // namespace gridset::detail
