#pragma once
// Signed 64-bit arithmetic as the layout defines it: saturating sums (never undefined
// behaviour), floor division, and the two named failures.
#include <cstdint>
#include <limits>

#include "base/export.hpp"

namespace gridset::detail {

/// Sums and differences saturate at the int64_t bounds: a width past a bound stays past it,
/// where wrapping would turn a deep cut into an enormous run of spaces.
inline std::int64_t wadd(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
inline std::int64_t wsub(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
inline std::int64_t wneg(std::int64_t a) noexcept { return wsub(0, a); }
/// Products wrap (only the weights of a redistribution are multiplied).
inline std::int64_t wmul(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
/// Floor division by a positive constant (no failure possible).
inline std::int64_t floorHalf(std::int64_t a) noexcept { return a >> 1; }
/// a mod 2 with the sign of the divisor: 0 or 1.
inline std::int64_t modTwo(std::int64_t a) noexcept { return a & 1; }
/// Floor division; raises base::ArithException for a zero divisor and for min / -1.
FAMILY_EXPORT std::int64_t floorDiv(std::int64_t a, std::int64_t b);
/// The successor of a; raises base::ArithException (overflow) at the largest value.
FAMILY_EXPORT std::int64_t succ(std::int64_t a);

}  // namespace gridset::detail
