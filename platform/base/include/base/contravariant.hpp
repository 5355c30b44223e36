#pragma once
// Contravariant functors: consumers of values, mapped by adapting their input (`contramap`). The
// consumer types Op (a function to a fixed answer type, field `getOp`) and Predicate (a function
// to bool, field `getPredicate`) with their instances, and the instances of Proxy, U1 and the
// products of two consumers.
//
//   template <> struct Contravariant<MyF> : ContravariantDefaults<MyF> {
//     template <class A, class Fn, class B> static App<MyF, A> contramap(Fn h, const App<MyF, B>& c);
//   };
//
// Slots, in order: `contramap` (h from a to b turns an f b into an f a; the input type a is named),
// `replaceInput` (`>$`, default: contramap of the constant function).
#include <concepts>
#include <functional>
#include <utility>

#include "base/generic1.hpp"
#include "base/hkt.hpp"
#include "base/product.hpp"

namespace base {

/// The Contravariant table of a tag.
template <class F>
struct Contravariant;

/// Defaults for the Contravariant slots, written through `Self`.
template <class F, class Self = Contravariant<F>>
struct ContravariantDefaults {
  /// `b >$ c`: the consumer that gives every input b to c.
  template <class A, class B, class FB>
  static auto replaceInput(const B& b, const FB& c) {
    return Self::template contramap<A>([b](const A&) { return b; }, c);
  }
};

namespace detail {
struct ProbeContra {
  Probe operator()(const Probe2&) const { return {}; }
};
}  // namespace detail

/// F has a contramap.
template <class F>
concept IsContravariant = requires(const App<F, detail::Probe>& c) {
  {
    Contravariant<F>::template contramap<detail::Probe2>(detail::ProbeContra{}, c)
    } -> std::same_as<App<F, detail::Probe2>>;
};

/// `contramap<A>(h, c)`: c fed through h, a consumer of A.
template <class A, class Fn, class FB>
auto contramap(Fn&& h, const FB& c) {
  return Contravariant<TagOf<FB>>::template contramap<A>(std::forward<Fn>(h), c);
}

/// A function to the answer type R, as a consumer of its argument.
template <class R, class A>
struct Op {
  std::function<R(A)> getOp;
};
/// The tag of Op with answer type R.
template <class R>
struct OpF {
  template <class A>
  using apply = Op<R, A>;
};
/// A test of its argument.
template <class A>
struct Predicate {
  std::function<bool(A)> getPredicate;
};
/// The tag of Predicate.
struct PredicateF {
  template <class A>
  using apply = Predicate<A>;
};
template <class R, class A>
struct TagTraits<Op<R, A>> {
  using tag = OpF<R>;
  using elem = A;
};
template <class A>
struct TagTraits<Predicate<A>> {
  using tag = PredicateF;
  using elem = A;
};

template <class R>
struct Contravariant<OpF<R>> : ContravariantDefaults<OpF<R>> {
  template <class A, class Fn, class B>
  static Op<R, A> contramap(Fn h, const Op<R, B>& c) {
    return {[h, f = c.getOp](A a) mutable { return f(h(a)); }};
  }
};
template <>
struct Contravariant<PredicateF> : ContravariantDefaults<PredicateF> {
  template <class A, class Fn, class B>
  static Predicate<A> contramap(Fn h, const Predicate<B>& c) {
    return {[h, f = c.getPredicate](A a) mutable { return f(h(a)); }};
  }
};
template <>
struct Contravariant<ProxyF> : ContravariantDefaults<ProxyF> {
  template <class A, class Fn, class B>
  static Proxy<A> contramap(Fn, const Proxy<B>&) {
    return {};
  }
};
template <>
struct Contravariant<U1F> : ContravariantDefaults<U1F> {
  template <class A, class Fn, class B>
  static U1<A> contramap(Fn, const U1<B>&) {
    return {};
  }
};
template <class F, class G>
requires IsContravariant<F> && IsContravariant<G>
struct Contravariant<functor::ProductF<F, G>> : ContravariantDefaults<functor::ProductF<F, G>> {
  template <class A, class Fn, class B>
  static functor::Product<F, G, A> contramap(Fn h, const functor::Product<F, G, B>& c) {
    return {Contravariant<F>::template contramap<A>(h, c.first), Contravariant<G>::template contramap<A>(h, c.second)};
  }
};
template <class F, class G>
requires IsContravariant<F> && IsContravariant<G>
struct Contravariant<Product1F<F, G>> : ContravariantDefaults<Product1F<F, G>> {
  template <class A, class Fn, class B>
  static Product1<F, G, A> contramap(Fn h, const Product1<F, G, B>& c) {
    return {Contravariant<F>::template contramap<A>(h, c.first), Contravariant<G>::template contramap<A>(h, c.second)};
  }
};

/// `dimap f g h` over functions: f on the input side, g on the output side.
template <class In, class Fn, class Gn, class Hn>
auto dimap(Fn f, Gn g, Hn h) {
  return [f, g, h](const In& x) { return g(h(f(x))); };
}

}  // namespace base
