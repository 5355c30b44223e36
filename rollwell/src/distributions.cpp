// Compiled parts of the samplers: error texts, the ziggurat tables, log-factorials, the
// binomial inversion and the BTPE constants, and every sampler whose floating-point steps fix
// its result to the bit.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

#include "base/exception.hpp"
#include "rollwell/zez/distributions.hpp"
#include "samplers.hpp"

namespace rollwell::distributions {

void pkgError(std::string_view function, std::string_view message) {
  std::string text = "Rerizo.Ruvaze.ZEZ.Distributions.";
  text.append(function);
  text.append(": ");
  text.append(message);
  base::error(std::move(text));
}

namespace {
constexpr double zigV = 0.00991256303526217;

struct Ziggurat {
  std::array<double, 129> blocks{};
  std::array<double, 128> ratios{};
  Ziggurat() {
    const double fr = std::exp(-5.925815736115027);
    blocks[0] = zigV / fr;
    blocks[1] = impl::zigR;
    T st{impl::zigR, fr};
    for (int k = 2; k < 128; ++k) {
      const double h = std::sqrt(-2.0 * std::log(zigV / st.first + st.second));
      const double gp = std::exp(-(0.5 * h * h));
      blocks[static_cast<std::size_t>(k)] = h;
      st = T{h, gp};
    }
    blocks[128] = 0.0;
    for (std::size_t i = 0; i < 128; ++i) ratios[i] = blocks[i + 1] / blocks[i];
  }
};

const Ziggurat& ziggurat() {
  static const Ziggurat z;
  return z;
}

// k! for k = 0..170, each rounded once from a wider running product.
const std::array<double, 171>& factorials() {
  static const std::array<double, 171> table = [] {
    std::array<double, 171> t{};
    long double f = 1.0L;
    t[0] = 1.0;
    for (int k = 1; k <= 170; ++k) {
      f *= static_cast<long double>(k);
      t[static_cast<std::size_t>(k)] = static_cast<double>(f);
    }
    return t;
  }();
  return table;
}

const std::array<double, 171>& logFactorials() {
  static const std::array<double, 171> table = [] {
    std::array<double, 171> t{};
    for (std::size_t k = 0; k <= 170; ++k) t[k] = std::log(factorials()[k]);
    return t;
  }();
  return table;
}
}  // namespace

const double* normalBlocks() noexcept { return ziggurat().blocks.data(); }
const double* normalRatios() noexcept { return ziggurat().ratios.data(); }

double logFactorial(std::int64_t k) noexcept {
  if (k < 0) return std::numeric_limits<double>::quiet_NaN();
  if (k <= 170) return logFactorials()[static_cast<std::size_t>(k)];
  const double x = static_cast<double>(k) + 1.0;
  const double t = 1.0 / x;
  const double head = ((x - 0.5) * std::log(x) - x) + 0.9189385332046728;
  if (k < 1500) return head + t * (0.08333333333333333 - (t * 0.002777777777777778) * t);
  return head + t * 0.08333333333333333;
}

std::int64_t invertBinomial(std::int64_t n, double p, double u) {
  if (n < 0) base::error("Negative exponent");
  const double q = 1.0 - p;
  const double s = p / q;
  // n + 1 in doubles: n may be the largest count.
  const double a = (static_cast<double>(n) + 1.0) * s;
  double r = n > 0 ? powImpl(q, n) : 1.0;
  std::int64_t k = 0;
  while (!(r >= u)) {
    // Rounding can leave u above the accumulated probabilities; past n, or once the terms
    // have underflowed (or p was NaN), no later count could match.
    if (k >= n) return n;
    if (!(r > 0.0)) return k > 0 ? k - 1 : 0;
    u = u - r;
    k = k + 1;
    r = r * (a / static_cast<double>(k) - s);
  }
  return k;
}

namespace detail {
Btpe::Btpe(std::int64_t n_, double p_) noexcept : n(n_), p(p_) {
  q = 1.0 - p;
  const double np = static_cast<double>(n) * p;
  const std::int64_t ffm = floorToInt(std::sqrt(np * q) * 2.195 - q * 4.6);
  const double fm = np + p;
  m = floorToInt(fm);
  p1 = static_cast<double>(ffm) + 0.5;
  xm = static_cast<double>(m) + 0.5;
  xl = xm - p1;
  xr = xm + p1;
  c = 20.5 / (static_cast<double>(m) + 15.3) + 0.134;
  const double al = (fm - xl) / (fm - xl * p);
  laml = al * (al * 0.5 + 1.0);
  const double ar = (xr - fm) / (xr * q);
  lamr = ar * (ar * 0.5 + 1.0);
  p2 = p1 * ((c + 1.0) + c);
  p3 = p2 + c / laml;
  p4 = p3 + c / lamr;
  lpq = std::log(p / q);
  lfmm = logFactorial(m) + logFactorial(n - m);
}
}  // namespace detail

namespace {
// mwcStep, bit for bit, with the index and carry in the caller's registers. With
// t = hi * 2^32 + lo, hi + lo overflowing 32 bits adds one to the output and to the carry;
// t + hi holds the new carry in its high half, so one carry leads to the next through two
// additions and two shifts.
inline std::uint32_t stepIn(std::uint32_t* q, std::uint32_t& index, std::uint64_t& carry) noexcept {
  index = (index + 1u) & 255u;
  const std::uint64_t t = std::uint64_t{rollwell::detail::mwcMultiplier} * q[index] + carry;
  const std::uint64_t next = (t + (t >> 32)) >> 32;
  const auto x = static_cast<std::uint32_t>(t + next);
  carry = next;
  q[index] = x;
  return x;
}
}  // namespace

void detail::shufflePartners(Gen& g, std::size_t n, std::size_t from, std::size_t count, std::size_t* out) noexcept {
  std::uint32_t* q = g.words();
  std::uint32_t index = q[ioff];
  std::uint64_t carry = q[coff];
  const std::size_t last = n - 1, end = from + count;
  std::size_t i = from;
  while (i < end) {
    // The mask stays the same while r = last - i keeps its bit width, so within such a run
    // the only chain from one draw to the next is the generator's carry.
    const std::uint64_t r = last - i;
    const std::uint64_t mask = ~std::uint64_t{0} >> std::countl_zero(r);
    const std::size_t runEnd = std::min<std::size_t>(end, i + static_cast<std::size_t>(r - (mask >> 1)));
    while (i < runEnd) {
      // A word past r is drawn again for the same i, its slot rewritten: no branch on a
      // draw, which goes either way too often to predict.
      const std::uint64_t high = stepIn(q, index, carry);
      const std::uint64_t low = stepIn(q, index, carry);
      const std::uint64_t x = ((high << 32) | low) & mask;
      out[i - from] = i + static_cast<std::size_t>(x);
      i += static_cast<std::size_t>(x <= last - i);
    }
  }
  q[ioff] = index;
  q[coff] = static_cast<std::uint32_t>(carry);
}

namespace {
// The caller's generator, as the compiled samplers draw from it.
struct ErasedGen {
  WordSource s;
};
}  // namespace
}  // namespace rollwell::distributions

