#pragma once
// SplitMix over 32-bit words: the same splittable generator as forkrand::splitmix with a
// 32-bit seed, gamma and output. 64-bit draws take two steps.
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/show.hpp"
#include "forkrand/splitmix.hpp"

namespace forkrand::splitmix32 {

/// The golden-ratio gamma mkSMGen starts from.
inline constexpr std::uint32_t defaultGamma32 = 0x9e3779b9U;

/// The output mix: every input bit affects every output bit.
constexpr std::uint32_t avalanche32(std::uint32_t z) {
  z = (z ^ (z >> 16)) * 0x85ebca6bU;
  z = (z ^ (z >> 13)) * 0xc2b2ae35U;
  return z ^ (z >> 16);
}

/// The mix that derives a gamma.
constexpr std::uint32_t gammaAvalanche32(std::uint32_t z) {
  z = (z ^ (z >> 16)) * 0x69ad6ccbU;
  z = (z ^ (z >> 13)) * 0xcd9ab5b3U;
  return z ^ (z >> 16);
}

/// An odd gamma from x, with enough bit transitions to mix well.
constexpr std::uint32_t makeOddGamma32(std::uint32_t x) {
  const std::uint32_t z = gammaAvalanche32(x) | 1U;
  return std::popcount(z ^ (z >> 1)) < 12 ? z ^ 0xaaaaaaaaU : z;
}

/// A generator: the current seed and an odd gamma added to it at every step. A value type;
/// every draw returns the next generator and leaves this one as it was, except the call operator
/// of the standard generator interface, which advances the object it is called on.
class SMGen {
 public:
  constexpr SMGen(std::uint32_t seed, std::uint32_t gamma) : seed_(seed), gamma_(gamma) {}
  constexpr std::uint32_t seed() const { return seed_; }
  constexpr std::uint32_t gamma() const { return gamma_; }
  friend constexpr bool operator==(const SMGen&, const SMGen&) = default;

  // A standard uniform random bit generator too (std::shuffle(v.begin(), v.end(), g)).
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }
  /// Draws as nextWord32 does and puts the next generator in this one's place: `g()` is
  /// `std::tie(w, g) = nextWord32(g)`. Copies taken before keep their own stream.
  constexpr result_type operator()();

 private:
  std::uint32_t seed_;
  std::uint32_t gamma_;
};

/// A generator from one word: the seed mixed, the gamma derived from it.
constexpr SMGen mkSMGen(std::uint32_t x) { return SMGen(avalanche32(x), makeOddGamma32(x + defaultGamma32)); }
/// A generator of this seed and gamma (made odd).
constexpr SMGen seedSMGen(std::uint32_t seed, std::uint32_t gamma) { return SMGen(seed, gamma | 1U); }
/// seedSMGen of a (seed, gamma) pair.
constexpr SMGen seedSMGenPrime(std::pair<std::uint32_t, std::uint32_t> p) { return seedSMGen(p.first, p.second); }
/// The (seed, gamma) pair; seedSMGenPrime gives the generator back.
constexpr std::pair<std::uint32_t, std::uint32_t> unseedSMGen(SMGen g) { return {g.seed(), g.gamma()}; }

/// Two generators whose streams are independent of each other.
constexpr std::pair<SMGen, SMGen> splitSMGen(SMGen g) {
  const std::uint32_t s1 = g.seed() + g.gamma();
  const std::uint32_t s2 = s1 + g.gamma();
  return {SMGen(s2, g.gamma()), SMGen(avalanche32(s1), makeOddGamma32(s2))};
}

/// A 32-bit word and the next generator.
constexpr std::pair<std::uint32_t, SMGen> nextWord32(SMGen g) {
  const std::uint32_t s = g.seed() + g.gamma();
  return {avalanche32(s), SMGen(s, g.gamma())};
}

constexpr SMGen::result_type SMGen::operator()() {
  const auto [w, next] = nextWord32(*this);
  *this = next;
  return w;
}

/// Two 32-bit words and the next generator.
constexpr std::tuple<std::uint32_t, std::uint32_t, SMGen> nextTwoWord32(SMGen g) {
  const auto [w1, g1] = nextWord32(g);
  const auto [w2, g2] = nextWord32(g1);
  return {w1, w2, g2};
}

