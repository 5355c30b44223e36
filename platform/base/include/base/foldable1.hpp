#pragma once
// Foldable1: structures with at least one element, folded into a semigroup (no empty case, so no
// identity is needed).
//
//   template <> struct Foldable1<MyF> : Foldable1Defaults<MyF> {
//     template <class Fn, class A> static auto foldMap1(Fn f, const App<MyF, A>& t);  // required
//   };
//
// Slots, in order (superclass Foldable first): `fold1` (default: foldMap1 of the elements
// themselves), `foldMap1` (required), then, all defaulted: `foldMap1Prime` (`foldMap1'`),
// `toNonEmpty`, `maximum`, `minimum`, `head`, `last`, `foldrMap1`, `foldlMap1Prime`, `foldlMap1`,
// `foldrMap1Prime`. None fails: the structure always holds an element.
#include <concepts>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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
  /// `foldMap1' g t`: strict left accumulation from g of the first element, combining with `<>`.
  template <class Fn, class A>
  static auto foldMap1Prime(Fn g, const App<F, A>& t) {
    const std::vector<A> xs = Foldable<F>::toList(t);
    auto acc = g(xs.front());
    for (std::size_t i = 1; i < xs.size(); ++i) acc = sappend(acc, g(xs[i]));
    return acc;
  }
  /// The elements in order.
  template <class A>
  static NonEmpty<A> toNonEmpty(const App<F, A>& t) {
    std::vector<A> xs = Foldable<F>::toList(t);
    A first = std::move(xs.front());
    xs.erase(xs.begin());
    return NonEmpty<A>(std::move(first), std::move(xs));
  }
  /// The greatest element (the later of equal ones), by a left fold from the first.
  template <class A>
  static A maximum(const App<F, A>& t) {
    return Self::foldlMap1([](const A& a) { return a; }, [](const A& acc, const A& x) { return acc <= x ? x : acc; },
                           t);
  }
  /// The least element (the earlier of equal ones), by a left fold from the first.
  template <class A>
  static A minimum(const App<F, A>& t) {
    return Self::foldlMap1([](const A& a) { return a; }, [](const A& acc, const A& x) { return acc <= x ? acc : x; },
                           t);
  }
  /// The first element.
  template <class A>
  static A head(const App<F, A>& t) {
    return Foldable<F>::toList(t).front();
  }
  /// The last element.
  template <class A>
  static A last(const App<F, A>& t) {
    return Foldable<F>::toList(t).back();
  }
  /// `foldrMap1 h g t`: h of the last element, the earlier ones folded into it from the right.
  template <class H, class G, class A>
  static auto foldrMap1(H h, G g, const App<F, A>& t) {
    const std::vector<A> xs = Foldable<F>::toList(t);
    auto acc = h(xs.back());
    for (std::size_t i = xs.size() - 1; i-- > 0;) acc = g(xs[i], std::move(acc));
    return acc;
  }
  /// `foldlMap1' h g t`: foldlMap1 with the accumulator computed at each step.
  template <class H, class G, class A>
  static auto foldlMap1Prime(H h, G g, const App<F, A>& t) {
    return Self::foldlMap1(std::move(h), std::move(g), t);
  }
  /// `foldlMap1 h g t`: h of the first element, the later ones folded into it from the left.
  template <class H, class G, class A>
  static auto foldlMap1(H h, G g, const App<F, A>& t) {
    const std::vector<A> xs = Foldable<F>::toList(t);
    auto acc = h(xs.front());
    for (std::size_t i = 1; i < xs.size(); ++i) acc = g(std::move(acc), xs[i]);
    return acc;
  }
  /// `foldrMap1' h g t`: foldrMap1 with the accumulator computed at each step.
  template <class H, class G, class A>
  static auto foldrMap1Prime(H h, G g, const App<F, A>& t) {
    return Self::foldrMap1(std::move(h), std::move(g), t);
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
