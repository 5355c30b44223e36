/*
 * Exercises contravariant functors that are represented by their answer type: functions into a
 * fixed type, predicates, the proxy and a product of two of these. Values are built with tabulate,
 * read with index, and remapped on their input side. Op is then paired with itself as an
 * adjunction, and that pair builds a monad transformer whose computations take their continuation
 * as an Op.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "adjunctions/functor/contravariant/adjunction.hpp"
#include "adjunctions/functor/contravariant/rep.hpp"
#include "adjunctions/monad/trans/contravariant/adjoint.hpp"

namespace {

namespace crep = adjunctions::functor::contravariant::rep;
namespace cadj = adjunctions::functor::contravariant::adjunction;
namespace cat = adjunctions::monad::trans::contravariant::adjoint;
using S = std::string;
using OpS = base::OpF<S>;

static_assert(crep::IsRepresentable<OpS>);
static_assert(crep::IsRepresentable<base::PredicateF>);
static_assert(crep::IsRepresentable<base::ProxyF>);
static_assert(crep::IsRepresentable<base::functor::ProductF<OpS, base::PredicateF>>);

TEST(ContraRep, ContramapWithRepShortCuts) {
  int calls = 0;
  base::Op<S, int> shown{[&calls](int n) {
    ++calls;
    return std::to_string(n);
  }};
  // Left carries a new input on to shown, while Right is the final answer and bypasses it. So -5
  // gives "neg" with calls still 0, and 4 becomes 8, which shown turns into "8" on its one call.
  auto c = crep::contramapWithRep<int>(
      [](int x) {
        return x < 0 ? base::Either<int, S>(base::Right(S("neg"))) : base::Either<int, S>(base::Left(x * 2));
      },
      shown);
  EXPECT_EQ(c.getOp(-5), "neg");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(c.getOp(4), "8");
  EXPECT_EQ(calls, 1);
  base::Predicate<int> pos{[](int n) { return n > 0; }};
  // pos rejects 0, so the true answer for 0 can come only from the Right branch; -1 goes through
  // Left and is rejected.
  auto p = crep::contramapWithRep<int>(
      [](int x) {
        return x == 0 ? base::Either<int, bool>(base::Right(true)) : base::Either<int, bool>(base::Left(x));
      },
      pos);
  EXPECT_TRUE(p.getPredicate(0));
  EXPECT_FALSE(p.getPredicate(-1));
  EXPECT_EQ(crep::index(crep::contramapRep<S>([](const S& s) { return static_cast<int>(s.size()); }, shown), S("abc")),
            "3");
}

TEST(ContraRep, ProxyAndProducts) {
  int calls = 0;
  auto px = crep::tabulate<base::ProxyF, int>([&calls](int) {
    ++calls;
    return base::unit;
  });
  EXPECT_EQ(crep::index(px, 3), base::unit);
  // unit is the only answer a proxy can give, so reading it needs no call of the tabulated
  // function.
  EXPECT_EQ(calls, 0);
  using PF = base::functor::ProductF<OpS, base::PredicateF>;
  auto both = crep::tabulate<PF, int>([](int n) { return std::make_pair(std::to_string(n), n > 2); });
  EXPECT_EQ(crep::index(both, 5), std::make_pair(S("5"), true));
  auto shortcut = crep::contramapWithRep<int>(
      [](int x) {
        return x == 0 ? base::Either<int, std::pair<S, bool>>(base::Right(std::make_pair(S("zero"), false)))
                      : base::Either<int, std::pair<S, bool>>(base::Left(x));
      },
      both);
  EXPECT_EQ(crep::index(shortcut, 0), std::make_pair(S("zero"), false));
  EXPECT_EQ(crep::index(shortcut, 1), std::make_pair(S("1"), false));
}

TEST(ContraAdjunction, OpAgainstItself) {
  using A = cadj::Adjunction<OpS, OpS>;
  base::Op<S, int> k{[](int n) { return std::to_string(n * 3); }};
  EXPECT_EQ(A::unit(4).getOp(k), "12");
  EXPECT_EQ(A::counit(4).getOp(k), "12");
  // Both adjuncts swap the argument order: h takes the char and then the int, while the result
  // holds the int 3 and waits for the char, so 'z' gives h('z') applied to 3.
  auto h = [](const char& c) { return base::Op<S, int>{[c](int n) { return S(static_cast<std::size_t>(n), c); }}; };
  EXPECT_EQ(A::leftAdjunct<char>(h, 3).getOp('z'), "zzz");
  EXPECT_EQ(A::rightAdjunct<char>(h, 3).getOp('y'), "yyy");
  // A function from int into Op over Unit amounts to one Op over int; coindexAdjunction below goes
  // the opposite way.
  auto cr = cadj::contrarepAdjunction<OpS, OpS, int>(
      [](const int& n) { return base::Op<S, base::Unit>{[n](base::Unit) { return std::to_string(n); }}; });
  EXPECT_EQ(cr.getOp(7), "7");
  auto ci = cadj::coindexAdjunction<OpS, OpS>(base::Op<S, int>{[](int n) { return std::to_string(n); }});
  EXPECT_EQ(ci(7).getOp(base::unit), "7");
  using PA = cadj::Adjunction<base::PredicateF, base::PredicateF>;
  EXPECT_TRUE(PA::unit(2).getPredicate(base::Predicate<int>{[](int n) { return n == 2; }}));
}

// Over Op with answer S and Identity the transformer is the continuation monad.
TEST(ContraAdjoint, IsTheContinuationMonad) {
  using I = base::IdentityF;
  using T = cat::AdjointTF<OpS, OpS, I>;
  auto run = [](const auto& t, auto c) {
    using A = base::ElemOf<std::decay_t<decltype(t)>>;
    return cat::runAdjoint(t).getOp(base::Op<S, A>{c});
  };
  auto p = base::Applicative<T>::pure(5);
  EXPECT_EQ(run(p, [](int v) { return std::to_string(v); }), "5");
  auto b =
      base::Monad<T>::bind(p, [](int v) { return base::Applicative<T>::pure(S(static_cast<std::size_t>(v), 'x')); });
  EXPECT_EQ(run(b, [](const S& s) { return s + "!"; }), "xxxxx!");
  auto m = base::fmap([](int v) { return v * 2; }, p);
  EXPECT_EQ(run(m, [](int v) { return std::to_string(v); }), "10");
  // v uses its continuation twice, joining "1" and "2" into "12"; the round trip through adjoint
  // and runAdjoint must keep both calls.
  base::Op<S, base::Op<S, int>> v{[](const base::Op<S, int>& k) { return k.getOp(1) + k.getOp(2); }};
  auto back = cat::runAdjoint(cat::adjoint<OpS, OpS>(v));
  EXPECT_EQ(back.getOp(base::Op<S, int>{[](int n) { return std::to_string(n); }}), "12");
}

}  // namespace
