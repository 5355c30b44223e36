#pragma once
// The generic route to tabulate and index, and the Representable instances of the generic shapes.
//
// A type whose generic representation (base::Generic1) nests metadata, products, the element,
// representable fields and compositions of them gets its instance from GenericRepresentable:
//   template <> struct adjunctions::Representable<PairOfF> : adjunctions::GenericRepresentable<PairOfF> {};
// Its index is the generic index of the shape: a product is indexed by Either (Left for the
// earlier fields), the element by Unit, a representable field by WrappedRep, a composition by
// the pair of the outer field's WrappedRep and the inner shape's index. U1, V1, sums and fields
// that do not mention the element have no generic index.
#include <utility>

#include "adjunctions/functor/rep_class.hpp"
#include "adjunctions/functor/rep_instances.hpp"
#include "base/generic1.hpp"
#include "base/prelude.hpp"

namespace adjunctions::functor::rep {

/// One index of F, as the index of a field of a generic representation (constructor WrapRep).
template <class F>
struct WrappedRep {
  Rep<F> unwrapRep;
  friend bool operator==(const WrappedRep&, const WrappedRep&) = default;
};
/// `WrapRep k`
template <class F>
WrappedRep<F> WrapRep(Rep<F> k) {
  return {std::move(k)};
}

/// The generic index of a shape.
template <class Shape>
struct GRepOf;
template <class Shape>
using GRep = typename GRepOf<Shape>::type;
template <class Meta, class R>
struct GRepOf<base::M1F<Meta, R>> {
  using type = GRep<R>;
};
template <class R, class S>
struct GRepOf<base::Product1F<R, S>> {
  using type = base::Either<GRep<R>, GRep<S>>;
};
template <>
struct GRepOf<base::Par1F> {
  using type = base::Unit;
};
template <class G>
struct GRepOf<base::Rec1F<G>> {
  using type = WrappedRep<G>;
};
template <class G, class R>
struct GRepOf<base::Comp1F<G, R>> {
  using type = std::pair<WrappedRep<G>, GRep<R>>;
};

/// `gtabulate'` of a shape: the shape filled from a function of its generic index.
template <class Shape>
struct GTabulate;
/// `gindex'` of a shape: the filled shape read at a generic index.
template <class Shape>
struct GIndex;

template <class Meta, class R>
struct GTabulate<base::M1F<Meta, R>> {
  template <class Fn>
  static auto gtabulatePrime(Fn h) {
    auto inner = GTabulate<R>::gtabulatePrime(std::move(h));
    return base::M1<Meta, R, base::ElemOf<decltype(inner)>>{std::move(inner)};
  }
};
template <class Meta, class R>
struct GIndex<base::M1F<Meta, R>> {
  template <class A>
  static A gindexPrime(const base::M1<Meta, R, A>& c, const GRep<R>& k) {
    return GIndex<R>::gindexPrime(c.unM1, k);
  }
};
template <class R, class S>
struct GTabulate<base::Product1F<R, S>> {
  template <class Fn>
  static auto gtabulatePrime(Fn h) {
    using K = GRep<base::Product1F<R, S>>;
    auto l = GTabulate<R>::gtabulatePrime([h](const GRep<R>& k) { return h(K(base::Left(k))); });
    auto r = GTabulate<S>::gtabulatePrime([h](const GRep<S>& k) { return h(K(base::Right(k))); });
    return base::Product1<R, S, base::ElemOf<decltype(l)>>{std::move(l), std::move(r)};
  }
};
template <class R, class S>
struct GIndex<base::Product1F<R, S>> {
  template <class A>
  static A gindexPrime(const base::Product1<R, S, A>& c, const GRep<base::Product1F<R, S>>& k) {
    if (const auto* l = k.leftIf()) return GIndex<R>::gindexPrime(c.first, *l);
    return GIndex<S>::gindexPrime(c.second, *k.rightIf());
  }
};
template <>
struct GTabulate<base::Par1F> {
  template <class Fn>
  static auto gtabulatePrime(Fn h) {
    return base::Par1<base::Result<Fn&, const base::Unit&>>{h(base::unit)};
  }
};
template <>
struct GIndex<base::Par1F> {
  template <class A>
  static A gindexPrime(const base::Par1<A>& c, const base::Unit&) {
    return c.unPar1;
  }
};
template <class G>
struct GTabulate<base::Rec1F<G>> {
  template <class Fn>
  static auto gtabulatePrime(Fn h) {
    auto inner = Representable<G>::tabulate([h](const Rep<G>& i) { return h(WrappedRep<G>{i}); });
    return base::Rec1<G, base::ElemOf<decltype(inner)>>{std::move(inner)};
  }
};
template <class G>
struct GIndex<base::Rec1F<G>> {
  template <class A>
  static A gindexPrime(const base::Rec1<G, A>& c, const WrappedRep<G>& k) {
    return Representable<G>::index(c.unRec1, k.unwrapRep);
  }
};
template <class G, class R>
struct GTabulate<base::Comp1F<G, R>> {
  template <class Fn>
  static auto gtabulatePrime(Fn h) {
    using K = GRep<base::Comp1F<G, R>>;
    auto outer = Representable<G>::tabulate([h](const Rep<G>& i) {
      return GTabulate<R>::gtabulatePrime([h, i](const GRep<R>& j) { return h(K(WrappedRep<G>{i}, j)); });
    });
    using A = base::ElemOf<base::ElemOf<decltype(outer)>>;
    return base::Comp1<G, R, A>{std::move(outer)};
  }
};
template <class G, class R>
struct GIndex<base::Comp1F<G, R>> {
  template <class A>
  static A gindexPrime(const base::Comp1<G, R, A>& c, const GRep<base::Comp1F<G, R>>& k) {
    return GIndex<R>::gindexPrime(Representable<G>::index(c.unComp1, k.first.unwrapRep), k.second);
  }
};

/// `gtabulate h`: to1 of the shape filled from h.
template <class F, class Fn>
auto gtabulate(Fn h) {
  using Shape = typename base::Generic1<F>::Rep1;
  return base::Generic1<F>::to1(GTabulate<Shape>::gtabulatePrime(std::move(h)));
}
/// `gindex c k`: the shape of c read at k.
template <class FA>
auto gindex(const FA& c, const GRep<typename base::Generic1<base::TagOf<FA>>::Rep1>& k) {
  using F = base::TagOf<FA>;
  using Shape = typename base::Generic1<F>::Rep1;
  return GIndex<Shape>::gindexPrime(base::Generic1<F>::from1(c), k);
}

/// The Representable instance of a type through its generic representation.
template <class F>
struct GenericRepresentable : RepresentableDefaults<F> {
  using Rep = GRep<typename base::Generic1<F>::Rep1>;
  template <class Fn>
  static auto tabulate(Fn h) {
    return gtabulate<F>(std::move(h));
  }
  template <class FA>
  requires std::same_as<base::TagOf<FA>, F>
  static auto index(const FA& c, const Rep& k) { return gindex(c, k); }
};

// ---------------------------------------------------------------------------
// The shapes themselves

template <>
struct Representable<base::U1F> : RepresentableDefaults<base::U1F> {
  using Rep = base::Void;
  /// h is never called: there is no index.
  template <class Fn>
  static base::U1<base::Result<Fn&, const Rep&>> tabulate(Fn) {
    return {};
  }
  template <class A>
  static A index(const base::U1<A>&, const Rep& k) {
    return base::absurd<A>(k);
  }
};
template <>
struct Representable<base::Par1F> : RepresentableDefaults<base::Par1F> {
  using Rep = base::Unit;
  template <class Fn>
  static base::Par1<base::Result<Fn&, const Rep&>> tabulate(Fn h) {
    return {h(base::unit)};
  }
  template <class A>
  static A index(const base::Par1<A>& c, const Rep&) {
    return c.unPar1;
  }
};
template <class F>
requires IsRepresentable<F>
struct Representable<base::Rec1F<F>> : RepresentableDefaults<base::Rec1F<F>> {
  using Rep = typename Representable<F>::Rep;
  template <class Fn>
  static auto tabulate(Fn h) {
    auto inner = Representable<F>::tabulate(std::move(h));
    return base::Rec1<F, base::ElemOf<decltype(inner)>>{std::move(inner)};
  }
  template <class A>
  static A index(const base::Rec1<F, A>& c, const Rep& k) {
    return Representable<F>::index(c.unRec1, k);
  }
};
template <class Meta, class F>
requires IsRepresentable<F>
struct Representable<base::M1F<Meta, F>> : RepresentableDefaults<base::M1F<Meta, F>> {
  using Rep = typename Representable<F>::Rep;
  template <class Fn>
  static auto tabulate(Fn h) {
    auto inner = Representable<F>::tabulate(std::move(h));
    return base::M1<Meta, F, base::ElemOf<decltype(inner)>>{std::move(inner)};
  }
  template <class A>
  static A index(const base::M1<Meta, F, A>& c, const Rep& k) {
    return Representable<F>::index(c.unM1, k);
  }
};
/// Left indices address the first shape, Right the second.
template <class F, class G>
requires IsRepresentable<F> && IsRepresentable<G>
struct Representable<base::Product1F<F, G>> : detail::ProductRep<F, G, base::Product1, base::Product1F<F, G>> {
};

/// The outer index first.
template <class F, class G>
requires IsRepresentable<F> && IsRepresentable<G>
struct Representable<base::Comp1F<F, G>> : RepresentableDefaults<base::Comp1F<F, G>> {
  using Rep = std::pair<typename Representable<F>::Rep, typename Representable<G>::Rep>;
  template <class Fn>
  static auto tabulate(Fn h) {
    using I = typename Representable<F>::Rep;
    using J = typename Representable<G>::Rep;
    using B = base::Result<Fn&, const Rep&>;
    return base::Comp1<F, G, B>{Representable<F>::tabulate(
        [h](const I& i) { return Representable<G>::tabulate([h, i](const J& j) { return h(Rep(i, j)); }); })};
  }
  template <class A>
  static A index(const base::Comp1<F, G, A>& c, const Rep& k) {
    return Representable<G>::index(Representable<F>::index(c.unComp1, k.first), k.second);
  }
};

}  // namespace adjunctions::functor::rep

namespace comonad {
template <>
struct Distributive<base::U1F> : adjunctions::functor::rep::DistributiveFromRep<base::U1F> {};
template <>
struct Distributive<base::Par1F> : adjunctions::functor::rep::DistributiveFromRep<base::Par1F> {};
template <class F>
struct Distributive<base::Rec1F<F>> : adjunctions::functor::rep::DistributiveFromRep<base::Rec1F<F>> {};
template <class Meta, class F>
struct Distributive<base::M1F<Meta, F>> : adjunctions::functor::rep::DistributiveFromRep<base::M1F<Meta, F>> {};
template <class F, class G>
struct Distributive<base::Product1F<F, G>> : adjunctions::functor::rep::DistributiveFromRep<base::Product1F<F, G>> {};
template <class F, class G>
struct Distributive<base::Comp1F<F, G>> : adjunctions::functor::rep::DistributiveFromRep<base::Comp1F<F, G>> {};
}  // namespace comonad

namespace adjunctions {
using functor::rep::GenericRepresentable;
using functor::rep::WrappedRep;
}  // namespace adjunctions
