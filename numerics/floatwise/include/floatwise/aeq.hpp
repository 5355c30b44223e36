#pragma once
// Identity (`===`, here identicalTo) and approximate equality (`~==`, here approxEq):
// bit-pattern identity and agreement in half the significand for floating-point values,
// structural rules for containers, plain equality for the other scalar types.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/integer.hpp"
#include "base/prelude.hpp"
#include "floatwise/ieee.hpp"

namespace floatwise {

template <class T>
struct AEq;

// Both comparisons mean the type's own equality.
template <class T>
struct AEqByEquality {
  static bool identicalTo(const T& x, const T& y) { return x == y; }
  static bool approxEq(const T& x, const T& y) { return x == y; }
};

/// `T` has an AEq instance with both comparisons.
template <class T>
concept IsAEq = requires(const T& x) {
  { AEq<T>::identicalTo(x, x) } -> std::convertible_to<bool>;
  { AEq<T>::approxEq(x, x) } -> std::convertible_to<bool>;
};
/// Deprecated: the former name of IsAEq.
template <class T>
concept AEqType = IsAEq<T>;

template <IsAEq T>
bool identicalTo(const T& x, const T& y) {
  return AEq<T>::identicalTo(x, y);
}
template <IsAEq T>
bool approxEq(const T& x, const T& y) {
  return AEq<T>::approxEq(x, y);
}

// ---- floating point -------------------------------------------------------------------

template <IEEEType T>
bool approxEqIEEE(T x, T y) {
  constexpr std::int64_t agreeing = std::is_same_v<T, float> ? 12 : 27;
  if (sameSignificandBits(x, y) >= agreeing) return true;
  const T eps = epsilon<T>();
  if (std::fabs(x) < eps && std::fabs(y) < eps) return true;
  return std::isnan(x) && std::isnan(y);
}

template <IEEEType T>
struct AEq<T> {
  static bool identicalTo(T x, T y) { return identicalIEEE(x, y); }
  static bool approxEq(T x, T y) { return approxEqIEEE(x, y); }
};

/// Modulus with power-of-two scaling, so that no intermediate square overflows or underflows.
/// Compiled in the library, so a caller's fused multiply-adds cannot change its bits.
FAMILY_EXPORT float magnitude(const std::complex<float>& z);
FAMILY_EXPORT double magnitude(const std::complex<double>& z);

// Argument in [-pi, pi]; 0 for a zero of either sign.
template <IEEEType T>
T phase(const std::complex<T>& z) {
  if (z.real() == 0 && z.imag() == 0) return 0;
  return std::atan2(z.imag(), z.real());
}

template <IEEEType T>
bool identicalComplexIEEE(const std::complex<T>& a, const std::complex<T>& b) {
  return identicalIEEE(a.real(), b.real()) && identicalIEEE(a.imag(), b.imag());
}

template <IEEEType T>
bool approxEqComplexIEEE(const std::complex<T>& a, const std::complex<T>& b) {
  const T eps = epsilon<T>();
  const T m1 = magnitude(a);
  const T m2 = magnitude(b);
  if (approxEqIEEE(m1, m2)) {
    const T p1 = phase(a);
    const T p2 = phase(b);
    const T d = std::fabs(p1 - p2);
    const T near = 32 * eps;
    // The representable value nearest to 2*pi, less 32 epsilon.
    const T far = std::is_same_v<T, float> ? T(0x1.921fa6p+2f) : T(0x1.921fb54442d10p+2);
    if (d < near || d > far || std::isnan(d)) return true;
  }
  return m1 < eps && m2 < eps;
}

template <IEEEType T>
struct AEq<std::complex<T>> {
  static bool identicalTo(const std::complex<T>& a, const std::complex<T>& b) { return identicalComplexIEEE(a, b); }
  static bool approxEq(const std::complex<T>& a, const std::complex<T>& b) { return approxEqComplexIEEE(a, b); }
};

// ---- containers -----------------------------------------------------------------------

// Walks both sequences together and stops at the first failing pair or the first place
// where one of them ends.
template <class F, class Xs, class Ys>
bool eqListsWith(F&& f, const Xs& xs, const Ys& ys) {
  auto i = std::begin(xs), ie = std::end(xs);
  auto j = std::begin(ys), je = std::end(ys);
  for (;; ++i, ++j) {
    const bool xsDone = i == ie, ysDone = j == je;
    if (xsDone || ysDone) return xsDone && ysDone;
    if (!f(*i, *j)) return false;
  }
}

template <IsAEq T, class A>
struct AEq<std::vector<T, A>> {
  static bool identicalTo(const std::vector<T, A>& x, const std::vector<T, A>& y) {
    return eqListsWith([](const T& a, const T& b) { return AEq<T>::identicalTo(a, b); }, x, y);
  }
  static bool approxEq(const std::vector<T, A>& x, const std::vector<T, A>& y) {
    return eqListsWith([](const T& a, const T& b) { return AEq<T>::approxEq(a, b); }, x, y);
  }
};

template <IsAEq T>
struct AEq<std::optional<T>> {
  static bool identicalTo(const std::optional<T>& x, const std::optional<T>& y) {
    if (x && y) return AEq<T>::identicalTo(*x, *y);
    return !x && !y;
  }
  static bool approxEq(const std::optional<T>& x, const std::optional<T>& y) {
    if (x && y) return AEq<T>::approxEq(*x, *y);
    return !x && !y;
  }
};

template <IsAEq L, IsAEq R>
struct AEq<base::Either<L, R>> {
  static bool identicalTo(const base::Either<L, R>& x, const base::Either<L, R>& y) {
    if (x.isLeft() && y.isLeft()) return AEq<L>::identicalTo(x.left(), y.left());
    if (x.isRight() && y.isRight()) return AEq<R>::identicalTo(x.right(), y.right());
    return false;
  }
  static bool approxEq(const base::Either<L, R>& x, const base::Either<L, R>& y) {
    if (x.isLeft() && y.isLeft()) return AEq<L>::approxEq(x.left(), y.left());
    if (x.isRight() && y.isRight()) return AEq<R>::approxEq(x.right(), y.right());
    return false;
  }
};

namespace detail {
template <class Tuple, std::size_t... I>
bool identicalComponents(const Tuple& x, const Tuple& y, std::index_sequence<I...>) {
  return (... && AEq<std::tuple_element_t<I, Tuple>>::identicalTo(std::get<I>(x), std::get<I>(y)));
}
template <class Tuple, std::size_t... I>
bool approxComponents(const Tuple& x, const Tuple& y, std::index_sequence<I...>) {
  return (... && AEq<std::tuple_element_t<I, Tuple>>::approxEq(std::get<I>(x), std::get<I>(y)));
}
}  // namespace detail

// Tuples of 2 to 15 components, compared first to last, stopping at the first false.
template <IsAEq... Ts>
requires(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 15) struct AEq<std::tuple<Ts...>> {
  static bool identicalTo(const std::tuple<Ts...>& x, const std::tuple<Ts...>& y) {
    return detail::identicalComponents(x, y, std::index_sequence_for<Ts...>{});
  }
  static bool approxEq(const std::tuple<Ts...>& x, const std::tuple<Ts...>& y) {
    return detail::approxComponents(x, y, std::index_sequence_for<Ts...>{});
  }
};

template <IsAEq A, IsAEq B>
struct AEq<std::pair<A, B>> {
  static bool identicalTo(const std::pair<A, B>& x, const std::pair<A, B>& y) {
    return AEq<A>::identicalTo(x.first, y.first) && AEq<B>::identicalTo(x.second, y.second);
  }
  static bool approxEq(const std::pair<A, B>& x, const std::pair<A, B>& y) {
    return AEq<A>::approxEq(x.first, y.first) && AEq<B>::approxEq(x.second, y.second);
  }
};

// ---- scalars compared by their own equality -------------------------------------------

// Every fixed-width and C integer type, bool and the character types.
template <std::integral T>
struct AEq<T> : AEqByEquality<T> {};
template <>
struct AEq<base::Unit> : AEqByEquality<base::Unit> {};
template <>
struct AEq<base::Ordering> : AEqByEquality<base::Ordering> {};
template <>
struct AEq<base::Integer> : AEqByEquality<base::Integer> {};
// Addresses and handles.
template <class T>
struct AEq<T*> : AEqByEquality<T*> {};
template <class T>
struct AEq<std::shared_ptr<T>> : AEqByEquality<std::shared_ptr<T>> {};

}  // namespace floatwise
