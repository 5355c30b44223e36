#pragma once
// Alternative: applicatives with a failure (`empty`) and a choice (`<|>`, named `alt`).
//
//   template <> struct Alternative<MyF> : AlternativeDefaults<MyF> {
//     template <class A> static App<MyF, A> empty();                 // required
//     template <class FA> static FA alt(const FA& x, const FA& y);    // `<|>`, required
//   };
//
// Slots, in order (superclass Applicative first): `empty`, `alt`, `some`, `many`. The kernel's
// defaults for `some`/`many` are left out on purpose: for strict structures they never end;
// an instance (a parser) defines them itself. Derived free functions: `alt`, `empty<F, A>()`,
// `asum` (fold with `alt` from `empty`), `guard` (pure Unit or empty).
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/applicative.hpp"
#include "base/foldable.hpp"

namespace base {

/// The Alternative table of a tag: `empty` and `alt` (`<|>`), specialised per tag.
template <class F>
struct Alternative;

/// Nothing is defaulted (`some`/`many` loop on most types; a parser defines its own), but
/// instances inherit it so every table has the same shape.
template <class F, class Self = Alternative<F>>
struct AlternativeDefaults {};

/// F has an Applicative and an Alternative instance with both slots.
template <class F>
concept IsAlternative = IsApplicative<F> && requires(const App<F, detail::Probe>& x) {
  { Alternative<F>::template empty<detail::Probe>() } -> std::same_as<App<F, detail::Probe>>;
  { Alternative<F>::alt(x, x) } -> std::same_as<App<F, detail::Probe>>;
};

/// `empty` of the alternative named by its tag, at element type A.
template <class F, class A>
App<F, A> empty() {
  return Alternative<F>::template empty<A>();
}
/// `x <|> y`
template <class FA>
FA alt(const FA& x, const FA& y) {
  return Alternative<TagOf<FA>>::alt(x, y);
}
/// `asum xs`: the alternatives combined with `alt`, right-nested, ending in `empty`.
template <class TFA>
auto asum(const TFA& xs) {
  using FA = ElemOf<TFA>;
  using F = TagOf<FA>;
  return Foldable<TagOf<TFA>>::foldr([](const FA& x, FA acc) { return Alternative<F>::alt(x, acc); },
                                     Alternative<F>::template empty<ElemOf<FA>>(), xs);
}
/// `guard b`: pure Unit when b holds, empty otherwise.
template <class F>
App<F, Unit> guard(bool b) {
  return b ? Applicative<F>::pure(Unit{}) : Alternative<F>::template empty<Unit>();
}

// ---------------------------------------------------------------------------
// Instances

/// Maybe: the left Just.
template <>
struct Alternative<OptionalF> : AlternativeDefaults<OptionalF> {
  template <class A>
  static std::optional<A> empty() {
    return std::nullopt;
  }
  template <class A>
  static std::optional<A> alt(const std::optional<A>& x, const std::optional<A>& y) {
    return x ? x : y;
  }
};

/// Lists: concatenation.
template <>
struct Alternative<VectorF> : AlternativeDefaults<VectorF> {
  template <class A>
  static std::vector<A> empty() {
    return {};
  }
  template <class A>
  static std::vector<A> alt(const std::vector<A>& x, const std::vector<A>& y) {
    std::vector<A> r(x);
    r.insert(r.end(), y.begin(), y.end());
    return r;
  }
};

}  // namespace base
