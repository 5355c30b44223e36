#pragma once
// The samplers whose floating-point steps fix their results to the bit, over any generator.
// Only the library compiles them (with its own floating-point flags); the public templates
// reach them through a WordSource.
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "rollwell/zez/distributions.hpp"

namespace rollwell::distributions::impl {
using detail::floorToInt;
using detail::wordToDouble;

inline constexpr double zigR = 3.442619855899;

template <IsStatefulGen G>
double normalTail(bool negative, G& g) {
  for (;;) {
    const double x = std::log(unitDoublePositive01(g)) / zigR;
    const double y = std::log(unitDoublePositive01(g));
    if (!(x * x > -2.0 * y)) return negative ? x - zigR : zigR - x;
  }
}

inline const double* blocksTable() noexcept {
  static const double* const p = normalBlocks();
  return p;
}
inline const double* ratiosTable() noexcept {
  static const double* const p = normalRatios();
  return p;
}

template <IsStatefulGen G>
double standard(G& g) {
  const double* blocks = blocksTable();
  const double* ratios = ratiosTable();
  for (;;) {
    const double u = 2.0 * unitDoublePositive01(g) - 1.0;
    const std::uint32_t i = uniformWord32(g) & 127u;
    if (std::fabs(u) < ratios[i]) return u * blocks[i];
    if (i == 0) return normalTail(u < 0, g);
    const double x = u * blocks[i];
    const double xx = x * x;
    const double d = std::exp(-(0.5 * (blocks[i] * blocks[i] - xx)));
    const double e = std::exp(-(0.5 * (blocks[i + 1] * blocks[i + 1] - xx)));
    const double c = unitDoublePositive01(g);
    if (e + c * (d - e) < 1.0) return x;
  }
}

template <IsStatefulGen G>
double normal(double mean, double stdDev, G& g) {
  const double z = standard(g);
  return mean + stdDev * z;
}

// The shape check is the caller's; a NaN shape flows through to a NaN result.
template <IsStatefulGen G>
double gammaUnchecked(double a, double b, G& g) {
  const bool boost = a < 1.0;
  const double ap = boost ? a + 1.0 : a;
  const double a1 = ap - 0.3333333333333333;
  const double a2 = 1.0 / std::sqrt(a1 * 9.0);
  const double inva = boost ? 1.0 / a : 0.0;
  double v;
  for (;;) {
    double z, s;
    do {
      z = standard(g);
      s = a2 * z + 1.0;
    } while (s <= 0.0);
    const double x = z;
    v = (s * s) * s;
    const double u = unitDoublePositive01(g);
    const double xx = x * x;
    if (u <= 1.0 - (xx * xx) * 0.331) break;
    if (!(std::log(u) > xx * 0.5 + a1 * ((1.0 - v) + std::log(v)))) break;
  }
  if (a >= 1.0) return (a1 * v) * b;
  const double y = unitDoublePositive01(g);
  return ((std::pow(y, inva) * a1) * v) * b;
}

template <IsStatefulGen G>
double exponential(double rate, G& g) {
  const double u = unitDoublePositive01(g);
  return -(std::log(u) / rate);
}

template <IsStatefulGen G>
double truncatedExp(double scale, const std::pair<double, double>& interval, G& g) {
  const double u = unitDoublePositive01(g);
  const double d = scale * (interval.second - interval.first);
  const double e = std::exp(-d);
  const double l = std::log((1.0 - u) + u * e);
  return interval.first - l / scale;
}

// The floor of a non-negative quotient as a count. For p so small that 1 - p rounds to 1
// q is 0 and the quotient infinite (or NaN when u = 1): those saturate to the largest count, and to
// 0 for the NaN, which only the draw u = 1 (no failure at all) produces.
inline std::int64_t geometricCount(double quotient) noexcept {
  if (std::isnan(quotient)) return 0;
  const double f = std::floor(quotient);
  if (std::isinf(f) || f >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(f);
}

template <IsStatefulGen G>
std::int64_t btpe(std::int64_t n, double p, G& g) {
  const detail::Btpe k(n, p);
  for (;;) {
    const std::uint64_t w = uniformWord64(g);
    const double x01 = wordToDouble(w & 0x7FFFFFFFFFFFFFFFull) * 0x1p-64;
    const double u = (w >> 63) != 0 ? k.p4 * x01 : k.p4 - k.p4 * x01;
    double v = unitDoublePositive01(g);
    std::int64_t y;
    if (u <= k.p1) return floorToInt((k.xm - k.p1 * v) + u);
    if (u <= k.p2) {
      const double x = k.xl + (u - k.p1) / k.c;
      v = (v * k.c + 1.0) - std::fabs(x - k.xm) / k.p1;
      if (v > 1.0 || v <= 0.0) continue;
      y = floorToInt(x);
    } else if (u <= k.p3) {
      y = floorToInt(k.xl + std::log(v) / k.laml);
      if (y < 0) continue;
      v = (v * (u - k.p2)) * k.laml;
    } else {
      y = floorToInt(k.xr - std::log(v) / k.lamr);
      if (y > n) continue;
      v = (v * (u - k.p3)) * k.lamr;
    }
    const double a = ((k.lfmm - logFactorial(y)) - logFactorial(n - y)) + static_cast<double>(y - k.m) * k.lpq;
    if (std::log(v) <= a) return y;
  }
}

}  // namespace rollwell::distributions::impl
