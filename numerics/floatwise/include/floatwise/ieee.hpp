#pragma once
// IEEE 754 constants and bit-level operations of the binary32 and binary64 types, and
// minimum/maximum with defined NaN behaviour.
#include <cmath>
#include <concepts>
#include <cstdint>

#include "base/export.hpp"
#include "floatwise/routines.hpp"

namespace floatwise {

// The C interface types are the same types as their native counterparts.
using CFloat = float;
using CDouble = double;

// The quiet NaN that the processor's 0/0 yields (sign bit set on x86-64); computed at run
// time, once, so that constant folding cannot substitute another pattern.
FAMILY_EXPORT double defaultNaNDouble();
FAMILY_EXPORT float defaultNaNFloat();
// binary64 constants shared by Double and CDouble, created on first use.
FAMILY_EXPORT double infinityDouble();
FAMILY_EXPORT float infinityFloat();
FAMILY_EXPORT double minDenormalDouble();
FAMILY_EXPORT double minNormalDouble();
FAMILY_EXPORT double maxFiniteDouble();

template <class T>
struct IEEE;

template <>
struct IEEE<double> {
  static double infinity() { return infinityDouble(); }
  static double minDenormal() { return minDenormalDouble(); }
  static double minNormal() { return minNormalDouble(); }
  static double maxFinite() { return maxFiniteDouble(); }
  static constexpr double epsilon() { return 0x1p-52; }
  static double copySign(double x, double y) { return std::copysign(x, y); }
  static bool identicalIEEE(double x, double y) { return ::identical(x, y) != 0; }
  static double succIEEE(double x) { return ::ieeesucc(x); }
  static double predIEEE(double x) { return ::ieeepred(x); }
  static double bisectIEEE(double x, double y) { return ::ieeemean(x, y); }
  static std::int64_t sameSignificandBits(double x, double y) { return ::feqrel(x, y); }
  static double nan() { return defaultNaNDouble(); }
  static double nanWithPayload(std::uint64_t p) { return ::mknan(p); }
  static constexpr std::uint64_t maxNaNPayload(double) { return 0x0007FFFFFFFFFFFFULL; }
  static std::uint64_t nanPayload(double x) { return ::getnan(x); }
};

template <>
struct IEEE<float> {
  static float infinity() { return infinityFloat(); }
  static constexpr float minDenormal() { return 0x1p-149f; }
  static constexpr float minNormal() { return 0x1p-126f; }
  static constexpr float maxFinite() { return 0x1.fffffep127f; }
  static constexpr float epsilon() { return 0x1p-23f; }
  static float copySign(float x, float y) { return std::copysign(x, y); }
  static bool identicalIEEE(float x, float y) { return ::identicalf(x, y) != 0; }
  static float succIEEE(float x) { return ::ieeesuccf(x); }
  static float predIEEE(float x) { return ::ieeepredf(x); }
  static float bisectIEEE(float x, float y) { return ::ieeemeanf(x, y); }
  static std::int64_t sameSignificandBits(float x, float y) { return ::feqrelf(x, y); }
  static float nan() { return defaultNaNFloat(); }
  static float nanWithPayload(std::uint64_t p) { return ::mknanf(static_cast<std::uint32_t>(p)); }
  static constexpr std::uint64_t maxNaNPayload(float) { return 0x3FFFFFULL; }
  static std::uint64_t nanPayload(float x) { return ::getnanf(x); }
};

template <class T>
concept IEEEType = std::floating_point<T> && requires {
  IEEE<T>::epsilon();
};

template <IEEEType T>
T infinity() {
  return IEEE<T>::infinity();
}
template <IEEEType T>
T minDenormal() {
  return IEEE<T>::minDenormal();
}
template <IEEEType T>
T minNormal() {
  return IEEE<T>::minNormal();
}
template <IEEEType T>
T maxFinite() {
  return IEEE<T>::maxFinite();
}
template <IEEEType T>
T epsilon() {
  return IEEE<T>::epsilon();
}
template <IEEEType T>
T nan() {
  return IEEE<T>::nan();
}
template <IEEEType T>
T nanWithPayload(std::uint64_t p) {
  return IEEE<T>::nanWithPayload(p);
}

template <IEEEType T>
T copySign(T x, T y) {
  return IEEE<T>::copySign(x, y);
}
template <IEEEType T>
bool identicalIEEE(T x, T y) {
  return IEEE<T>::identicalIEEE(x, y);
}
template <IEEEType T>
T succIEEE(T x) {
  return IEEE<T>::succIEEE(x);
}
template <IEEEType T>
T predIEEE(T x) {
  return IEEE<T>::predIEEE(x);
}
template <IEEEType T>
T bisectIEEE(T x, T y) {
  return IEEE<T>::bisectIEEE(x, y);
}
template <IEEEType T>
std::int64_t sameSignificandBits(T x, T y) {
  return IEEE<T>::sameSignificandBits(x, y);
}
template <IEEEType T>
std::uint64_t maxNaNPayload(T t) {
  return IEEE<T>::maxNaNPayload(t);
}
template <IEEEType T>
std::uint64_t nanPayload(T x) {
  return IEEE<T>::nanPayload(x);
}

// A NaN argument is ignored: the other one wins; with two NaNs the first.
template <std::floating_point T>
T maxNum(T x, T y) {
  return (x >= y || std::isnan(y)) ? x : y;
}
template <std::floating_point T>
T minNum(T x, T y) {
  return (x <= y || std::isnan(y)) ? x : y;
}
// A NaN argument propagates: the first NaN among the arguments is returned.
template <std::floating_point T>
T maxNaN(T x, T y) {
  return (x >= y || std::isnan(x)) ? x : y;
}
template <std::floating_point T>
T minNaN(T x, T y) {
  return (x <= y || std::isnan(x)) ? x : y;
}

}  // namespace floatwise
