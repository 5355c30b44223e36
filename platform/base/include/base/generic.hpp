#pragma once
// The generic representation of records and sums: opt-in, one macro line per type.
//
// Example at file scope:
//   struct Point { int x; int y; };
//   BASE_GENERIC_RECORD(Point, "Point", x, y)        // record syntax: shown Point {x = 1, y = 2}
//   struct Pair { int a; std::string b; };
//   BASE_GENERIC_PRODUCT(Pair, "Pair", a, b)         // positional: shown Pair 1 "s"
//   struct Red {};
//   BASE_GENERIC_PRODUCT(Red, "Red")                 // no fields
//   using Colour = std::variant<Red, Point>;         // a sum: one generic struct per constructor
//
// The macro goes right after the type, in the type's own namespace (it defines a descriptor
// struct and an overload `baseGenericInfo(const T*)` that argument-dependent lookup finds).
// For a class template, specialise `base::Generic<Box<A>>` by hand with the same members:
//   type, name, isRecord, members (a tuple of member pointers), fieldNames (std::array).
//
// What a consumer gets:
//   GenericProduct<T>        concept: T has a generic representation (one constructor)
//   GenericSum<V>            concept: V is std::variant<C...> of GenericProducts (several constructors)
//   Generic<T>::name, ::isRecord, ::fieldNames, fieldCount<T>, fields(x) (a tuple of references,
//   in declaration order), forEachField(x, f) (f(name, value)), fromFields<T>(values...),
//   constructorCount<V>, constructorIndex(v), constructorName(v), constructorNames<V>.
//   Derived instances to inherit from: GenericShow<T> (Show), GenericSemigroup<T>/GenericMonoid<T>
//   (field by field, products only: a sum is rejected at compile time by the concept), and
//   genericEq / genericCompare.
#include <array>
#include <compare>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/monoid.hpp"
#include "base/prelude.hpp"
#include "base/show.hpp"

// ---------------------------------------------------------------------------
// Preprocessor iteration (up to 256 fields).
#define BASE_PP_PARENS ()
#define BASE_PP_EXPAND(...) BASE_PP_EXPAND4(BASE_PP_EXPAND4(BASE_PP_EXPAND4(BASE_PP_EXPAND4(__VA_ARGS__))))
#define BASE_PP_EXPAND4(...) BASE_PP_EXPAND3(BASE_PP_EXPAND3(BASE_PP_EXPAND3(BASE_PP_EXPAND3(__VA_ARGS__))))
#define BASE_PP_EXPAND3(...) BASE_PP_EXPAND2(BASE_PP_EXPAND2(BASE_PP_EXPAND2(BASE_PP_EXPAND2(__VA_ARGS__))))
#define BASE_PP_EXPAND2(...) BASE_PP_EXPAND1(BASE_PP_EXPAND1(BASE_PP_EXPAND1(BASE_PP_EXPAND1(__VA_ARGS__))))
#define BASE_PP_EXPAND1(...) __VA_ARGS__
/// BASE_PP_FOR_EACH(m, data, a, b, c) -> m(data, a) m(data, b) m(data, c)
#define BASE_PP_FOR_EACH(macro, data, ...) __VA_OPT__(BASE_PP_EXPAND(BASE_PP_FOR_EACH_HELPER(macro, data, __VA_ARGS__)))
#define BASE_PP_FOR_EACH_HELPER(macro, data, a1, ...) \
  macro(data, a1) __VA_OPT__(BASE_PP_FOR_EACH_AGAIN BASE_PP_PARENS(macro, data, __VA_ARGS__))
#define BASE_PP_FOR_EACH_AGAIN() BASE_PP_FOR_EACH_HELPER

#define BASE_GENERIC_MEMBER_(Type, field) , std::make_tuple(&Type::field)
#define BASE_GENERIC_NAME_(Type, field) #field,

#define BASE_GENERIC_DESCRIBE_(Type, Name, Record, ...)                                                      \
  struct Type##_BaseGenericInfo {                                                                            \
    using type = Type;                                                                                       \
    static constexpr std::string_view name = Name;                                                           \
    static constexpr bool isRecord = Record;                                                                 \
    static constexpr auto members =                                                                          \
        std::tuple_cat(std::tuple<> {} BASE_PP_FOR_EACH(BASE_GENERIC_MEMBER_, Type, __VA_ARGS__));           \
    static constexpr std::array<std::string_view, std::tuple_size_v<std::remove_const_t<decltype(members)>>> \
        fieldNames = {{BASE_PP_FOR_EACH(BASE_GENERIC_NAME_, Type, __VA_ARGS__)}};                            \
  };                                                                                                         \
  [[maybe_unused]] inline Type##_BaseGenericInfo baseGenericInfo(const Type*) { return {}; }

