#pragma once
// Field-by-field semigroup and monoid for record-like types (Data.Semigroup.Generic).
//
//   struct Stats { std::vector<int> seen; base::Sum<int> total; };
//   BASE_GENERIC_RECORD(Stats, "Stats", seen, total)
//   semigroups::gmappend(a, b)           every field a's <> b's, a's on the left
//   semigroups::gmempty<Stats>()         every field its type's mempty
//   gmappendPrime, gmemptyPrime          the same on the representation (here the value itself)
//   GenericSemigroupMonoid<Stats>        lends Stats the Semigroup and Monoid interfaces
//
// Only types with exactly one constructor are served: a sum (a std::variant of constructors) has no
// generic semigroup, and is rejected at compile time where one is required.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "base/generic.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"

namespace semigroups {

namespace detail {
template <class T, class Idx>
struct FieldsAre;
template <class T, std::size_t... I>
struct FieldsAre<T, std::index_sequence<I...>> {
  template <std::size_t J>
  using Field = std::remove_cvref_t<decltype(std::declval<const T&>().*std::get<J>(base::Generic<T>::members))>;
  static constexpr bool semigroups = (base::IsSemigroup<Field<I>> && ...);
  static constexpr bool monoids = (base::IsMonoid<Field<I>> && ...);
};
template <class T>
using Fields = FieldsAre<T, std::make_index_sequence<base::fieldCount<T>>>;
}  // namespace detail

/// T has one constructor and every field is a semigroup.
template <class T>
concept GSemigroup = base::GenericProduct<T> && detail::Fields<T>::semigroups;
/// ... and every field is a monoid.
template <class T>
concept GMonoid = GSemigroup<T> && detail::Fields<T>::monoids && std::is_default_constructible_v<T>;

/// `gmappend'`, the GSemigroup operation on a representation (a type's representation is its
/// generic description, so the value itself): every field x's `<>` y's, x's on the left.
template <class T>
requires GSemigroup<T> T gmappendPrime(const T& x, const T& y) {
  T r = x;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((r.*std::get<I>(base::Generic<T>::members) =
          base::sappend(x.*std::get<I>(base::Generic<T>::members), y.*std::get<I>(base::Generic<T>::members))),
     ...);
  }
  (std::make_index_sequence<base::fieldCount<T>>{});
  return r;
}

/// `gmempty'`, the GMonoid operation on a representation: every field its type's `mempty`.
template <class T>
requires GMonoid<T> T gmemptyPrime() {
  T r{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((r.*std::get<I>(base::Generic<T>::members) =
          base::mempty<std::remove_cvref_t<decltype(r.*std::get<I>(base::Generic<T>::members))>>()),
     ...);
  }
  (std::make_index_sequence<base::fieldCount<T>>{});
  return r;
}

/// Every field of the result is x's field `<>` y's field, x's on the left.
template <class T>
requires GSemigroup<T> T gmappend(const T& x, const T& y) { return gmappendPrime(x, y); }

/// Every field holds its type's `mempty`.
template <class T>
requires GMonoid<T> T gmempty() { return gmemptyPrime<T>(); }

/// Lends A the Semigroup and Monoid interfaces through its generic representation.
template <class A>
struct GenericSemigroupMonoid {
  A getGenericSemigroupMonoid;
};

}  // namespace semigroups

namespace base {

/// `<>` is gmappend of the wrapped values; `sconcat` and `stimes` the shared defaults (a right
/// fold; repeated doubling, raising "stimes: positive multiplier expected" for n <= 0).
template <class A>
requires semigroups::GSemigroup<A>
struct Semigroup<semigroups::GenericSemigroupMonoid<A>> : SemigroupDefaults<semigroups::GenericSemigroupMonoid<A>> {
  static semigroups::GenericSemigroupMonoid<A> sappend(const semigroups::GenericSemigroupMonoid<A>& x,
                                                       const semigroups::GenericSemigroupMonoid<A>& y) {
    return {semigroups::gmappend(x.getGenericSemigroupMonoid, y.getGenericSemigroupMonoid)};
  }
};

/// `mempty` is gmempty, wrapped; `mappend` the same as `<>`; `mconcat` a right fold ending in mempty.
template <class A>
requires semigroups::GMonoid<A>
struct Monoid<semigroups::GenericSemigroupMonoid<A>> : MonoidDefaults<semigroups::GenericSemigroupMonoid<A>> {
  static semigroups::GenericSemigroupMonoid<A> mempty() { return {semigroups::gmempty<A>()}; }
};

}  // namespace base
