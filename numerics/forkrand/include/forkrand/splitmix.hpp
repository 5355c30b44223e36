#pragma once
// SplitMix over 64-bit words: an immutable, splittable pseudo-random generator. Every draw
// returns the value and the next generator; the stream is the same on every machine.
#include <bit>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/read.hpp"
#include "base/show.hpp"

namespace forkrand::splitmix {

/// The golden-ratio gamma mkSMGen starts from.
inline constexpr std::uint64_t defaultGamma = 0x9e3779b97f4a7c15ULL;

/// The output mix: every input bit affects every output bit.
constexpr std::uint64_t avalanche64(std::uint64_t z) {
  z = (z ^ (z >> 33)) * 0xff51afd7ed558ccdULL;
  z = (z ^ (z >> 33)) * 0xc4ceb9fe1a85ec53ULL;
  return z ^ (z >> 33);
}

/// The mix that derives a gamma.
constexpr std::uint64_t gammaAvalanche64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

/// An odd gamma from x, with enough bit transitions to mix well.
constexpr std::uint64_t makeOddGamma(std::uint64_t x) {
  const std::uint64_t z = gammaAvalanche64(x) | 1;
  return std::popcount(z ^ (z >> 1)) < 24 ? z ^ 0xaaaaaaaaaaaaaaaaULL : z;
}

/// A process-wide generator cell: read, and replaced by one indivisible modification.
template <class G>
class GeneratorRef {
 public:
  explicit GeneratorRef(G g) : g_(g) {}
  G read() const {
    std::lock_guard lock(m_);
    return g_;
  }
  // Replaces the content by the first result of f and returns the second, as one step.
  template <class F>
  auto atomicModify(F&& f) {
    std::lock_guard lock(m_);
    auto [next, result] = f(g_);
    g_ = next;
    return result;
  }

 private:
  mutable std::mutex m_;
  G g_;
};

/// A generator: the current seed and an odd gamma added to it at every step. A value type;
/// every draw returns the next generator and leaves this one as it was, except the call operator
/// of the standard generator interface, which advances the object it is called on.
class SMGen {
 public:
  // Builds the generator as given; the public constructors (seedSMGen, mkSMGen) make gamma odd.
  constexpr SMGen(std::uint64_t seed, std::uint64_t gamma) : seed_(seed), gamma_(gamma) {}
  constexpr std::uint64_t seed() const { return seed_; }
  constexpr std::uint64_t gamma() const { return gamma_; }
  friend constexpr bool operator==(const SMGen&, const SMGen&) = default;

  // A standard uniform random bit generator too (std::shuffle(v.begin(), v.end(), g)).
  using result_type = std::uint64_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }
  /// Draws as nextWord64 does and puts the next generator in this one's place: `g()` is
  /// `std::tie(w, g) = nextWord64(g)`. Copies taken before keep their own stream.
  constexpr result_type operator()();

 private:
  std::uint64_t seed_;
  std::uint64_t gamma_;
};

/// A generator from one word: the seed mixed, the gamma derived from it.
constexpr SMGen mkSMGen(std::uint64_t x) { return SMGen(avalanche64(x), makeOddGamma(x + defaultGamma)); }
/// A generator of this seed and gamma (made odd).
constexpr SMGen seedSMGen(std::uint64_t seed, std::uint64_t gamma) { return SMGen(seed, gamma | 1); }
/// seedSMGen of a (seed, gamma) pair.
constexpr SMGen seedSMGenPrime(std::pair<std::uint64_t, std::uint64_t> p) { return seedSMGen(p.first, p.second); }
/// The (seed, gamma) pair; seedSMGenPrime gives the generator back.
constexpr std::pair<std::uint64_t, std::uint64_t> unseedSMGen(SMGen g) { return {g.seed(), g.gamma()}; }

/// Two generators whose streams are independent of each other.
constexpr std::pair<SMGen, SMGen> splitSMGen(SMGen g) {
  const std::uint64_t s1 = g.seed() + g.gamma();
  const std::uint64_t s2 = s1 + g.gamma();
  return {SMGen(s2, g.gamma()), SMGen(avalanche64(s1), makeOddGamma(s2))};
}

