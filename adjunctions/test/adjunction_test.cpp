/*
 * Checks adjunctions between functors, from the plain pair against the function up to the
 * instances built out of it by transformers, composition and sums. Most cases follow one pattern:
 * unit wraps a value, the result is opened by supplying environments, and counit then collapses a
 * hand-built nested value to a plain one. Throwing lazy values stand in where a result must not
 * depend on a component, so an extra demand shows up as an exception. Static assertions settle at
 * compile time which pairs of functors count as adjoint.
 */
#include "adjunctions/functor/adjunction.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "base/lazy.hpp"
#include "comonad/trans/traced.hpp"

namespace {

namespace adj = adjunctions::functor::adjunction;
using E = std::string;
using P = base::PairF<E>;
using R = base::FunctionF<E>;
template <class A>
using FnE = std::function<A(E)>;

}  // namespace

// Inherits the defaults and defines nothing itself, as the negative case for the IsAdjunction
// check below. The unnamed namespace is closed around it because a specialisation has to be
// declared in a scope that encloses the primary template, and it must come before the first use
// that would instantiate it.
template <>
struct adjunctions::Adjunction<base::OptionalF, base::IdentityF>
    : adjunctions::AdjunctionDefaults<base::OptionalF, base::IdentityF> {};

namespace {

static_assert(adjunctions::IsAdjunction<P, R>);
static_assert(adjunctions::IsAdjunction<base::IdentityF, base::IdentityF>);
static_assert(adjunctions::IsAdjunction<base::IdentityTF<P>, base::IdentityTF<R>>);
static_assert(adjunctions::IsAdjunction<comonad::EnvTF<int, P>, base::ReaderTF<int, R>>);
static_assert(adjunctions::IsAdjunction<base::ComposeF<P, P>, base::ComposeF<R, R>>);
static_assert(
    adjunctions::IsAdjunction<comonad::SumF<P, base::IdentityF>, base::functor::ProductF<R, base::IdentityF>>);
// Defining none of the four slots leaves no adjunction.
static_assert(!adjunctions::IsAdjunction<base::OptionalF, base::IdentityF>);

// The pair against the function, which defines leftAdjunct and rightAdjunct: the rest are the
// defaults and the derived operations.
TEST(PairFunction, SlotsAndDefaults) {
  auto u = adj::unit<P, R>(5);
  EXPECT_EQ(u("e"), std::make_pair(E("e"), 5));
  // counit applies the function in the second component to the first, so "abc" gives its length,
  // 3.
  EXPECT_EQ((adj::counit<P, R>(std::pair<E, FnE<int>>("abc", [](E e) { return static_cast<int>(e.size()); }))), 3);
  auto l = adj::leftAdjunct<P, R>([](const std::pair<E, int>& p) { return p.first + std::to_string(p.second); }, 7);
  EXPECT_EQ(l("x"), "x7");
  // rightAdjunct uncurries: the function receives the second component, 2, and the reader it
  // returns is then run with the first, "e". leftAdjunct above goes the other way, fixing 7 and
  // waiting for the string.
  auto r = adj::rightAdjunct<P, R>([](int x) { return FnE<E>([x](E e) { return e + ":" + std::to_string(x); }); },
                                   std::pair<E, int>("e", 2));
  EXPECT_EQ(r, "e:2");
}

TEST(PairFunction, RightAdjunctNeverDemandsThePair) {
  // Forcing this value throws, so the checks pass only while the pair's second component is handed
  // on unevaluated.
  base::Lazy<int> boom([]() -> int { throw std::runtime_error("undefined"); });
  auto r = adj::rightAdjunct<P, R>([](const base::Lazy<int>&) { return FnE<int>([](E) { return 1; }); },
                                   std::pair<E, base::Lazy<int>>("e", boom));
  EXPECT_EQ(r, 1);
  // indexAdjunction reads only the shape.
  FnE<int> k = [](E e) { return static_cast<int>(e.size()); };
  EXPECT_EQ((adj::indexAdjunction<P, R>(k, std::pair<E, base::Lazy<int>>("four", boom))), 4);
}

TEST(PairFunction, DerivedOperations) {
  std::pair<E, int> v("e", 9);
  auto [x, shape] = adj::splitL<P, R>(v);
  EXPECT_EQ(x, 9);
  EXPECT_EQ(shape, std::make_pair(E("e"), base::unit));
  EXPECT_EQ((adj::extractL<P, R>(v)), 9);
  EXPECT_EQ((adj::unsplitL<P>(3.5, std::pair<E, base::Unit>("s", base::unit))), std::make_pair(E("s"), 3.5));
  EXPECT_EQ((adj::duplicateL<P, R>(v)), std::make_pair(E("e"), v));
  auto t = adj::tabulateAdjunction<P, R>([](const std::pair<E, base::Unit>& s) { return s.first + "!"; });
  EXPECT_EQ(t("hi"), "hi!");
  FnE<int> len = [](E e) { return static_cast<int>(e.size()); };
  // The function is read at the pair's first component, so n is the length of "ab", 2, and b is
  // the stored 3, giving 2 * 10 + 3.
  EXPECT_EQ((adj::zapWithAdjunction<P, R>([](int n, int b) { return n * 10 + b; }, len, std::pair<E, int>("ab", 3))),
            23);
  // zipR feeds one argument to both functions and pairs the results; unzipR splits that back into
  // two functions, each running the zipped one and keeping its own half.
  auto z = adj::zipR<P, R>(std::pair<FnE<int>, FnE<E>>(len, [](E e) { return e + e; }));
  EXPECT_EQ(z("abc"), std::make_pair(3, E("abcabc")));
  auto [za, zb] = adj::unzipR<R>(z);
  EXPECT_EQ(za("q"), 1);
  EXPECT_EQ(zb("q"), "qq");
}

TEST(PairFunction, CozipMovesTheAlternative) {
  using Ei = base::Either<int, E>;
  // The string sits outside the Either going in and inside the chosen alternative coming out, so
  // no case loses it. uncozipL below moves it back out.
  auto l = adj::cozipL<P, R>(std::pair<E, Ei>("e", base::Left(1)));
  ASSERT_TRUE(l.isLeft());
  EXPECT_EQ(l.left(), std::make_pair(E("e"), 1));
  auto r = adj::cozipL<P, R>(std::pair<E, Ei>("e", base::Right(E("y"))));
  ASSERT_FALSE(r.isLeft());
  EXPECT_EQ(*r.rightIf(), std::make_pair(E("e"), E("y")));
  auto back =
      adj::uncozipL<P>(base::Either<std::pair<E, int>, std::pair<E, E>>(base::Right(std::pair<E, E>("e", "y"))));
  EXPECT_EQ(back.first, "e");
  EXPECT_EQ(*back.second.rightIf(), "y");
}

TEST(Identity, WrapsAndUnwraps) {
  using I = base::IdentityF;
  EXPECT_EQ((adj::unit<I, I>(3)), (base::Identity<base::Identity<int>>{{3}}));
  EXPECT_EQ((adj::counit<I, I>(base::Identity<base::Identity<int>>{{4}})), 4);
  EXPECT_EQ((adj::extractL<I, I>(base::Identity<int>{8})), 8);
}

TEST(IdentityT, ThroughTheGivenAdjunction) {
  using F = base::IdentityTF<P>;
  using U = base::IdentityTF<R>;
  auto u = adj::unit<F, U>(2);
  auto inner = u.runIdentityT("e");
  EXPECT_EQ(inner.runIdentityT, std::make_pair(E("e"), 2));
  // Both layers carry an IdentityT wrapper, which counit has to remove before the inner function
  // meets its string: the length of "abc" doubled is 6.
  base::IdentityT<P, base::IdentityT<R, int>> v{{"abc", {[](E e) { return static_cast<int>(e.size()) * 2; }}}};
  EXPECT_EQ((adj::counit<F, U>(v)), 6);
}

// EnvT against ReaderT over the pair against the function: the reader's environment and the
// inner pair's environment are separate.
TEST(EnvTReaderT, UnitAndCounit) {
  using F = comonad::EnvTF<int, P>;
  using U = base::ReaderTF<int, R>;
  auto u = adj::unit<F, U>(E("x"));
  // The outer argument 7 ends up as the EnvT environment and the inner argument as the first
  // component of the wrapped pair.
  auto envt = u.runReaderT(7)("inner");
  EXPECT_EQ(envt.environment.force(), 7);
  EXPECT_EQ(envt.wrapped.force(), std::make_pair(E("inner"), E("x")));
  using RA = base::ReaderT<int, R, E>;
  RA reader{[](const int& n) { return FnE<E>([n](E e) { return e + std::to_string(n); }); }};
  comonad::EnvT<int, P, RA> v(3, std::pair<E, RA>("at", reader));
  EXPECT_EQ((adj::counit<F, U>(v)), "at3");
}

TEST(EnvTReaderT, CounitDemandsTheEnvironmentFirst) {
  using F = comonad::EnvTF<int, P>;
  using U = base::ReaderTF<int, R>;
  using RA = base::ReaderT<int, R, E>;
  // Set only if the wrapped pair is forced. The environment throws when forced, so a flag still
  // false afterwards shows that the environment was demanded before the pair.
  bool innerRead = false;
  comonad::EnvT<int, P, RA> v(base::Lazy<int>([]() -> int { throw std::runtime_error("env"); }),
                              base::Lazy<std::pair<E, RA>>([&]() {
                                innerRead = true;
                                return std::pair<E, RA>("", RA{});
                              }));
  EXPECT_THROW((adj::counit<F, U>(v)), std::runtime_error);
  EXPECT_FALSE(innerRead);
}

// The writer against the traced comonad over the pair against the function: the writer's output
// is the trace argument.
TEST(WriterTraced, OutputIsTheTrace) {
  using F = base::WriterTF<std::string, base::PairF<int>>;
  using U = comonad::TracedTF<std::string, base::FunctionF<int>>;
  static_assert(adjunctions::IsAdjunction<F, U>);
  auto u = adj::unit<F, U>('c');
  auto w = comonad::runTracedT(u)(3)("out");
  EXPECT_EQ(w.runWriterT, std::make_pair(3, std::make_pair('c', std::string("out"))));
  using T = comonad::TracedT<std::string, base::FunctionF<int>, std::string>;
  // Takes the pair's environment first and the trace second. With environment 9 and writer output
  // "tr", counit runs it as t(9)("tr"), giving "tr9".
  T t(std::function<std::function<std::string(std::string)>(int)>([](int e) {
    return std::function<std::string(std::string)>([e](std::string s) { return s + std::to_string(e); });
  }));
  base::WriterT<std::string, base::PairF<int>, T> v{{9, {t, "tr"}}};
  EXPECT_EQ((adj::counit<F, U>(v)), "tr9");
}

// Compose with the pair against the function on both sides (environment e1 inside, e2 outside).
TEST(Compose, NestsTheTwoAdjunctions) {
  using F = base::ComposeF<base::PairF<int>, P>;
  using U = base::ComposeF<R, base::FunctionF<int>>;
  auto u = adj::unit<F, U>('x');
  // The nesting is reversed between the two sides: the string is the first argument of the
  // composed functions but lands in the inner pair, while the int is the second argument and lands
  // in the outer pair.
  auto c = u.getCompose("e1")(2);
  EXPECT_EQ(c.getCompose, std::make_pair(2, std::make_pair(E("e1"), 'x')));
  using CU = base::Compose<R, base::FunctionF<int>, E>;
  CU k{[](E e1) { return std::function<E(int)>([e1](int e2) { return e1 + "/" + std::to_string(e2); }); }};
  base::Compose<base::PairF<int>, P, CU> v{{4, {"a", k}}};
  EXPECT_EQ((adj::counit<F, U>(v)), "a/4");
}

// The sum against the product: InL reads only the first adjunction and component.
TEST(SumProduct, EachCaseReadsOnlyItsSide) {
  using I = base::IdentityF;
  using F = comonad::SumF<P, I>;
  using U = base::functor::ProductF<R, I>;
  auto u = adj::unit<F, U>(1);
  auto left = u.first("e");
  ASSERT_EQ(left.value.index(), 0u);
  EXPECT_EQ(std::get<0>(left.value).value, std::make_pair(E("e"), 1));
  // The product keeps both injections at once: its first half is a function giving InL, index 0,
  // and its second half holds InR, index 1.
  ASSERT_EQ(u.second.runIdentity.value.index(), 1u);
  using PA = base::functor::Product<R, I, base::Lazy<int>>;
  // The result type is lazy, so the product can hold a second component that throws. The InL case
  // forces the first component's value, 3, without touching it; the InR case selects it, and
  // forcing throws.
  base::Lazy<int> boom([]() -> int { throw std::runtime_error("second"); });
  PA p{[](E e) { return base::Lazy<int>::ready(static_cast<int>(e.size())); }, base::Identity<base::Lazy<int>>{boom}};
  comonad::Sum<P, I, PA> inl(comonad::InL<P, I, PA>{{"abc", p}});
  EXPECT_EQ((adj::counit<F, U>(inl)).force(), 3);
  comonad::Sum<P, I, PA> inr(comonad::InR<P, I, PA>{base::Identity<PA>{p}});
  EXPECT_THROW((adj::counit<F, U>(inr)).force(), std::runtime_error);
}

}  // namespace

namespace {

// adjuncted over functions: the pair against the function turns a map of readers into a map of
// functions from pairs.
TEST(PairFunction, Adjuncted) {
  auto p = [](const std::function<FnE<int>(int)>& f) {
    return base::Identity<std::function<FnE<int>(int)>>{[f](int c) { return f(c + 1); }};
  };
  auto q = adj::adjuncted<P, R, std::pair<E, int>>(p);
  // adjuncted curries this function, passes it through p, and uncurries what p holds inside
  // Identity. For ("ab", 4), p raises the int to 5 before the call, so the result is 2 * 100 + 5 =
  // 205.
  auto out = q([](const std::pair<E, int>& fa) { return static_cast<int>(fa.first.size()) * 100 + fa.second; });
  EXPECT_EQ(out.runIdentity(std::pair<E, int>("ab", 4)), 205);
}

}  // namespace
