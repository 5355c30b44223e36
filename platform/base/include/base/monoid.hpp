#pragma once
// Monoid: a Semigroup with a neutral element.
//
//   template <> struct Monoid<MyT> : MonoidDefaults<MyT> {
//     static MyT mempty();                                      // required
//   };
//
// Slots, in order (superclass Semigroup first): `mempty` (required), `mappend` (default: the
// semigroup's `<>`), `mconcat` (a right fold ending in mempty: x1 <> (x2 <> (... <> (xn <> mempty)))).
// Also here: the Data.Monoid wrappers over optional values, `monoid::First` and `monoid::Last`.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/semigroup.hpp"

namespace base {

/// The Monoid table of T: `mempty`, with `mappend` and `mconcat` defaulted; the second
/// parameter admits constrained partial specialisations.
template <class T, class Enable = void>
struct Monoid;

/// Defaults for the Monoid slots: `mappend` is the semigroup's `<>`.
template <class T, class Self = Monoid<T>>
struct MonoidDefaults {
  /// `x <> y`, by the Semigroup instance.
  static T mappend(const T& x, const T& y) { return Semigroup<T>::sappend(x, y); }
  /// Right fold ending in mempty, over any sequence with begin/end.
  template <class Seq>
  static T mconcat(const Seq& xs) {
    std::vector<const T*> items;
    for (const auto& x : xs) items.push_back(&x);
    T acc = Self::mempty();
    for (std::size_t i = items.size(); i-- > 0;) acc = Self::mappend(*items[i], acc);
    return acc;
  }
};

/// T has a Semigroup and a Monoid instance.
template <class T>
concept IsMonoid = IsSemigroup<T> && requires(const T& x) {
  { Monoid<T>::mempty() } -> std::convertible_to<T>;
  { Monoid<T>::mappend(x, x) } -> std::convertible_to<T>;
};

/// `mempty` of T.
template <class T>
T mempty() {
  return Monoid<T>::mempty();
}
/// `x <> y` (Monoid's mappend when T is a monoid, the semigroup's `<>` otherwise).
template <class T>
T mappend(const T& x, const T& y) {
  if constexpr (IsMonoid<T>)
    return Monoid<T>::mappend(x, y);
  else
    return Semigroup<T>::sappend(x, y);
}
/// `mconcat xs` over a sequence of T.
template <class Seq>
auto mconcat(const Seq& xs) {
  using T = std::remove_cvref_t<decltype(*std::begin(xs))>;
  return Monoid<T>::mconcat(xs);
}
/// The listed values combined, right-nested, ending in mempty.
template <class T>
T mconcat(std::initializer_list<T> xs) {
  return Monoid<T>::mconcat(xs);
}

namespace monoid {
/// Data.Monoid.First: the leftmost Just.
template <class T>
struct First {
  std::optional<T> getFirst;
  friend bool operator==(const First&, const First&) = default;
};
/// Data.Monoid.Last: the rightmost Just.
template <class T>
struct Last {
  std::optional<T> getLast;
  friend bool operator==(const Last&, const Last&) = default;
};
}  // namespace monoid

template <class T>
struct Semigroup<monoid::First<T>> : SemigroupDefaults<monoid::First<T>> {
  static monoid::First<T> sappend(const monoid::First<T>& x, const monoid::First<T>& y) { return x.getFirst ? x : y; }
};
template <class T>
struct Semigroup<monoid::Last<T>> : SemigroupDefaults<monoid::Last<T>> {
  static monoid::Last<T> sappend(const monoid::Last<T>& x, const monoid::Last<T>& y) { return y.getLast ? y : x; }
};

// ---------------------------------------------------------------------------
// Instances

template <class C, class Tr, class Al>
struct Monoid<std::basic_string<C, Tr, Al>> : MonoidDefaults<std::basic_string<C, Tr, Al>> {
  static std::basic_string<C, Tr, Al> mempty() { return {}; }
};
template <class A, class Al>
struct Monoid<std::vector<A, Al>> : MonoidDefaults<std::vector<A, Al>> {
  static std::vector<A, Al> mempty() { return {}; }
};
template <class A>
struct Monoid<std::optional<A>, std::enable_if_t<IsSemigroup<A>>> : MonoidDefaults<std::optional<A>> {
  static std::optional<A> mempty() { return std::nullopt; }
};
template <class A, class B>
struct Monoid<std::pair<A, B>, std::enable_if_t<IsMonoid<A> && IsMonoid<B>>> : MonoidDefaults<std::pair<A, B>> {
  static std::pair<A, B> mempty() { return {Monoid<A>::mempty(), Monoid<B>::mempty()}; }
};
template <class... Ts>
struct Monoid<std::tuple<Ts...>, std::enable_if_t<(IsMonoid<Ts> && ...)>> : MonoidDefaults<std::tuple<Ts...>> {
  static std::tuple<Ts...> mempty() { return std::tuple<Ts...>(Monoid<Ts>::mempty()...); }
};
template <class R, class A>
struct Monoid<std::function<A(R)>, std::enable_if_t<IsMonoid<A>>> : MonoidDefaults<std::function<A(R)>> {
  static std::function<A(R)> mempty() {
    return [](R) { return Monoid<A>::mempty(); };
  }
};
template <class T>
struct Monoid<Sum<T>> : MonoidDefaults<Sum<T>> {
  static Sum<T> mempty() { return {T(0)}; }
};
template <class T>
struct Monoid<Product<T>> : MonoidDefaults<Product<T>> {
  static Product<T> mempty() { return {T(1)}; }
};
/// Min and Max are monoids for bounded types (std::numeric_limits specialised).
template <class T>
struct Monoid<Min<T>, std::enable_if_t<std::numeric_limits<T>::is_specialized>> : MonoidDefaults<Min<T>> {
  static Min<T> mempty() { return {std::numeric_limits<T>::max()}; }
};
template <class T>
struct Monoid<Max<T>, std::enable_if_t<std::numeric_limits<T>::is_specialized>> : MonoidDefaults<Max<T>> {
  static Max<T> mempty() { return {std::numeric_limits<T>::lowest()}; }
};
template <class T>
struct Monoid<Dual<T>, std::enable_if_t<IsMonoid<T>>> : MonoidDefaults<Dual<T>> {
  static Dual<T> mempty() { return {Monoid<T>::mempty()}; }
};
template <class A>
struct Monoid<Endo<A>> : MonoidDefaults<Endo<A>> {
  static Endo<A> mempty() {
    return {[](A a) { return a; }};
  }
};
template <>
struct Monoid<All> : MonoidDefaults<All> {
  static All mempty() { return {true}; }
};
template <>
struct Monoid<Any> : MonoidDefaults<Any> {
  static Any mempty() { return {false}; }
};
template <class T>
struct Monoid<monoid::First<T>> : MonoidDefaults<monoid::First<T>> {
  static monoid::First<T> mempty() { return {std::nullopt}; }
};
template <class T>
struct Monoid<monoid::Last<T>> : MonoidDefaults<monoid::Last<T>> {
  static monoid::Last<T> mempty() { return {std::nullopt}; }
};

template <>
struct Monoid<Unit> : MonoidDefaults<Unit> {
  static Unit mempty() { return unit; }
};
template <>
struct Monoid<Ordering> : MonoidDefaults<Ordering> {
  static Ordering mempty() { return EQ; }
};

template <class A>
struct Monoid<LazyList<A>> : MonoidDefaults<LazyList<A>> {
  static LazyList<A> mempty() { return LazyList<A>(); }
};

}  // namespace base
