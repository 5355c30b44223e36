#pragma once
// The wire form of a UUID: the high word, then the low word, 8 bytes each, big-endian.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/export.hpp"
#include "binary/class.hpp"
#include "idmint/internal.hpp"

template <>
struct FAMILY_EXPORT binary::Binary<idmint::UUID> : binary::BinaryDefaults<idmint::UUID> {
  /// 16 bytes, never split between buffers.
  static Put put(const idmint::UUID& u);
  /// Each word fails "not enough bytes" on its own when the input ends inside it.
  static Get<idmint::UUID> get();
  /// The element count, then 16 bytes per element.
  static Put putList(const std::vector<idmint::UUID>& us);

  /// Fast paths for list readers and writers: 16 bytes at hand. The fixed width lets a list
  /// reader size its result from the bytes at hand.
  static constexpr std::size_t kWidth = 16;
  static std::size_t directSize(const idmint::UUID&) noexcept { return 16; }
  static std::uint8_t* writeDirect(std::uint8_t* p, const idmint::UUID& u) noexcept {
    const std::uint64_t hi = __builtin_bswap64(u.hi), lo = __builtin_bswap64(u.lo);
    std::memcpy(p, &hi, 8);
    std::memcpy(p + 8, &lo, 8);
    return p + 16;
  }
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, idmint::UUID& out) noexcept {
    if (end - p < 16) return false;
    std::uint64_t hi, lo;
    std::memcpy(&hi, p, 8);
    std::memcpy(&lo, p + 8, 8);
    out = idmint::UUID{__builtin_bswap64(hi), __builtin_bswap64(lo)};
    p += 16;
    return true;
  }
};
