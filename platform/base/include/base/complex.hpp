#pragma once
// Complex<A>: a real and an imaginary part of any element type, as a functor (tag ComplexF).
// std::complex admits only floating-point parts; this one holds whatever a functor maps to.
#include <compare>

#include "base/applicative.hpp"
#include "base/foldable.hpp"
#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/traversable.hpp"

namespace base {

/// `realPart :+ imagPart`; both parts are always evaluated, the real part first.
template <class A>
struct Complex {
  A realPart;
  A imagPart;
  friend bool operator==(const Complex&, const Complex&) = default;
};
/// The tag of Complex.
struct ComplexF {
  template <class A>
  using apply = Complex<A>;
};
template <class A>
struct TagTraits<Complex<A>> {
  using tag = ComplexF;
  using elem = A;
};

/// Both parts mapped, the real part first.
template <>
struct Functor<ComplexF> : FunctorDefaults<ComplexF> {
  template <class Fn, class A>
  static Complex<Result<Fn&, const A&>> fmap(Fn&& f, const Complex<A>& x) {
    auto re = f(x.realPart);
    return {std::move(re), f(x.imagPart)};
  }
};

/// The real part first.
template <>
struct Foldable<ComplexF> : FoldableDefaults<ComplexF> {
  template <class Fn, class B, class A>
  static B foldr(Fn f, B z, const Complex<A>& x) {
    return f(x.realPart, f(x.imagPart, std::move(z)));
  }
};
/// The real part's effect first.
template <>
struct Traversable<ComplexF> : TraversableDefaults<ComplexF> {
  template <class G, class Fn, class A>
  static auto traverse(Fn f, const Complex<A>& x) {
    using B = ElemOf<Result<Fn&, const A&>>;
    auto re = f(x.realPart);
    return Applicative<G>::liftA2([](const B& r, const B& i) { return Complex<B>{r, i}; }, re, f(x.imagPart));
  }
};

}  // namespace base
