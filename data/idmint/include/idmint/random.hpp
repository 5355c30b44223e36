#pragma once
// Random version-4 UUIDs: two 64-bit draws, version and variant stamped. The pure forms take any
// generator with nextWord64; the stateful one (rollwell::Uniform) is there when rollwell's headers
// are, so that the umbrella header needs nothing idmint does not link.
#include <cstdint>
#include <optional>
#include <utility>

#include "base/lazy_list.hpp"
#include "idmint/internal.hpp"
#if __has_include("rollwell/stateful_gen.hpp")
#include "rollwell/stateful_gen.hpp"
#endif

namespace idmint {
/// The UUID of two draws with version 4 and the RFC 4122 variant.
constexpr UUID version4(std::uint64_t w1, std::uint64_t w2) noexcept {
  return {(w1 & ~std::uint64_t{0xF000}) | 0x4000, (w2 & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL};
}

/// A version-4 UUID from a pure generator (any G with nextWord64(G) -> pair of word and G), and
/// the generator after both draws.
template <class G>
std::pair<UUID, G> random(const G& g) {
  auto [w1, g1] = nextWord64(g);
  auto [w2, g2] = nextWord64(g1);
  return {version4(w1, w2), g2};
}
/// The range says nothing about a random identifier: the same as random.
template <class G>
std::pair<UUID, G> randomR(const std::pair<UUID, UUID>&, const G& g) {
  return random(g);
}
/// An endless list of UUIDs, each drawn from the generator the previous one left.
template <class G>
base::LazyList<UUID> randoms(const G& g) {
  return base::LazyList<UUID>::unfoldr([](const G& s) { return std::optional(random(s)); }, g);
}
/// The same as randoms.
template <class G>
base::LazyList<UUID> randomRs(const std::pair<UUID, UUID>&, const G& g) {
  return randoms(g);
}

}  // namespace idmint

#if __has_include("rollwell/stateful_gen.hpp")
template <>
struct rollwell::Uniform<idmint::UUID> {
  template <rollwell::IsStatefulGen G>
  static idmint::UUID uniformM(G& g) {
    const std::uint64_t w1 = rollwell::uniformWord64(g);
    const std::uint64_t w2 = rollwell::uniformWord64(g);
    return idmint::version4(w1, w2);
  }
};
#endif