/// A 64-bit word and the next generator.
constexpr std::pair<std::uint64_t, SMGen> nextWord64(SMGen g) {
  const auto [w1, w2, g2] = nextTwoWord32(g);
  return {(static_cast<std::uint64_t>(w1) << 32) | w2, g2};
}

/// A signed 64-bit integer and the next generator.
constexpr std::pair<std::int64_t, SMGen> nextInt(SMGen g) {
  const auto [w, g2] = nextWord64(g);
  return {static_cast<std::int64_t>(w), g2};
}

/// A double in [0, 1) and the next generator.
constexpr std::pair<double, SMGen> nextDouble(SMGen g) {
  const auto [w, g2] = nextWord64(g);
  return {static_cast<double>(w >> 11) * 0x1p-53, g2};
}

/// A float in [0, 1) and the next generator.
constexpr std::pair<float, SMGen> nextFloat(SMGen g) {
  const auto [w, g2] = nextWord32(g);
  return {static_cast<float>(w >> 8) * 0x1p-24f, g2};
}

/// A value in [0, r]: draws masked to the bit length of r until one is not above r.
constexpr std::pair<std::uint32_t, SMGen> bitmaskWithRejection32Prime(std::uint32_t r, SMGen g) {
  const std::uint32_t mask = 0xffffffffU >> std::countl_zero(r | 1U);
  for (;;) {
    const auto [w, next] = nextWord32(g);
    const std::uint32_t x = w & mask;
    if (x <= r) return {x, next};
    g = next;
  }
}

/// Unlike the 64-bit generator, r = 0 gets the mask 1 here.
constexpr std::pair<std::uint64_t, SMGen> bitmaskWithRejection64Prime(std::uint64_t r, SMGen g) {
  const std::uint64_t mask = ~0ULL >> std::countl_zero(r | 1ULL);
  for (;;) {
    const auto [w, next] = nextWord64(g);
    const std::uint64_t x = w & mask;
    if (x <= r) return {x, next};
    g = next;
  }
}

/// A value in [0, n); n = 0 raises "bitmaskWithRejection32 0".
constexpr std::pair<std::uint32_t, SMGen> bitmaskWithRejection32(std::uint32_t n, SMGen g) {
  if (n == 0) splitmix::bitmaskWithRejectionZero("bitmaskWithRejection32 0");
  return bitmaskWithRejection32Prime(n - 1, g);
}

/// A value in [0, n); n = 0 raises "bitmaskWithRejection64 0".
constexpr std::pair<std::uint64_t, SMGen> bitmaskWithRejection64(std::uint64_t n, SMGen g) {
  if (n == 0) splitmix::bitmaskWithRejectionZero("bitmaskWithRejection64 0");
  return bitmaskWithRejection64Prime(n - 1, g);
}

FAMILY_EXPORT std::pair<base::Integer, SMGen> nextInteger(const base::Integer& lo, const base::Integer& hi, SMGen g);

FAMILY_EXPORT void showsPrec(int d, SMGen g, std::string& out);
FAMILY_EXPORT std::optional<SMGen> readPrec(base::ReadInput& in, int d);
FAMILY_EXPORT std::optional<SMGen> read(std::string_view text);

/// mkSMGen of a fresh system seed folded to 32 bits (low half xor high half).
FAMILY_EXPORT SMGen initSMGen();

/// The process-wide generator's cell.
using SMGenRef = splitmix::GeneratorRef<SMGen>;

/// The process-wide generator, seeded from the system on first use.
FAMILY_EXPORT SMGenRef& theSMGen();
FAMILY_EXPORT SMGen newSMGen();

}  // namespace forkrand::splitmix32

template <>
struct base::Read<forkrand::splitmix32::SMGen> {
  static std::optional<forkrand::splitmix32::SMGen> readPrec(base::ReadInput& in, int d) {
    return forkrand::splitmix32::readPrec(in, d);
  }
};

template <>
struct base::Show<forkrand::splitmix32::SMGen> {
  static void showsPrec(int d, const forkrand::splitmix32::SMGen& g, std::string& out) {
    forkrand::splitmix32::showsPrec(d, g, out);
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace forkrand::splitmix32 {
using base::operator<<;
}
