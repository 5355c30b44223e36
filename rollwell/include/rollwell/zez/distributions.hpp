#pragma once
// Samplers over any stateful generator: normal (128-layer ziggurat), gamma, chi-square,
// beta, Dirichlet, exponential, truncated exponential, geometric, Bernoulli, binomial
// (inversion and BTPE), categorical draws, shuffles and permutations.
//
// Every sampler takes its randomness through uniformWord64 (and the normal draw also through
// uniformWord32), in a fixed order, so one generator state gives the same samples bit for bit.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <ranges>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "rollwell/zez.hpp"

namespace rollwell::distributions {

/// Raises base::ErrorCall "Rerizo.Ruvaze.ZEZ.Distributions.<function>: <message>".
[[noreturn]] FAMILY_EXPORT void pkgError(std::string_view function, std::string_view message);

/// Two doubles handed on together.
struct T {
  double first;
  double second;
};

/// The ziggurat's layer edges (129 entries) and their ratios (128), built once.
FAMILY_EXPORT const double* normalBlocks() noexcept;
FAMILY_EXPORT const double* normalRatios() noexcept;

/// ln(k!) for k >= 0: the table of factorials up to 170, Stirling's series beyond.
FAMILY_EXPORT double logFactorial(std::int64_t k) noexcept;

/// x to the power n >= 1 by a fixed order of squarings and products.
inline double powImpl(double x, std::int64_t n) noexcept {
  while ((n & 1) == 0) {
    x = x * x;
    n /= 2;
  }
  if (n == 1) return x;
  double z = x;
  n /= 2;
  x = x * x;
  for (;;) {
    while ((n & 1) == 0) {
      x = x * x;
      n /= 2;
    }
    if (n == 1) return x * z;
    z = x * z;
    n /= 2;
    x = x * x;
  }
}

namespace detail {
/// The nearest double to w, without the branch of the plain unsigned conversion: both halves
/// convert exactly and their one sum rounds once, to nearest with ties to even.
inline double wordToDouble(std::uint64_t w) noexcept {
  return rollwell::detail::rounded(static_cast<double>(static_cast<std::uint32_t>(w >> 32)) * 0x1p32) +
         static_cast<double>(static_cast<std::uint32_t>(w));
}
}  // namespace detail

/// One 64-bit word to [0, 1]: 0 for the word 0, 1 for the top 1024 words.
template <IsStatefulGen G>
double unitDouble01(G& g) {
  const std::uint64_t w = uniformWord64(g);
  return rollwell::detail::rounded(detail::wordToDouble(w) * 0x1p-64);  // exact: w / 2^64
}

/// As unitDouble01 plus 2^-65, so its logarithm is always finite.
template <IsStatefulGen G>
double unitDoublePositive01(G& g) {
  return unitDouble01(g) + 0x1p-65;
}

/// A stateful generator seen through two plain functions. Samplers whose floating-point steps
/// fix their results to the bit run in the library over it, so a caller's -march or
/// -ffp-contract (fused multiply-adds) cannot change a draw.
struct WordSource {
  void* gen;
  std::uint64_t (*word64)(void*);
  std::uint32_t (*word32)(void*);
};
template <IsStatefulGen G>
WordSource wordSource(G& g) noexcept {
  return {&g, [](void* p) { return uniformWord64(*static_cast<G*>(p)); },
          [](void* p) { return uniformWord32(*static_cast<G*>(p)); }};
}
namespace erased {
FAMILY_EXPORT double standard(WordSource g);
FAMILY_EXPORT double normal(double mean, double stdDev, WordSource g);
FAMILY_EXPORT double gamma(double a, double b, WordSource g);  // the shape unchecked
FAMILY_EXPORT double exponential(double rate, WordSource g);
FAMILY_EXPORT double truncatedExp(double scale, double lo, double hi, WordSource g);
FAMILY_EXPORT std::int64_t geometric0(double p, WordSource g);  // 0 < p < 1
FAMILY_EXPORT std::int64_t btpe(std::int64_t n, double p, WordSource g);
// The same samplers on the library's own generator, whose steps then run inline in the compiled
// loop instead of as a call through the WordSource for every word.
FAMILY_EXPORT double standard(Gen& g);
FAMILY_EXPORT double normal(double mean, double stdDev, Gen& g);
FAMILY_EXPORT double gamma(double a, double b, Gen& g);
FAMILY_EXPORT double exponential(double rate, Gen& g);
FAMILY_EXPORT double truncatedExp(double scale, double lo, double hi, Gen& g);
FAMILY_EXPORT std::int64_t geometric0(double p, Gen& g);
FAMILY_EXPORT std::int64_t btpe(std::int64_t n, double p, Gen& g);
}  // namespace erased

/// What the compiled samplers draw from: the library's own generator as it is, any other through
/// a WordSource.
template <IsStatefulGen G>
decltype(auto) drawSource(G& g) noexcept {
  if constexpr (std::is_same_v<G, Gen>) {
    return (g);
  } else {
    return wordSource(g);
  }
}

// ---------------------------------------------------------------------------------------------
// Normal

/// One standard normal value (128-layer ziggurat).
template <IsStatefulGen G>
double standard(G& g) {
  return erased::standard(drawSource(g));
}

/// mean + stdDev * z for one standard value z; neither parameter is checked.
template <IsStatefulGen G>
double normal(double mean, double stdDev, G& g) {
  return erased::normal(mean, stdDev, drawSource(g));
}

// ---------------------------------------------------------------------------------------------
// Gamma family

namespace detail {
// The shape check is the caller's; a NaN shape flows through to a NaN result.
template <IsStatefulGen G>
double gammaUnchecked(double a, double b, G& g) {
  return erased::gamma(a, b, drawSource(g));
}
}  // namespace detail

/// Gamma with shape a > 0 and scale b.
template <IsStatefulGen G>
double gamma(double a, double b, G& g) {
  if (a <= 0.0) pkgError("gamma", "negative alpha parameter");
  return detail::gammaUnchecked(a, b, g);
}

/// Chi-square with n > 0 degrees of freedom: twice a gamma of shape n / 2.
template <IsStatefulGen G>
double chiSquare(std::int64_t n, G& g) {
  if (n <= 0) pkgError("chiSquare", "number of degrees of freedom must be positive");
  const double x = detail::gammaUnchecked(static_cast<double>(n) * 0.5, 1.0, g);
  return x + x;
}

/// Beta(alpha, beta) from two gamma draws; each shape is checked when its draw starts.
template <IsStatefulGen G>
double beta(double alpha, double betaShape, G& g) {
  const double x = gamma(alpha, 1.0, g);
  const double y = gamma(betaShape, 1.0, g);
  return x / (x + y);
}

/// A Dirichlet draw: one gamma per weight in the container's order, each divided by their sum.
/// The result has the container's type, shape and order.
template <class C, IsStatefulGen G>
C dirichlet(const C& weights, G& g) {
  C out = weights;
  double total = 0.0;
  for (auto& w : out) {
    w = gamma(static_cast<double>(w), 1.0, g);
  }
  for (const auto& w : out) total = total + w;
  for (auto& w : out) w = w / total;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Exponential, geometric, Bernoulli

template <IsStatefulGen G>
double exponential(double rate, G& g) {
  return erased::exponential(rate, drawSource(g));
}

/// Exponential with rate `scale` restricted to the interval (a, b).
template <IsStatefulGen G>
double truncatedExp(double scale, const std::pair<double, double>& interval, G& g) {
  return erased::truncatedExp(scale, interval.first, interval.second, drawSource(g));
}

/// Failures before the first success, for 0 < p <= 1.
template <IsStatefulGen G>
std::int64_t geometric0(double p, G& g) {
  if (p == 1.0) return 0;
  if (p > 0.0 && p < 1.0) return erased::geometric0(p, drawSource(g));
  pkgError("geometric0", "probability out of [0,1] range");
}

/// Trials up to and including the first success, for 0 < p <= 1.
template <IsStatefulGen G>
std::int64_t geometric1(double p, G& g) {
  const std::int64_t k = geometric0(p, g);
  return k == std::numeric_limits<std::int64_t>::max() ? k : k + 1;
}

template <IsStatefulGen G>
bool bernoulli(double p, G& g) {
  const double u = unitDoublePositive01(g);
  return p > u;
}

// ---------------------------------------------------------------------------------------------
// Binomial

/// The inversion step for a given u: a sequential search through the probabilities of
/// 0, 1, ... successes. Raises "Negative exponent" for n < 0. A u past the accumulated
/// (rounded) probabilities would never be matched: the search then stops at n, or at the
/// last count before the probabilities underflow to 0.
FAMILY_EXPORT std::int64_t invertBinomial(std::int64_t n, double p, double u);

namespace detail {
struct FAMILY_EXPORT Btpe {
  std::int64_t n, m;
  double p, q, p1, xm, xl, xr, c, laml, lamr, p2, p3, p4, lpq, lfmm;
  Btpe(std::int64_t n, double p) noexcept;
};

inline std::int64_t floorToInt(double x) noexcept { return static_cast<std::int64_t>(std::floor(x)); }

template <IsStatefulGen G>
std::int64_t btpe(std::int64_t n, double p, G& g) {
  return erased::btpe(n, p, drawSource(g));
}

template <IsStatefulGen G>
std::int64_t binomialLow(std::int64_t n, double p, G& g) {
  if (static_cast<double>(n) * p < 10.0) return invertBinomial(n, p, unitDoublePositive01(g));
  return btpe(n, p, g);
}
}  // namespace detail

/// Successes in n > 0 trials of probability p in [0, 1].
template <IsStatefulGen G>
std::int64_t binomial(std::int64_t n, double p, G& g) {
  if (n <= 0) pkgError("binomial", "number of trials must be positive");
  if (p < 0.0 || p > 1.0) pkgError("binomial", "probability must be >= 0 and <= 1");
  if (p == 0.0) return 0;
  if (p == 1.0) return n;
  if (p <= 0.5) return detail::binomialLow(n, p, g);
  if (p > 0.5) return n - detail::binomialLow(n, 1.0 - p, g);
  pkgError("binomial", "probability must be >= 0 and <= 1");
}

// ---------------------------------------------------------------------------------------------
// Categorical draws and shuffles

namespace detail {
template <class R>
std::int64_t categoricalScan(const R& w, double u) {
  const std::size_t n = std::ranges::size(w);
  // A few weights' sums sit on the stack: the allocation would cost more than the sums.
  constexpr std::size_t onStack = 128;
  double local[onStack];
  std::unique_ptr<double[]> heap;
  double* c = local;
  if (n > onStack) {
    heap.reset(new double[n]);
    c = heap.get();
  }
  auto it = std::ranges::begin(w);
  double acc = static_cast<double>(*it);
  c[0] = acc;
  for (std::size_t i = 1; i < n; ++i) {
    ++it;
    acc = acc + static_cast<double>(*it);
    c[i] = acc;
  }
  const double target = acc * u;
  for (std::size_t i = 0; i < n; ++i)
    if (c[i] >= target) return static_cast<std::int64_t>(i);
  pkgError("categorical", "bad weights!");
}
}  // namespace detail

/// The index of a weight, chosen with probability proportional to it.
template <class R, IsStatefulGen G>
requires std::ranges::sized_range<R> std::int64_t categorical(const R& weights, G& g) {
  if (std::ranges::size(weights) == 0) pkgError("categorical", "empty weights!");
  const double u = unitDoublePositive01(g);
  return detail::categoricalScan(weights, u);
}

/// As categorical, from the natural logarithms of the weights.
template <class R, IsStatefulGen G>
requires std::ranges::sized_range<R> std::int64_t logCategorical(const R& logWeights, G& g) {
  if (std::ranges::size(logWeights) == 0) pkgError("logCategorical", "empty weights!");
  auto it = std::ranges::begin(logWeights);
  double m = static_cast<double>(*it);
  for (++it; it != std::ranges::end(logWeights); ++it)
    if (m <= static_cast<double>(*it)) m = static_cast<double>(*it);
  std::vector<double> w;
  w.reserve(std::ranges::size(logWeights));
  for (const auto& l : logWeights) w.push_back(std::exp(static_cast<double>(l) - m));
  const double u = unitDoublePositive01(g);
  return detail::categoricalScan(w, u);
}

namespace detail {
// The offset in [0, r] for r >= 1: the smallest all-ones mask over r, redrawn past r.
template <IsStatefulGen G>
std::uint64_t maskedOffset(std::uint64_t r, G& g) {
  const int k = std::bit_width(r);
  const std::uint64_t mask = k == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1;
  std::uint64_t x;
  do {
    x = uniformWord64(g) & mask;
  } while (x > r);
  return x;
}

/// The partners j of exchanges from .. from + count - 1 of a shuffle of n elements, into
/// out[0 .. count), drawn word for word as maskedOffset draws them.
FAMILY_EXPORT void shufflePartners(Gen& g, std::size_t n, std::size_t from, std::size_t count,
                                   std::size_t* out) noexcept;
}  // namespace detail

/// Shuffles a mutable vector in place (Fisher-Yates from the front).
template <class V, IsStatefulGen G>
void uniformShuffleM(V& v, G& g) {
  const std::size_t n = std::size(v);
  if (n <= 1) return;
  using E = std::ranges::range_value_t<V>;
  if constexpr (std::ranges::contiguous_range<V> && std::is_same_v<G, Gen>) {
    // The library draws the partners of a batch of exchanges in one compiled loop that keeps
    // the generator's index and carry in registers and takes no branch on a draw.
    constexpr std::size_t batch = 256, ahead = 16;
    E* data = std::ranges::data(v);
    std::size_t partners[batch];
    const std::size_t last = n - 1;  // exchanges i = 0 .. n - 2
    for (std::size_t from = 0; from < last; from += batch) {
      const std::size_t count = last - from < batch ? last - from : batch;
      detail::shufflePartners(g, n, from, count, partners);
      // The partners' elements are fetched a few exchanges early: on a large vector every
      // exchange is otherwise a cache miss.
      for (std::size_t k = 0; k < count && k < ahead; ++k) __builtin_prefetch(data + partners[k], 1);
      for (std::size_t k = 0; k < count; ++k) {
        if (k + ahead < count) __builtin_prefetch(data + partners[k + ahead], 1);
        const std::size_t i = from + k, j = partners[k];
        const E a = data[i];
        const E b = data[j];
        data[i] = b;
        data[j] = a;
      }
    }
  } else if constexpr (std::ranges::contiguous_range<V>) {
    // The partners depend only on the generator, so they are drawn a few exchanges ahead
    // (in the same order) and their elements fetched early: on a large vector every
    // exchange is otherwise a cache miss.
    constexpr std::size_t ahead = 16;
    E* data = std::ranges::data(v);
    std::size_t ring[ahead];
    const std::size_t last = n - 1;  // exchanges i = 0 .. n - 2
    std::size_t drawn = 0;
    for (; drawn < last && drawn < ahead; ++drawn) {
      ring[drawn] = drawn + static_cast<std::size_t>(detail::maskedOffset(n - 1 - drawn, g));
      __builtin_prefetch(data + ring[drawn], 1);
    }
    for (std::size_t i = 0; i < last; ++i) {
      const std::size_t j = ring[i % ahead];
      if (drawn < last) {
        ring[drawn % ahead] = drawn + static_cast<std::size_t>(detail::maskedOffset(n - 1 - drawn, g));
        __builtin_prefetch(data + ring[drawn % ahead], 1);
        ++drawn;
      }
      const E a = data[i];
      const E b = data[j];
      data[i] = b;
      data[j] = a;
    }
  } else {
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const std::size_t j = i + static_cast<std::size_t>(detail::maskedOffset(n - 1 - i, g));
      const E a = v[i];
      const E b = v[j];
      v[i] = b;
      v[j] = a;
    }
  }
}

/// A shuffled copy of v; v itself is not changed.
template <class V, IsStatefulGen G>
V uniformShuffle(const V& v, G& g) {
  V out = v;
  uniformShuffleM(out, g);
  return out;
}

/// 0 .. n-1 in random order, for n >= 0.
template <IsStatefulGen G>
std::vector<std::int64_t> uniformPermutation(std::int64_t n, G& g) {
  if (n < 0) pkgError("uniformPermutation", "size must be >=0");
  std::vector<std::int64_t> v(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  uniformShuffleM(v, g);
  return v;
}

}  // namespace rollwell::distributions
