#pragma once
// Identity, Const and Compose: the three small functor value types of the kernel.
//
//   Identity<A>        {runIdentity}     the functor that adds nothing
//   Const<C, A>        {getConst}        holds a C, phantom in A (a Monoid C gives an Applicative)
//   Compose<F, G, A>   {getCompose}      F (G A): functor composition, tag ComposeF<F, G>
//
// All three are aggregates with value semantics, equality and ordering by their field.
#include <compare>
#include <string>
#include <utility>

#include "base/hkt.hpp"

namespace base {

/// One value, as a functor (the tag is IdentityF).
template <class A>
struct Identity {
  A runIdentity;

  friend bool operator==(const Identity&, const Identity&) = default;
  friend auto operator<=>(const Identity& x, const Identity& y) {
    return std::compare_three_way{}(x.runIdentity, y.runIdentity);
  }
};
template <class A>
Identity(A) -> Identity<A>;

/// A C and no A: the functor that ignores its element (tag ConstF<C>).
template <class C, class A>
struct Const {
  C getConst;

  friend bool operator==(const Const&, const Const&) = default;
  friend auto operator<=>(const Const& x, const Const& y) { return std::compare_three_way{}(x.getConst, y.getConst); }
};

/// F over G as one functor (tag ComposeF<F, G>).
template <class F, class G, class A>
struct Compose {
  App<F, App<G, A>> getCompose;

  friend bool operator==(const Compose&, const Compose&) = default;
};

/// `Const<C, A>{c}` with A named and C deduced: `makeConst<int>(std::string("x"))`.
template <class A, class C>
Const<std::remove_cvref_t<C>, A> makeConst(C&& c) {
  return {std::forward<C>(c)};
}
/// `Compose<F, G, A>` from an `F (G A)` value; F and G are named.
template <class F, class G, class FGA>
auto makeCompose(FGA&& x) {
  using GA = ElemOf<FGA>;
  return Compose<F, G, ElemOf<GA>>{std::forward<FGA>(x)};
}

}  // namespace base

#include "base/show.hpp"

namespace base {
/// `Identity 5`, `Const "x"`, `Compose (Just [1])`: constructor application, argument at 11.
template <IsShow A>
struct Show<Identity<A>> {
  static void showsPrec(int d, const Identity<A>& x, std::string& out) { showCon(out, d, "Identity", x.runIdentity); }
};
template <IsShow C, class A>
struct Show<Const<C, A>> {
  static void showsPrec(int d, const Const<C, A>& x, std::string& out) { showCon(out, d, "Const", x.getConst); }
};
template <class F, class G, class A>
requires IsShow<decltype(std::declval<const Compose<F, G, A>&>().getCompose)>
struct Show<Compose<F, G, A>> {
  static void showsPrec(int d, const Compose<F, G, A>& x, std::string& out) {
    showCon(out, d, "Compose", x.getCompose);
  }
};
}  // namespace base
