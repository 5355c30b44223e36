/*
 * Gives a user-defined record its index, tabulate and map from a description of its shape as
 * nested products and a composition. from1 and to1 convert between the record and that shape; the
 * record's fmap goes through them, and its representable and distributive instances come from
 * generic ones. The last tests use the shape types directly, as representable functors and as
 * adjoint pairs.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "adjunctions/functor/adjunction.hpp"

namespace {

namespace rep = adjunctions::functor::rep;
namespace adj = adjunctions::functor::adjunction;
using Cx = base::ComplexF;

// A user type: a record of an element, a complex number of elements and a complex number of
// pairs of elements, whose instance comes from its generic representation.
template <class A>
struct Rec {
  A here;
  base::Complex<A> both;
  base::Complex<base::Par1<A>> nested;
};
struct RecF {
  template <class A>
  using apply = Rec<A>;
};
struct RecMeta {};

}  // namespace

template <class A>
struct base::TagTraits<Rec<A>> {
  using tag = RecF;
  using elem = A;
};
template <>
struct base::Generic1<RecF> {
  using Rep1 =
      base::M1F<RecMeta, base::Product1F<base::Par1F, base::Product1F<base::Rec1F<Cx>, base::Comp1F<Cx, base::Par1F>>>>;
  template <class A>
  static base::App<Rep1, A> from1(const Rec<A>& r) {
    // The braces follow Rep1 from the outside in: the metadata wrapper, then here, then the pair
    // of both and nested. to1 must undo exactly this nesting.
    return {{{r.here}, {{r.both}, {r.nested}}}};
  }
  template <class A>
  static Rec<A> to1(const base::App<Rep1, A>& g) {
    return {g.unM1.first.unPar1, g.unM1.second.first.unRec1, g.unM1.second.second.unComp1};
  }
};
template <>
struct base::Functor<RecF> : base::FunctorDefaults<RecF> {
  template <class Fn, class A>
  static Rec<base::Result<Fn&, const A&>> fmap(Fn&& f, const Rec<A>& r) {
    // f is passed as an lvalue, matching Fn& in the return type, since it is applied to five
    // elements: one in here, two in both and two in nested.
    return base::Generic1<RecF>::to1(base::fmap(f, base::Generic1<RecF>::from1(r)));
  }
};
template <>
struct comonad::Distributive<RecF> : adjunctions::functor::rep::DistributiveFromRep<RecF> {};
template <>
struct adjunctions::Representable<RecF> : adjunctions::GenericRepresentable<RecF> {};

namespace {

using W = adjunctions::WrappedRep<Cx>;
using IndexInner = base::Either<W, std::pair<W, base::Unit>>;
using Index = base::Either<base::Unit, IndexInner>;
static_assert(rep::IsRepresentable<RecF>);
static_assert(std::is_same_v<rep::Rep<RecF>, Index>);

// Left is here, Right of Left is a side of both, and Right of Right is a side of nested, whose
// trailing Unit is the position within Par1. A true side means the imaginary part.
std::string spellIndex(const Index& k) {
  if (k.isLeft()) return "here";
  const IndexInner& i = *k.rightIf();
  if (i.isLeft()) return std::string("both.") + (i.left().unwrapRep ? "im" : "re");
  return std::string("nested.") + (i.rightIf()->first.unwrapRep ? "im" : "re");
}

TEST(GenericRep, TabulatesThroughTheShape) {
  auto r = rep::tabulate<RecF>(spellIndex);
  EXPECT_EQ(r.here, "here");
  EXPECT_EQ(r.both.imagPart, "both.im");
  EXPECT_EQ(r.nested.realPart.unPar1, "nested.re");
  for (const Index& k : {Index(base::Left(base::unit)), Index(base::Right(IndexInner(base::Left(W{true})))),
                         Index(base::Right(IndexInner(base::Right(std::pair<W, base::Unit>(W{false}, base::unit)))))})
    EXPECT_EQ(rep::index(r, k), spellIndex(k));
}

TEST(GenericShapes, AreRepresentable) {
  using S = base::Product1F<base::Par1F, base::Comp1F<Cx, base::Rec1F<Cx>>>;
  using K = rep::Rep<S>;
  // The 10 keeps composed positions apart from the single one: Left gives 0, and (true, false)
  // gives 2 + 0 + 10 = 12.
  auto s = rep::tabulate<S>(
      [](const K& k) { return k.isLeft() ? 0 : (k.rightIf()->first ? 2 : 0) + (k.rightIf()->second ? 1 : 0) + 10; });
  EXPECT_EQ(s.first.unPar1, 0);
  EXPECT_EQ(rep::index(s, K(base::Right(std::pair<bool, bool>(true, false)))), 12);
  // Void has no values, so the function is never called.
  auto u = rep::tabulate<base::U1F>([](const base::Void&) { return 1; });
  static_assert(std::is_same_v<decltype(u), base::U1<int>>);
}

TEST(GenericAdjunctions, MirrorTheirPlainForms) {
  using P = base::PairF<int>;
  using R = base::FunctionF<int>;
  static_assert(adjunctions::IsAdjunction<base::V1F, base::U1F>);
  EXPECT_EQ((adj::unit<base::V1F, base::U1F>(3)), base::U1<base::V1<int>>{});
  EXPECT_EQ((adj::leftAdjunct<base::V1F, base::U1F>([](const base::V1<int>&) { return 'c'; }, 3)), base::U1<char>{});
  EXPECT_EQ((adj::counit<base::Par1F, base::Par1F>(base::Par1<base::Par1<int>>{{4}})), 4);
  using RF = base::Rec1F<P>;
  using RU = base::Rec1F<R>;
  EXPECT_EQ((adj::unit<RF, RU>('x')).unRec1(5).unRec1, std::make_pair(5, 'x'));
  using CF = base::Comp1F<P, P>;
  using CU = base::Comp1F<R, R>;
  // The first argument, 1, ends up in the inner pair and the second, 2, in the outer one.
  EXPECT_EQ((adj::unit<CF, CU>('x')).unComp1(1)(2).unComp1, std::make_pair(2, std::make_pair(1, 'x')));
  using SF = base::Sum1F<P, base::Par1F>;
  using SU = base::Product1F<R, base::Par1F>;
  using PA = base::Product1<R, base::Par1F, int>;
  PA p{[](int e) { return e * 3; }, {7}};
  // L1 feeds its 2 to the function half of p, giving 2 * 3 = 6, while R1 below takes the plain 7.
  EXPECT_EQ((adj::counit<SF, SU>(base::Sum1<P, base::Par1F, PA>(base::L1<P, base::Par1F, PA>{{2, p}}))), 6);
  EXPECT_EQ((adj::counit<SF, SU>(base::Sum1<P, base::Par1F, PA>(base::R1<P, base::Par1F, PA>{{p}}))), 7);
}

}  // namespace