/// A record (constructor with named fields): shown `Name {f = v, ...}`.
#define BASE_GENERIC_RECORD(Type, Name, ...) BASE_GENERIC_DESCRIBE_(Type, Name, true __VA_OPT__(, ) __VA_ARGS__)
/// A positional constructor (fields without names in the text form): shown `Name v ...`.
#define BASE_GENERIC_PRODUCT(Type, Name, ...) BASE_GENERIC_DESCRIBE_(Type, Name, false __VA_OPT__(, ) __VA_ARGS__)

namespace base {

/// The generic representation of T (one constructor). Filled by the macros through
/// `baseGenericInfo`, or specialised by hand.
template <class T>
struct Generic {};

namespace detail {
template <class T>
concept HasGenericInfo = requires {
  baseGenericInfo(static_cast<const T*>(nullptr));
};
}  // namespace detail

template <class T>
requires detail::HasGenericInfo<T>
struct Generic<T> : decltype(baseGenericInfo(static_cast<const T*>(nullptr))) {
};

/// T has a generic representation with one constructor.
template <class T>
concept GenericProduct = requires {
  { Generic<T>::name } -> std::convertible_to<std::string_view>;
  Generic<T>::members;
  Generic<T>::fieldNames;
  { Generic<T>::isRecord } -> std::convertible_to<bool>;
};

namespace detail {
template <class V>
struct IsGenericSum : std::false_type {};
template <class... Cs>
struct IsGenericSum<std::variant<Cs...>> : std::bool_constant<(GenericProduct<Cs> && ...)> {};
}  // namespace detail

/// V is a sum: a std::variant whose alternatives (the constructors, in order) are generic.
template <class V>
concept GenericSum = detail::IsGenericSum<V>::value;

/// The number of fields of a generic product.
template <class T>
requires GenericProduct<T>
inline constexpr std::size_t fieldCount = std::tuple_size_v<std::remove_const_t<decltype(Generic<T>::members)>>;

/// The fields of x, in declaration order, as a tuple of references.
template <class T>
requires GenericProduct<std::remove_const_t<T>>
auto fields(T& x) {
  return std::apply([&x](auto... m) { return std::tie(x.*m...); }, Generic<std::remove_const_t<T>>::members);
}

/// f(name, value) for every field in order.
template <class T, class Fn>
requires GenericProduct<std::remove_const_t<T>>
void forEachField(T& x, Fn&& f) {
  using G = Generic<std::remove_const_t<T>>;
  [&]<std::size_t... I>(std::index_sequence<I...>) { (f(G::fieldNames[I], x.*std::get<I>(G::members)), ...); }
  (std::make_index_sequence<fieldCount<std::remove_const_t<T>>>{});
}

/// The value with these fields, in order.
template <class T, class... Vs>
requires GenericProduct<T> T fromFields(Vs&&... vs) {
  static_assert(sizeof...(Vs) == fieldCount<T>, "fromFields: one value per field");
  T x{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((x.*std::get<I>(Generic<T>::members) = std::forward<Vs>(vs)), ...);
  }
  (std::make_index_sequence<sizeof...(Vs)>{});
  return x;
}

// ---------------------------------------------------------------------------
// Sums

/// The number of constructors of a generic sum.
template <class V>
requires GenericSum<V>
inline constexpr std::size_t constructorCount = std::variant_size_v<V>;

/// The 0-based index of v's constructor.
template <class V>
requires GenericSum<V> std::size_t constructorIndex(const V& v) { return v.index(); }

namespace detail {
template <class V>
struct ConstructorNames;
template <class... Cs>
struct ConstructorNames<std::variant<Cs...>> {
  static constexpr std::array<std::string_view, sizeof...(Cs)> value{{Generic<Cs>::name...}};
};
}  // namespace detail

/// The names of V's constructors, in order.
template <class V>
requires GenericSum<V>
inline constexpr auto constructorNames = detail::ConstructorNames<V>::value;

/// The name of v's constructor (a product's own name for a product).
template <class V>
std::string_view constructorName(const V& v) {
  if constexpr (GenericSum<V>)
    return constructorNames<V>[v.index()];
  else
    return Generic<V>::name;
}

// ---------------------------------------------------------------------------
// Derived behaviour

template <class T>
bool genericEq(const T& x, const T& y);
template <class T>
Ordering genericCompare(const T& x, const T& y);

namespace detail {
/// A field's own == when it has one, else the generic equality of a generic field.
template <class F>
bool fieldEq(const F& a, const F& b) {
  if constexpr (std::equality_comparable<F>)
    return a == b;
  else
    return genericEq(a, b);
}
template <class F>
Ordering fieldCompare(const F& a, const F& b) {
  if constexpr (requires { a < b; })
    return base::compare(a, b);
  else
    return genericCompare(a, b);
}
}  // namespace detail

/// Field-by-field equality (a sum: same constructor and equal fields). A field without == of its
/// own is compared generically.
template <class T>
bool genericEq(const T& x, const T& y) {
  if constexpr (GenericSum<T>) {
    if (x.index() != y.index()) return false;
    return std::visit(
        [&y](const auto& a) {
          using C = std::remove_cvref_t<decltype(a)>;
          return genericEq(a, std::get<C>(y));
        },
        x);
  } else {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (detail::fieldEq(x.*std::get<I>(Generic<T>::members), y.*std::get<I>(Generic<T>::members)) && ...);
    }
    (std::make_index_sequence<fieldCount<T>>{});
  }
}

