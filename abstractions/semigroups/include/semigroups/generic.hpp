#pragma once
// Field-by-field semigroup and monoid for record-like types (Data.Semigroup.Generic).
//
// Example at file scope:
//   struct Stats { std::vector<int> seen; base::Sum<int> total; };
//   BASE_GENERIC_RECORD(Stats, "Stats", seen, total)
//   Stats both(const Stats& a, const Stats& b) { return semigroups::gmappend(a, b); }
//   Stats none() { return semigroups::gmempty<Stats>(); }
//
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

// The value with the I-th field make(I): built directly from the fields, so that neither the
// record nor its fields need a default value; a record that cannot be built from its fields in
// order (one with constructors of its own) is filled in after default construction.
template <class T, class Make, std::size_t... I>
T build(Make&& make, std::index_sequence<I...>) {
  if constexpr (requires { T{make(std::integral_constant<std::size_t, I>{})...}; }) {
    return T{make(std::integral_constant<std::size_t, I>{})...};
  } else {
    T r{};
    ((r.*std::get<I>(base::Generic<T>::members) = make(std::integral_constant<std::size_t, I>{})), ...);
    return r;
  }
}
}  // namespace detail

/// T has one constructor and every field is a semigroup.
template <class T>
concept GSemigroup = base::GenericProduct<T> && detail::Fields<T>::semigroups;
/// ... and every field is a monoid.
template <class T>
concept GMonoid = GSemigroup<T> && detail::Fields<T>::monoids;

/// `gmappend'`, the GSemigroup operation on a representation (a type's representation is its
/// generic description, so the value itself): every field x's `<>` y's, x's on the left.
template <class T>
requires GSemigroup<T> T gmappendPrime(const T& x, const T& y) {
  return detail::build<T>(
      [&](auto i) {
        return base::sappend(x.*std::get<i.value>(base::Generic<T>::members),
                             y.*std::get<i.value>(base::Generic<T>::members));
      },
      std::make_index_sequence<base::fieldCount<T>>{});
}

/// `gmempty'`, the GMonoid operation on a representation: every field its type's `mempty`.
template <class T>
requires GMonoid<T> T gmemptyPrime() {
  return detail::build<T>([](auto i) { return base::mempty<typename detail::Fields<T>::template Field<i.value>>(); },
                          std::make_index_sequence<base::fieldCount<T>>{});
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