template <>
struct rollwell::StatefulGen<rollwell::distributions::ErasedGen>
    : rollwell::StatefulGenDefaults<rollwell::distributions::ErasedGen> {
  static std::uint32_t uniformWord32(rollwell::distributions::ErasedGen& g) { return g.s.word32(g.s.gen); }
  static std::uint64_t uniformWord64(rollwell::distributions::ErasedGen& g) { return g.s.word64(g.s.gen); }
};

namespace rollwell::distributions::erased {
namespace {
template <IsStatefulGen G>
std::int64_t geometricOf(double p, G& g) {
  const double q = std::log(1.0 - p);
  const double u = unitDoublePositive01(g);
  return impl::geometricCount(std::log(u) / q);
}
}  // namespace

double standard(WordSource g) {
  ErasedGen e{g};
  return impl::standard(e);
}
double normal(double mean, double stdDev, WordSource g) {
  ErasedGen e{g};
  return impl::normal(mean, stdDev, e);
}
double gamma(double a, double b, WordSource g) {
  ErasedGen e{g};
  return impl::gammaUnchecked(a, b, e);
}
double exponential(double rate, WordSource g) {
  ErasedGen e{g};
  return impl::exponential(rate, e);
}
double truncatedExp(double scale, double lo, double hi, WordSource g) {
  ErasedGen e{g};
  return impl::truncatedExp(scale, std::pair<double, double>{lo, hi}, e);
}
std::int64_t geometric0(double p, WordSource g) {
  ErasedGen e{g};
  return geometricOf(p, e);
}
std::int64_t btpe(std::int64_t n, double p, WordSource g) {
  ErasedGen e{g};
  return impl::btpe(n, p, e);
}

double standard(Gen& g) { return impl::standard(g); }
double normal(double mean, double stdDev, Gen& g) { return impl::normal(mean, stdDev, g); }
double gamma(double a, double b, Gen& g) { return impl::gammaUnchecked(a, b, g); }
double exponential(double rate, Gen& g) { return impl::exponential(rate, g); }
double truncatedExp(double scale, double lo, double hi, Gen& g) {
  return impl::truncatedExp(scale, std::pair<double, double>{lo, hi}, g);
}
std::int64_t geometric0(double p, Gen& g) { return geometricOf(p, g); }
std::int64_t btpe(std::int64_t n, double p, Gen& g) { return impl::btpe(n, p, g); }
}  // namespace rollwell::distributions::erased
