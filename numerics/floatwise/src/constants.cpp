#include "floatwise/ieee.hpp"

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

}  // namespace floatwise
