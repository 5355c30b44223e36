#pragma once
// Default values: the one-operation interface `Default` (slot `def`) and its instances.
//
// Example:
//   int zero = presetval::def<int>();                                 // 0
//   auto pair = presetval::def<std::pair<int, std::string>>();        // {0, ""}
//
// A type joins by specialising the table with its value:
//
// Example at file scope:
//   struct SingleLine {};
//   struct DoubleLine {};
//   using LineStyle = std::variant<SingleLine, DoubleLine>;
//   template <> struct presetval::Default<LineStyle> { static LineStyle def() { return SingleLine{}; } };
//
// or, when it has a generic representation (base/generic.hpp), by inheriting the generic
// default: its first constructor, every field the default of the field's type.
//
// Example at file scope:
//   struct Rgb { int r; int g; int b; };
//   BASE_GENERIC_RECORD(Rgb, "Rgb", r, g, b)
//   struct Named { std::string name; };
//   BASE_GENERIC_RECORD(Named, "Named", name)
//   using Colour = std::variant<Rgb, Named>;
//   template <> struct presetval::Default<Colour> : presetval::GenericDefault<Colour> {};
//   Colour black() { return presetval::def<Colour>(); }   // Rgb {r = 0, g = 0, b = 0}
//
// Instances: numbers (every integer width, bool, floating point, Integer, Ratio, std::complex;
// not the character types), pointers (null, function pointers too), optional (absent), Unit,
// Ordering (EQ), lists and strings, lazy lists, ordered sets and maps and deques (empty),
// Identity, Const, Dual (the component's default), Sum (0), Product (1), Any (false),
// All (true), the optional First/Last (absent), Endo (identity), rose trees (one node holding the
// default, no children), pairs and tuples of any size (Solo is std::tuple<A>), each component
// its own default.
#include <complex>
#include <concepts>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/export.hpp"
#include "base/generic.hpp"
#include "base/identity.hpp"
#include "base/integer.hpp"
#include "base/lazy_list.hpp"
#include "base/monoid.hpp"
#include "base/prelude.hpp"
#include "base/semigroup.hpp"
#include "base/tree.hpp"

namespace presetval {

/// The Default table of T: `static T def()`. Declared, specialised per type.
template <class T, class Enable = void>
struct Default;

/// T has a default value.
template <class T>
concept IsDefault = requires {
  { Default<T>::def() } -> std::same_as<T>;
};

/// The default value of T.
template <class T>
requires IsDefault<T> T def() { return Default<T>::def(); }

// ---------------------------------------------------------------------------
// The generic default

template <class T>
requires base::GenericProduct<T> || base::GenericSum<T> T gdef();

namespace detail {
template <class T>
struct GDefault;

/// A constructor: each field its type's `def`.
template <class T>
requires base::GenericProduct<T>
struct GDefault<T> {
  static T gdef() {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return base::fromFields<T>(presetval::def<FieldType<I>>()...);
    }
    (std::make_index_sequence<base::fieldCount<T>>{});
  }

 private:
  template <std::size_t I>
  using FieldType = std::remove_cvref_t<decltype(std::declval<T&>().*std::get<I>(base::Generic<T>::members))>;
};

/// A sum: always its first constructor.
template <class C0, class... Cs>
struct GDefault<std::variant<C0, Cs...>> {
  static std::variant<C0, Cs...> gdef() {
    return std::variant<C0, Cs...>(std::in_place_index<0>, GDefault<C0>::gdef());
  }
};
}  // namespace detail

/// The generic default of T: the first constructor in declaration order, every field set to the
/// default of its type.
template <class T>
requires base::GenericProduct<T> || base::GenericSum<T> T gdef() { return detail::GDefault<T>::gdef(); }

/// The derived instance: `struct Default<T> : GenericDefault<T> {}`.
template <class T>
requires base::GenericProduct<T> || base::GenericSum<T>
struct GenericDefault {
  static T def() { return presetval::gdef<T>(); }
};

// ---------------------------------------------------------------------------
// Numbers and pointers

namespace detail {
template <class T>
concept CharacterType = std::same_as<T, char> || std::same_as<T, wchar_t> || std::same_as<T, char8_t> ||
    std::same_as<T, char16_t> || std::same_as<T, char32_t>;
}  // namespace detail

/// bool, every signed and unsigned integer width (the C integer types are among them) and the
/// floating-point types: zero (false for bool).
template <class T>
requires(std::is_integral_v<T> && !detail::CharacterType<T>) || std::is_floating_point_v<T> struct Default<T> {
  static T def() { return T(0); }
};

template <>
struct Default<base::Integer> {
  static base::Integer def() { return base::Integer(0); }
};

/// 0 % 1.
template <class T>
requires std::is_integral_v<T> || std::same_as<T, base::Integer>
struct Default<base::Ratio<T>> {
  static base::Ratio<T> def() { return base::Ratio<T>(T(0), T(1)); }
};