/// Constructor order first, then the fields in order (a field without `<` generically).
template <class T>
Ordering genericCompare(const T& x, const T& y) {
  if constexpr (GenericSum<T>) {
    if (x.index() != y.index()) return x.index() < y.index() ? LT : GT;
    return std::visit(
        [&y](const auto& a) {
          using C = std::remove_cvref_t<decltype(a)>;
          return genericCompare(a, std::get<C>(y));
        },
        x);
  } else {
    Ordering r = EQ;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((r = (r != EQ ? r
                     : detail::fieldCompare(x.*std::get<I>(Generic<T>::members), y.*std::get<I>(Generic<T>::members)))),
       ...);
    }
    (std::make_index_sequence<fieldCount<T>>{});
    return r;
  }
}

/// The derived text form: `Name {f = v}` for records, `Name v w` for positional constructors,
/// `Name` without fields; a sum shows its active constructor. Inherit: `struct Show<P> : GenericShow<P> {}`.
template <class T>
struct GenericShow {
  static void showsPrec(int d, const T& x, std::string& out) {
    if constexpr (GenericSum<T>) {
      std::visit([&](const auto& c) { GenericShow<std::remove_cvref_t<decltype(c)>>::showsPrec(d, c, out); }, x);
    } else {
      using G = Generic<T>;
      constexpr std::size_t n = fieldCount<T>;
      if constexpr (n == 0) {
        out.append(G::name);
      } else if constexpr (G::isRecord) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
          showRecord(out, d, G::name, {field(G::fieldNames[I], x.*std::get<I>(G::members))...});
        }
        (std::make_index_sequence<n>{});
      } else {
        std::apply([&](const auto&... v) { showCon(out, d, G::name, v...); }, fields(x));
      }
    }
  }
};

/// Field-by-field `<>` (x's field on the left); products only.
template <class T>
requires GenericProduct<T>
struct GenericSemigroup : SemigroupDefaults<T> {
  static T sappend(const T& x, const T& y) {
    T r = x;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((r.*std::get<I>(Generic<T>::members) =
            base::sappend(x.*std::get<I>(Generic<T>::members), y.*std::get<I>(Generic<T>::members))),
       ...);
    }
    (std::make_index_sequence<fieldCount<T>>{});
    return r;
  }
};

/// Every field its type's mempty; products only. Inherit for Monoid<T> (with GenericSemigroup
/// as Semigroup<T>).
template <class T>
requires GenericProduct<T>
struct GenericMonoid : MonoidDefaults<T> {
  static T mempty() {
    T r{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((r.*std::get<I>(Generic<T>::members) =
            Monoid<std::remove_cvref_t<decltype(r.*std::get<I>(Generic<T>::members))>>::mempty()),
       ...);
    }
    (std::make_index_sequence<fieldCount<T>>{});
    return r;
  }
};

}  // namespace base
