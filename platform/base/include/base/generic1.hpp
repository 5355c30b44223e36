#pragma once
// The generic representation of one-parameter types: the shapes V1 (no values), U1 (one value,
// no element), Par1 (the element), Rec1 (a field F a), M1 (metadata around a shape), Product1
// (`:*:`, two shapes side by side), Sum1 (`:+:`, cases L1 and R1) and Comp1 (`:.:`, a field
// F (G a)), each with its tag and Functor instance.
//
// A type joins with one specialisation of Generic1 for its tag:
//   template <> struct base::Generic1<PairOfF> {
//     using Rep1 = base::Product1F<base::Par1F, base::Par1F>;
//     template <class A> static App<Rep1, A> from1(const PairOf<A>& x) { return {{x.a}, {x.b}}; }
//     template <class A> static PairOf<A> to1(const App<Rep1, A>& r) { return {r.first.unPar1, r.second.unPar1}; }
//   };
#include <exception>
#include <utility>
#include <variant>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/prelude.hpp"

namespace base {

/// The conversions of a tag's values to and from their shape (specialised per type).
template <class F>
struct Generic1;

/// No values.
template <class A>
struct V1 {
  V1() = delete;
};
/// One value and no element.
template <class A>
struct U1 {
  friend bool operator==(const U1&, const U1&) = default;
};
/// The element itself.
template <class A>
struct Par1 {
  A unPar1;
  friend bool operator==(const Par1&, const Par1&) = default;
};
/// A field of type F a.
template <class F, class A>
struct Rec1 {
  App<F, A> unRec1;
  friend bool operator==(const Rec1&, const Rec1&) = default;
};
/// Metadata (named by Meta) around a shape.
template <class Meta, class F, class A>
struct M1 {
  App<F, A> unM1;
  friend bool operator==(const M1&, const M1&) = default;
};
/// `f :*: g`: both shapes.
template <class F, class G, class A>
struct Product1 {
  App<F, A> first;
  App<G, A> second;
  friend bool operator==(const Product1&, const Product1&) = default;
};
/// The left case of `f :+: g`.
template <class F, class G, class A>
struct L1 {
  App<F, A> value;
};
/// The right case of `f :+: g`.
template <class F, class G, class A>
struct R1 {
  App<G, A> value;
};
/// `f :+: g`: one of the two shapes.
template <class F, class G, class A>
struct Sum1 {
  std::variant<L1<F, G, A>, R1<F, G, A>> value;
  Sum1(L1<F, G, A> l) : value(std::move(l)) {}
  Sum1(R1<F, G, A> r) : value(std::move(r)) {}
};
/// `f :.: g`: a field F (G a).
template <class F, class G, class A>
struct Comp1 {
  App<F, App<G, A>> unComp1;
};

struct V1F {
  template <class A>
  using apply = V1<A>;
};
struct U1F {
  template <class A>
  using apply = U1<A>;
};
struct Par1F {
  template <class A>
  using apply = Par1<A>;
};
template <class F>
struct Rec1F {
  template <class A>
  using apply = Rec1<F, A>;
};
template <class Meta, class F>
struct M1F {
  template <class A>
  using apply = M1<Meta, F, A>;
};
template <class F, class G>
struct Product1F {
  template <class A>
  using apply = Product1<F, G, A>;
};
template <class F, class G>
struct Sum1F {
  template <class A>
  using apply = Sum1<F, G, A>;
};
template <class F, class G>
struct Comp1F {
  template <class A>
  using apply = Comp1<F, G, A>;
};

template <class A>
struct TagTraits<V1<A>> {
  using tag = V1F;
  using elem = A;
};
template <class A>
struct TagTraits<U1<A>> {
  using tag = U1F;
  using elem = A;
};
template <class A>
struct TagTraits<Par1<A>> {
  using tag = Par1F;
  using elem = A;
};
template <class F, class A>
struct TagTraits<Rec1<F, A>> {
  using tag = Rec1F<F>;
  using elem = A;
};
template <class Meta, class F, class A>
struct TagTraits<M1<Meta, F, A>> {
  using tag = M1F<Meta, F>;
  using elem = A;
};
template <class F, class G, class A>
struct TagTraits<Product1<F, G, A>> {
  using tag = Product1F<F, G>;
  using elem = A;
};
template <class F, class G, class A>
struct TagTraits<Sum1<F, G, A>> {
  using tag = Sum1F<F, G>;
  using elem = A;
};
template <class F, class G, class A>
struct TagTraits<Comp1<F, G, A>> {
  using tag = Comp1F<F, G>;
  using elem = A;
};

template <>
struct Functor<V1F> : FunctorDefaults<V1F> {
  template <class Fn, class A>
  [[noreturn]] static V1<Result<Fn&, const A&>> fmap(Fn&&, const V1<A>&) {
    std::terminate();  // unreachable: no V1 value exists
  }
};
template <>
struct Functor<U1F> : FunctorDefaults<U1F> {
  template <class Fn, class A>
  static U1<Result<Fn&, const A&>> fmap(Fn&&, const U1<A>&) {
    return {};
  }
};
template <>
struct Functor<Par1F> : FunctorDefaults<Par1F> {
  template <class Fn, class A>
  static Par1<Result<Fn&, const A&>> fmap(Fn&& f, const Par1<A>& x) {
    return {f(x.unPar1)};
  }
};
template <class F>
requires IsFunctor<F>
struct Functor<Rec1F<F>> : FunctorDefaults<Rec1F<F>> {
  template <class Fn, class A>
  static Rec1<F, Result<Fn&, const A&>> fmap(Fn&& f, const Rec1<F, A>& x) {
    return {Functor<F>::fmap(std::forward<Fn>(f), x.unRec1)};
  }
};
template <class Meta, class F>
requires IsFunctor<F>
struct Functor<M1F<Meta, F>> : FunctorDefaults<M1F<Meta, F>> {
  template <class Fn, class A>
  static M1<Meta, F, Result<Fn&, const A&>> fmap(Fn&& f, const M1<Meta, F, A>& x) {
    return {Functor<F>::fmap(std::forward<Fn>(f), x.unM1)};
  }
};
template <class F, class G>
requires IsFunctor<F> && IsFunctor<G>
struct Functor<Product1F<F, G>> : FunctorDefaults<Product1F<F, G>> {
  template <class Fn, class A>
  static Product1<F, G, Result<Fn&, const A&>> fmap(Fn&& f, const Product1<F, G, A>& x) {
    auto l = Functor<F>::fmap(f, x.first);
    return {std::move(l), Functor<G>::fmap(f, x.second)};
  }
};
template <class F, class G>
requires IsFunctor<F> && IsFunctor<G>
struct Functor<Sum1F<F, G>> : FunctorDefaults<Sum1F<F, G>> {
  template <class Fn, class A>
  static Sum1<F, G, Result<Fn&, const A&>> fmap(Fn&& f, const Sum1<F, G, A>& x) {
    using B = Result<Fn&, const A&>;
    if (const auto* l = std::get_if<0>(&x.value)) return L1<F, G, B>{Functor<F>::fmap(f, l->value)};
    return R1<F, G, B>{Functor<G>::fmap(f, std::get<1>(x.value).value)};
  }
};
template <class F, class G>
requires IsFunctor<F> && IsFunctor<G>
struct Functor<Comp1F<F, G>> : FunctorDefaults<Comp1F<F, G>> {
  template <class Fn, class A>
  static Comp1<F, G, Result<Fn&, const A&>> fmap(Fn&& f, const Comp1<F, G, A>& x) {
    return {Functor<F>::fmap([f](const App<G, A>& ga) { return Functor<G>::fmap(f, ga); }, x.unComp1)};
  }
};

}  // namespace base
