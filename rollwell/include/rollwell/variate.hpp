#pragma once
// Variate: the types a Gen draws uniformly (integers, Bool, Float, Double, tuples), and the
// unbiased integer range draw.
//
//   template <> struct rollwell::Variate<MyT> {
//     static MyT uniform(Gen& g);                                   // required
//     static MyT uniformR(const std::pair<MyT, MyT>& bounds, Gen& g);  // required
//   };
//
// Slots, in order: `uniform`, `uniformR`; neither has a default. IsVariate<T> checks both.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/export.hpp"
#include "rollwell/gen.hpp"

namespace rollwell {

/// The table of `T`; specialise per type (the second parameter allows constrained partial
/// specialisations).
template <class T, class Enable = void>
struct Variate;

/// `T` has a Variate instance with both slots.
template <class T>
concept IsVariate = requires(Gen& g, std::pair<T, T> r) {
  { Variate<T>::uniform(g) } -> std::same_as<T>;
  { Variate<T>::uniformR(r, g) } -> std::same_as<T>;
};
/// Deprecated: the former name of IsVariate.
template <class T>
concept VariateType = IsVariate<T>;

template <class T>
T uniform(Gen& g) {
  return Variate<T>::uniform(g);
}
template <class T>
T uniformR(const std::pair<T, T>& range, Gen& g) {
  return Variate<T>::uniformR(range, g);
}

namespace detail {
template <class T>
inline constexpr bool isDrawInteger =
    std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>;

/// The unbiased range draw: cut the unsigned values into n equal buckets, reject the draws
/// past the last whole bucket. `draw` yields one value of the unsigned type per try.
template <class T, class DrawU, class DrawT>
T bucketRange(T a, T b, DrawU&& drawU, DrawT&& drawWhole) {
  using U = std::make_unsigned_t<T>;
  const T i = a < b ? a : b;
  const T j = a < b ? b : a;
  const U n = static_cast<U>(static_cast<U>(j) - static_cast<U>(i) + 1u);
  if (n == 0) return drawWhole();
  const U buckets = static_cast<U>(std::numeric_limits<U>::max() / n);
  const U limit = static_cast<U>(buckets * n);
  for (;;) {
    const U x = drawU();
    if (x < limit) return static_cast<T>(static_cast<U>(static_cast<U>(i) + static_cast<U>(x / buckets)));
  }
}
}  // namespace detail

template <class T>
struct Variate<T, std::enable_if_t<detail::isDrawInteger<T>>> {
  static T uniform(Gen& g) noexcept {
    if constexpr (sizeof(T) == 8)
      return static_cast<T>(mwcStepPair(g));
    else
      return static_cast<T>(mwcStep(g));  // keeps the low bits
  }
  static T uniformR(const std::pair<T, T>& r, Gen& g) noexcept {
    using U = std::make_unsigned_t<T>;
    return detail::bucketRange<T>(
        r.first, r.second, [&g] { return Variate<U>::uniform(g); }, [&g] { return uniform(g); });
  }
};

namespace detail {
/// x rounded on its own: a product passed through here is never fused with the sum that
/// follows, whatever -ffp-contract or -march the caller's code is compiled with. Costs no
/// instruction.
template <class F>
inline F rounded(F x) noexcept {
  asm("" : "+x"(x));
  return x;
}
}  // namespace detail

/// The two unit-interval conversions: exact odd multiples of 2^-53 for doubles; the
/// single-precision sum rounded at each operation for floats. Neither gives 0.
inline double wordsToUnitDouble(std::uint32_t x, std::uint32_t y) noexcept {
  const double a = static_cast<double>(static_cast<std::int32_t>(x));
  const double p = detail::rounded(a * 0x1p-32);
  const double s = p + 0x1.0000000000001p-1;
  const double b = static_cast<double>(y & 0xFFFFFu);
  const double q = detail::rounded(b * 0x1p-52);
  return s + q;
}
inline float wordToUnitFloat(std::uint32_t w) noexcept {
  const float f = static_cast<float>(static_cast<std::int32_t>(w));
  const float p = detail::rounded(f * 0x1p-32f);
  const float t = p + 0.5f;
  return t + 0x1p-33f;
}

namespace detail {
/// lo + (hi - lo) * u, rounded at each step: compiled in the library, so that a caller's
/// -ffp-contract cannot fuse it into one rounding.
FAMILY_EXPORT double scaleUnit(double lo, double hi, double u) noexcept;
FAMILY_EXPORT float scaleUnit(float lo, float hi, float u) noexcept;
}  // namespace detail

template <>
struct Variate<double> {
  static double uniform(Gen& g) noexcept {
    const std::uint64_t v = mwcStepPair(g);
    return wordsToUnitDouble(static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v));
  }
  static double uniformR(const std::pair<double, double>& r, Gen& g) noexcept {
    return detail::scaleUnit(r.first, r.second, uniform(g));
  }
};

template <>
struct Variate<float> {
  static float uniform(Gen& g) noexcept { return wordToUnitFloat(mwcStep(g)); }
  static float uniformR(const std::pair<float, float>& r, Gen& g) noexcept {
    return detail::scaleUnit(r.first, r.second, uniform(g));
  }
};

template <>
struct Variate<bool> {
  static bool uniform(Gen& g) noexcept { return (mwcStep(g) & 1u) != 0; }
  static bool uniformR(const std::pair<bool, bool>& r, Gen& g) noexcept {
    if (r.first == r.second) return r.first;
    return uniform(g);
  }
};

// Tuples of drawable types draw their components in order; braced initialisation fixes that
// order.
template <class A, class B>
requires(IsVariate<A>&& IsVariate<B>) struct Variate<std::pair<A, B>> {
  static std::pair<A, B> uniform(Gen& g) { return std::pair<A, B>{Variate<A>::uniform(g), Variate<B>::uniform(g)}; }
  static std::pair<A, B> uniformR(const std::pair<std::pair<A, B>, std::pair<A, B>>& r, Gen& g) {
    return std::pair<A, B>{Variate<A>::uniformR({r.first.first, r.second.first}, g),
                           Variate<B>::uniformR({r.first.second, r.second.second}, g)};
  }
};

template <class... Ts>
requires(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 4 && (IsVariate<Ts> && ...)) struct Variate<std::tuple<Ts...>> {
  using Tup = std::tuple<Ts...>;
  static Tup uniform(Gen& g) { return Tup{Variate<Ts>::uniform(g)...}; }
  static Tup uniformR(const std::pair<Tup, Tup>& r, Gen& g) { return drawR(r, g, std::index_sequence_for<Ts...>{}); }

 private:
  template <std::size_t... I>
  static Tup drawR(const std::pair<Tup, Tup>& r, Gen& g, std::index_sequence<I...>) {
    return Tup{Variate<std::tuple_element_t<I, Tup>>::uniformR({std::get<I>(r.first), std::get<I>(r.second)}, g)...};
  }
};

}  // namespace rollwell
