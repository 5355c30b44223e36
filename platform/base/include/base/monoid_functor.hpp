#pragma once
// The one-field monoid wrappers Dual, Sum and Product as functors: tags DualF, SumF and
// MonoidProductF (functor::ProductF is the product of two functors).
#include <utility>

#include "base/functor.hpp"
#include "base/hkt.hpp"
#include "base/semigroup.hpp"

namespace base {

/// The tag of Dual.
struct DualF {
  template <class A>
  using apply = Dual<A>;
};
/// The tag of the monoid wrapper Sum.
struct SumF {
  template <class A>
  using apply = Sum<A>;
};
/// The tag of the monoid wrapper Product.
struct MonoidProductF {
  template <class A>
  using apply = Product<A>;
};
template <class A>
struct TagTraits<Dual<A>> {
  using tag = DualF;
  using elem = A;
};
template <class A>
struct TagTraits<Sum<A>> {
  using tag = SumF;
  using elem = A;
};
template <class A>
struct TagTraits<Product<A>> {
  using tag = MonoidProductF;
  using elem = A;
};

template <>
struct Functor<DualF> : FunctorDefaults<DualF> {
  template <class Fn, class A>
  static Dual<Result<Fn&, const A&>> fmap(Fn&& f, const Dual<A>& x) {
    return {f(x.getDual)};
  }
};
template <>
struct Functor<SumF> : FunctorDefaults<SumF> {
  template <class Fn, class A>
  static Sum<Result<Fn&, const A&>> fmap(Fn&& f, const Sum<A>& x) {
    return {f(x.getSum)};
  }
};
template <>
struct Functor<MonoidProductF> : FunctorDefaults<MonoidProductF> {
  template <class Fn, class A>
  static Product<Result<Fn&, const A&>> fmap(Fn&& f, const Product<A>& x) {
    return {f(x.getProduct)};
  }
};

}  // namespace base
