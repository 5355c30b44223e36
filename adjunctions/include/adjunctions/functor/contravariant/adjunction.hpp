#pragma once
// Contravariant adjunctions: consumer types f and g such that functions b -> f a and functions
// a -> g b correspond one to one. A separate interface from the covariant Adjunction.
//
// Slots, in order: f's Contravariant, g's contravariant Representable, `unit` (default:
// leftAdjunct id), `counit` (default: rightAdjunct id), `leftAdjunct` (default: contramap of g
// with h applied to unit a), `rightAdjunct` (default: contramap of f with h applied to counit b).
// The input types are named: leftAdjunct<B>(h, a) with h from B, rightAdjunct<A>(h, b) with h
// from A.
#include <concepts>
#include <utility>

#include "adjunctions/functor/contravariant/rep.hpp"
#include "base/contravariant.hpp"
#include "base/prelude.hpp"

namespace adjunctions::functor::contravariant::adjunction {

/// The contravariant Adjunction table of F and G.
template <class F, class G>
struct Adjunction;

namespace detail {
using base::detail::Inherited;
template <class S>
concept DefinesUnit = base::detail::Complete<S> && !requires {
  S::unit(Inherited{}, Inherited{});
};
template <class S>
concept DefinesLeftAdjunct = base::detail::Complete<S> && !requires {
  S::leftAdjunct(Inherited{}, Inherited{}, Inherited{});
};
}  // namespace detail

/// Defaults for the four slots, each through the one it is paired with.
template <class F, class G, class Self = Adjunction<F, G>>
struct AdjunctionDefaults {
  using contravariant_table = base::Contravariant<F>;
  using representable_table = rep::Representable<G>;

  static void unit(detail::Inherited, detail::Inherited);  // markers
  static void leftAdjunct(detail::Inherited, detail::Inherited, detail::Inherited);

  /// unit a = leftAdjunct id a: a consumer of consumers of a.
  template <class A>
  static auto unit(const A& a) {
    static_assert(detail::DefinesLeftAdjunct<Self>,
                  "contravariant Adjunction instance defines neither unit nor leftAdjunct: define at least one");
    using FA = base::App<F, A>;
    return Self::template leftAdjunct<FA>([](const FA& x) { return x; }, a);
  }
  /// counit a = rightAdjunct id a.
  template <class A>
  static auto counit(const A& a) {
    using GA = base::App<G, A>;
    return Self::template rightAdjunct<GA>([](const GA& x) { return x; }, a);
  }
  /// leftAdjunct h a = contramap h (unit a).
  template <class B, class Fn, class A>
  static auto leftAdjunct(Fn h, const A& a) {
    static_assert(detail::DefinesUnit<Self>,
                  "contravariant Adjunction instance defines neither unit nor leftAdjunct: define at least one");
    return base::Contravariant<G>::template contramap<B>(std::move(h), Self::unit(a));
  }
  /// rightAdjunct h b = contramap h (counit b).
  template <class A, class Fn, class B>
  static auto rightAdjunct(Fn h, const B& b) {
    return base::Contravariant<F>::template contramap<A>(std::move(h), Self::counit(b));
  }
};

/// `contrarepAdjunction h`: leftAdjunct h applied to the unit value.
template <class F, class G, class A, class Fn>
auto contrarepAdjunction(Fn h) {
  return Adjunction<F, G>::template leftAdjunct<A>(std::move(h), base::unit);
}
/// `coindexAdjunction ga`: rightAdjunct of the constant function giving ga.
template <class F, class G, class GA>
auto coindexAdjunction(const GA& ga) {
  using A = base::ElemOf<GA>;
  return [ga](const A& a) {
    return Adjunction<F, G>::template rightAdjunct<base::Unit>([ga](const base::Unit&) { return ga; }, a);
  };
}

/// Op against itself: the given consumer evaluated at a, roles swapped.
template <class R>
struct Adjunction<base::OpF<R>, base::OpF<R>> : AdjunctionDefaults<base::OpF<R>, base::OpF<R>> {
  template <class A>
  static base::Op<R, base::Op<R, A>> unit(const A& a) {
    return {[a](const base::Op<R, A>& k) { return k.getOp(a); }};
  }
  template <class A>
  static base::Op<R, base::Op<R, A>> counit(const A& a) {
    return unit(a);
  }
  template <class B, class Fn, class A>
  static base::Op<R, B> leftAdjunct(Fn h, const A& a) {
    return {[h, a](B b) mutable { return h(b).getOp(a); }};
  }
  template <class A, class Fn, class B>
  static base::Op<R, A> rightAdjunct(Fn h, const B& b) {
    return {[h, b](A a) mutable { return h(a).getOp(b); }};
  }
};
/// Predicate against itself, likewise.
template <>
struct Adjunction<base::PredicateF, base::PredicateF> : AdjunctionDefaults<base::PredicateF, base::PredicateF> {
  template <class A>
  static base::Predicate<base::Predicate<A>> unit(const A& a) {
    return {[a](const base::Predicate<A>& k) { return k.getPredicate(a); }};
  }
  template <class A>
  static base::Predicate<base::Predicate<A>> counit(const A& a) {
    return unit(a);
  }
  template <class B, class Fn, class A>
  static base::Predicate<B> leftAdjunct(Fn h, const A& a) {
    return {[h, a](B b) mutable { return h(b).getPredicate(a); }};
  }
  template <class A, class Fn, class B>
  static base::Predicate<A> rightAdjunct(Fn h, const B& b) {
    return {[h, b](A a) mutable { return h(a).getPredicate(b); }};
  }
};

}  // namespace adjunctions::functor::contravariant::adjunction