/// A 64-bit word and the next generator.
constexpr std::pair<std::uint64_t, SMGen> nextWord64(SMGen g) {
  const std::uint64_t s = g.seed() + g.gamma();
  return {avalanche64(s), SMGen(s, g.gamma())};
}

constexpr SMGen::result_type SMGen::operator()() {
  const auto [w, next] = nextWord64(*this);
  *this = next;
  return w;
}

/// A 32-bit word and the next generator.
constexpr std::pair<std::uint32_t, SMGen> nextWord32(SMGen g) {
  const auto [w, g2] = nextWord64(g);
  return {static_cast<std::uint32_t>(w), g2};
}

/// Two 32-bit words and the next generator.
constexpr std::tuple<std::uint32_t, std::uint32_t, SMGen> nextTwoWord32(SMGen g) {
  const auto [w, g2] = nextWord64(g);
  return {static_cast<std::uint32_t>(w >> 32), static_cast<std::uint32_t>(w), g2};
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
  const auto [w, g2] = nextWord64(g);
  return {static_cast<float>(static_cast<std::uint32_t>(w) >> 8) * 0x1p-24f, g2};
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

constexpr std::pair<std::uint64_t, SMGen> bitmaskWithRejection64Prime(std::uint64_t r, SMGen g) {
  const std::uint64_t mask = r == 0 ? 0 : ~0ULL >> std::countl_zero(r);
  for (;;) {
    const auto [w, next] = nextWord64(g);
    const std::uint64_t x = w & mask;
    if (x <= r) return {x, next};
    g = next;
  }
}

[[noreturn]] FAMILY_EXPORT void bitmaskWithRejectionZero(const char* message);

/// A value in [0, n); n = 0 raises "bitmaskWithRejection32 0".
constexpr std::pair<std::uint32_t, SMGen> bitmaskWithRejection32(std::uint32_t n, SMGen g) {
  if (n == 0) bitmaskWithRejectionZero("bitmaskWithRejection32 0");
  return bitmaskWithRejection32Prime(n - 1, g);
}

/// A value in [0, n); n = 0 raises "bitmaskWithRejection64 0".
constexpr std::pair<std::uint64_t, SMGen> bitmaskWithRejection64(std::uint64_t n, SMGen g) {
  if (n == 0) bitmaskWithRejectionZero("bitmaskWithRejection64 0");
  return bitmaskWithRejection64Prime(n - 1, g);
}

/// A value in the closed range between lo and hi (either order).
FAMILY_EXPORT std::pair<base::Integer, SMGen> nextInteger(const base::Integer& lo, const base::Integer& hi, SMGen g);

/// The text "SMGen <seed> <gamma>", in parentheses at a precedence above 10.
FAMILY_EXPORT void showsPrec(int d, SMGen g, std::string& out);
/// Reads that form (base::Read): parentheses optional at precedence 10 and below, required
/// above; the two numbers as the standard reader of unsigned words reads them. A text with
/// an even gamma has no reading, so every generator read has an odd gamma.
FAMILY_EXPORT std::optional<SMGen> readPrec(base::ReadInput& in, int d);
/// The whole text must be one generator, with only white space around it.
FAMILY_EXPORT std::optional<SMGen> read(std::string_view text);

// ---- seeding and the process-wide generator ----

/// mkSMGen of a fresh seed from the system.
FAMILY_EXPORT SMGen initSMGen();

/// The process-wide generator's cell.
using SMGenRef = GeneratorRef<SMGen>;

/// The process-wide generator, seeded from the system on first use.
FAMILY_EXPORT SMGenRef& theSMGen();
/// A generator split off theSMGen, which keeps the other half.
FAMILY_EXPORT SMGen newSMGen();

}  // namespace forkrand::splitmix

template <>
struct base::Read<forkrand::splitmix::SMGen> {
  static std::optional<forkrand::splitmix::SMGen> readPrec(base::ReadInput& in, int d) {
    return forkrand::splitmix::readPrec(in, d);
  }
};

template <>
struct base::Show<forkrand::splitmix::SMGen> {
  static void showsPrec(int d, const forkrand::splitmix::SMGen& g, std::string& out) {
    forkrand::splitmix::showsPrec(d, g, out);
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace forkrand::splitmix {
using base::operator<<;
}
