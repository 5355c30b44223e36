#pragma once
// Foldable1: structures with at least one element, folded into a semigroup (no empty case, so no
// identity is needed).
//
//   template <> struct Foldable1<MyF> : Foldable1Defaults<MyF> {
//     template <class Fn, class A> static auto foldMap1(Fn f, const App<MyF, A>& t);  // required
//   };
//
// Slots, in order (superclass Foldable first): `fold1` (default: foldMap1 of the elements
// themselves), `foldMap1` (required).
#include <concepts>
#include <cstddef>
#include <string>

#include "base/foldable.hpp"
#include "base/identity.hpp"
#include "base/non_empty.hpp"
#include "base/semigroup.hpp"

namespace base {

/// The Foldable1 table of a tag, specialised per tag.
template <class F>
struct Foldable1;

/// Defaults for the Foldable1 slots, written through `Self`.
template <class F, class Self = Foldable1<F>>
struct Foldable1Defaults {
  /// The superclass slot: the Foldable table of the same tag.
  using foldable_table = Foldable<F>;
  /// `fold1 t` = foldMap1 id t
  template <class A>
  static A fold1(const App<F, A>& t) {
    return Self::foldMap1([](const A& a) { return a; }, t);
  }
};

/// F is Foldable and folds its elements into any semigroup.
template <class F>
concept IsFoldable1 = IsFoldable<F> && requires(const App<F, std::string>& t) {
  {
    Foldable1<F>::foldMap1([](const std::string& s) { return s; }, t)
    } -> std::same_as<std::string>;
};

/// The one element.
template <>
struct Foldable1<IdentityF> : Foldable1Defaults<IdentityF> {
  template <class Fn, class A>
  static auto foldMap1(Fn f, const Identity<A>& t) {
    return f(t.runIdentity);
  }
};

/// Head first, then the tail, left to right.
template <>
struct Foldable1<NonEmptyF> : Foldable1Defaults<NonEmptyF> {
  template <class Fn, class A>
  static auto foldMap1(Fn f, const NonEmpty<A>& t) {
    auto acc = f(t.head());
    for (const A& a : t.tail()) acc = Semigroup<decltype(acc)>::sappend(acc, f(a));
    return acc;
  }
};

}  // namespace base
