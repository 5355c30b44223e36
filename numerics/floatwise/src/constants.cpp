// The default NaNs, and the complex modulus compiled with the library's floating-point flags.
#include "floatwise/ieee.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

#include "floatwise/aeq.hpp"

#include <limits>

namespace floatwise {

namespace {
// Kept out of reach of constant folding so that the division happens on the processor.
template <class T>
T divideZeroByZero() {
  volatile T zero = 0;
  return zero / zero;
}
}  // namespace

double defaultNaNDouble() {
  static const double value = divideZeroByZero<double>();
  return value;
}

float defaultNaNFloat() {
  static const float value = divideZeroByZero<float>();
  return value;
}

double infinityDouble() {
  static const double value = std::numeric_limits<double>::infinity();
  return value;
}

float infinityFloat() {
  static const float value = std::numeric_limits<float>::infinity();
  return value;
}

double minDenormalDouble() {
  static const double value = 5e-324;
  return value;
}

double minNormalDouble() {
  static const double value = 2.2250738585072014e-308;
  return value;
}

double maxFiniteDouble() {
  static const double value = 1.7976931348623157e308;
  return value;
}

namespace {
template <class T>
T scaledMagnitude(const std::complex<T>& z) {
  const T x = z.real(), y = z.imag();
  auto exponentOf = [](T v) {
    int e = 0;
    if (v != 0 && std::isfinite(v)) std::frexp(v, &e);
    return e;
  };
  const int k = std::max(exponentOf(x), exponentOf(y));
  const T sx = std::ldexp(x, -k), sy = std::ldexp(y, -k);
  return std::ldexp(std::sqrt(sx * sx + sy * sy), k);
}
}  // namespace

float magnitude(const std::complex<float>& z) { return scaledMagnitude(z); }
double magnitude(const std::complex<double>& z) { return scaledMagnitude(z); }

}  // namespace floatwise
