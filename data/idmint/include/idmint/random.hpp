#pragma once
// Random version-4 UUIDs from any stateful generator: two 64-bit draws, version and variant stamped.
#include "idmint/internal.hpp"
#include "rollwell/stateful_gen.hpp"

namespace idmint {
/// The UUID of two draws with version 4 and the RFC 4122 variant.
constexpr UUID version4(std::uint64_t w1, std::uint64_t w2) noexcept {
  return {(w1 & ~std::uint64_t{0xF000}) | 0x4000, (w2 & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL};
}
}  // namespace idmint

template <>
struct rollwell::Uniform<idmint::UUID> {
  template <rollwell::IsStatefulGen G>
  static idmint::UUID uniformM(G& g) {
    const std::uint64_t w1 = rollwell::uniformWord64(g);
    const std::uint64_t w2 = rollwell::uniformWord64(g);
    return idmint::version4(w1, w2);
  }
};
