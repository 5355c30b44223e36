#pragma once
// The salted hash of one machine word into a 64-bit state: the step that word-sized keys
// (identifiers, time values) combine their words with.
#include <cstdint>

#include "base/int128.hpp"

namespace base {

/// Mixes the word w into the state s: byte-reversed w, plus s, plus the folded 128-bit product
/// s * w, through the MurmurHash3 64-bit finaliser. A zero state and a zero word give zero.
constexpr std::uint64_t hashWordStep(std::uint64_t s, std::uint64_t w) noexcept {
  const UInt128 p = static_cast<UInt128>(s) * w;
  std::uint64_t h = __builtin_bswap64(w) + s + (static_cast<std::uint64_t>(p >> 64) ^ static_cast<std::uint64_t>(p));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace base