template <class T>
requires IsDefault<T>
struct Default<std::complex<T>> {
  static std::complex<T> def() { return std::complex<T>(presetval::def<T>(), presetval::def<T>()); }
};

/// Data and function pointers: null.
template <class T>
requires std::is_pointer_v<T>
struct Default<T> {
  static T def() { return nullptr; }
};

// ---------------------------------------------------------------------------
// Small values and wrappers

template <>
struct Default<base::Unit> {
  static base::Unit def() { return base::unit; }
};
template <>
struct Default<base::Ordering> {
  static base::Ordering def() { return base::EQ; }
};
template <class A>
struct Default<std::optional<A>> {
  static std::optional<A> def() { return std::nullopt; }
};
template <class A>
requires IsDefault<A>
struct Default<base::Identity<A>> {
  static base::Identity<A> def() { return {presetval::def<A>()}; }
};
template <class C, class A>
requires IsDefault<C>
struct Default<base::Const<C, A>> {
  static base::Const<C, A> def() { return {presetval::def<C>()}; }
};
template <>
struct Default<base::Any> {
  static base::Any def() { return {false}; }
};
template <>
struct Default<base::All> {
  static base::All def() { return {true}; }
};
template <class A>
struct Default<base::monoid::First<A>> {
  static base::monoid::First<A> def() { return {std::nullopt}; }
};
template <class A>
struct Default<base::monoid::Last<A>> {
  static base::monoid::Last<A> def() { return {std::nullopt}; }
};
/// The numeric zero of A (its conversion from the integer 0).
template <class A>
requires std::constructible_from<A, int>
struct Default<base::Sum<A>> {
  static base::Sum<A> def() { return {A(0)}; }
};
/// The numeric one of A.
template <class A>
requires std::constructible_from<A, int>
struct Default<base::Product<A>> {
  static base::Product<A> def() { return {A(1)}; }
};
template <class A>
struct Default<base::Endo<A>> {
  static base::Endo<A> def() {
    return {[](A a) { return a; }};
  }
};
template <class A>
requires IsDefault<A>
struct Default<base::Dual<A>> {
  static base::Dual<A> def() { return {presetval::def<A>()}; }
};

// ---------------------------------------------------------------------------
// Containers: empty, except the rose tree (one node)

template <class A, class Al>
struct Default<std::vector<A, Al>> {
  static std::vector<A, Al> def() { return {}; }
};
/// Character strings are lists of characters: the empty string.
template <class C, class Tr, class Al>
struct Default<std::basic_string<C, Tr, Al>> {
  static std::basic_string<C, Tr, Al> def() { return {}; }
};
template <class A>
struct Default<base::LazyList<A>> {
  static base::LazyList<A> def() { return base::LazyList<A>(); }
};
template <class A, class Cmp, class Al>
struct Default<std::set<A, Cmp, Al>> {
  static std::set<A, Cmp, Al> def() { return {}; }
};
template <class K, class V, class Cmp, class Al>
struct Default<std::map<K, V, Cmp, Al>> {
  static std::map<K, V, Cmp, Al> def() { return {}; }
};
/// The finite sequence.
template <class A, class Al>
struct Default<std::deque<A, Al>> {
  static std::deque<A, Al> def() { return {}; }
};
template <class A>
requires IsDefault<A>
struct Default<base::Tree<A>> {
  static base::Tree<A> def() { return base::Tree<A>(presetval::def<A>()); }
};

// ---------------------------------------------------------------------------
// Pairs and tuples: each component its own default, in order. One template for every size;
// the one-element tuple is Solo.

template <class A, class B>
requires IsDefault<A> && IsDefault<B>
struct Default<std::pair<A, B>> {
  static std::pair<A, B> def() { return {presetval::def<A>(), presetval::def<B>()}; }
};
template <class... Ts>
requires(sizeof...(Ts) >= 1 && (IsDefault<Ts> && ...)) struct Default<std::tuple<Ts...>> {
  static std::tuple<Ts...> def() { return std::tuple<Ts...>(presetval::def<Ts>()...); }
};

// ---------------------------------------------------------------------------
// Compiled once in the library for the scalar types.

// clang-format off
#define PRESETVAL_SCALAR_TYPES_(X) \
  X(bool) X(signed char) X(short) X(int) X(long) X(long long) X(unsigned char) X(unsigned short) \
  X(unsigned) X(unsigned long) X(unsigned long long) X(float) X(double)
// clang-format on
#define PRESETVAL_EXTERN_(T) extern template FAMILY_EXPORT T def<T>();
PRESETVAL_SCALAR_TYPES_(PRESETVAL_EXTERN_)
#undef PRESETVAL_EXTERN_

}  // namespace presetval
