/*
 * Checks regrouping, swapping and one-sided mapping on small concrete values. Results are compared
 * with literals, and the regrouping tests also apply the inverse to get the input back. Result
 * types that matter are pinned with static_assert, so a wrong one stops the build instead of
 * failing at run time. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "assoc/assoc.hpp"

namespace {

using base::Either;
using base::Left;
using base::Right;

TEST(AssocPair, RegroupsAndRoundTrips) {
  // Three different component types, so an element put in the wrong place would also change the
  // result's type.
  std::pair<std::pair<int, std::string>, char> x{{1, "two"}, '3'};
  auto y = assoc::assoc(x);
  EXPECT_EQ(y, (std::pair<int, std::pair<std::string, char>>{1, {"two", '3'}}));
  EXPECT_EQ(assoc::unassoc(y), x);
}

// Each of the three shapes of a nested alternative, regrouped and back.
TEST(AssocEither, EveryCaseRegroupsAndRoundTrips) {
  using Nested = Either<Either<int, std::string>, char>;
  using Regrouped = Either<int, Either<std::string, char>>;
  using InL = Either<int, std::string>;
  using InR = Either<std::string, char>;
  struct Case {
    Nested in;
    Regrouped out;
  };
  // The middle row is the one whose value changes side at both levels: Left(Right("b")) becomes
  // Right(Left("b")).
  const Case cases[] = {
      {Nested(Left(InL(Left(1)))), Regrouped(Left(1))},
      {Nested(Left(InL(Right(std::string("b"))))), Regrouped(Right(InR(Left(std::string("b")))))},
      {Nested(Right('c')), Regrouped(Right(InR(Right('c'))))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assoc::assoc(c.in), c.out);
    EXPECT_EQ(assoc::unassoc(c.out), c.in);
  }
}

TEST(AssocConst, KeepsTheStoredValue) {
  // The inner braces build the Const<int, char> that the outer Const holds; char and double appear
  // only in the type.
  base::Const<base::Const<int, char>, double> x{{7}};
  auto y = assoc::assoc(x);
  static_assert(std::is_same_v<decltype(y), base::Const<int, base::Const<char, double>>>);
  EXPECT_EQ(y.getConst, 7);
  EXPECT_EQ(assoc::unassoc(y).getConst.getConst, 7);
}

TEST(Swap, PairsAndAlternatives) {
  EXPECT_EQ(assoc::swap(std::pair{1, std::string("a")}), std::pair(std::string("a"), 1));
  Either<int, char> l = Left(5), r = Right('x');
  EXPECT_EQ(assoc::swap(l), (Either<char, int>(Right(5))));
  EXPECT_EQ(assoc::swap(r), (Either<char, int>(Left('x'))));
  EXPECT_EQ(assoc::swap(assoc::swap(l)), l);
}

TEST(Swap, TuplesExchangeOnlyTheLastTwo) {
  EXPECT_EQ(assoc::swap(std::tuple{1, 2, 3}), std::tuple(1, 3, 2));
  EXPECT_EQ(assoc::swap(std::tuple{1, 2, 3, 4}), std::tuple(1, 2, 4, 3));
  EXPECT_EQ(assoc::swap(std::tuple{1, 2, 3, 4, 5}), std::tuple(1, 2, 3, 5, 4));
  EXPECT_EQ(assoc::swap(std::tuple{1, 2, 3, 4, 5, 6}), std::tuple(1, 2, 3, 4, 6, 5));
  // The last two types differ here, so the exchange reorders the tuple's type as well: string,
  // double becomes double, string. Seven is also the largest size that swap accepts.
  auto seven = std::tuple{1, 'b', 3, 4, 5, std::string("f"), 7.5};
  EXPECT_EQ(assoc::swap(seven), std::tuple(1, 'b', 3, 4, 5, 7.5, std::string("f")));
  EXPECT_EQ(assoc::swap(assoc::swap(seven)), seven);
}

// Components keep their own types: nothing is unwrapped on the way through.
TEST(Swap, ComponentTypesKept) {
  int a = 1, b = 2;
  // Class template deduction keeps reference_wrapper as the element type, whereas std::make_tuple
  // would turn it into int&.
  auto t = std::tuple{'x', std::ref(a), std::ref(b)};
  auto s = assoc::swap(t);
  static_assert(
      std::is_same_v<decltype(s), std::tuple<char, std::reference_wrapper<int>, std::reference_wrapper<int>>>);
  // Comparing addresses shows that slot 1 refers to b itself; comparing values would also accept a
  // copy.
  EXPECT_EQ(&std::get<1>(s).get(), &b);
  auto p = assoc::Bifunctor<assoc::PairB>::bimap([&](int) { return std::ref(a); }, [](char c) { return c; },
                                                 std::pair{0, 'c'});
  static_assert(std::is_same_v<decltype(p), std::pair<std::reference_wrapper<int>, char>>);
  EXPECT_EQ(&p.first.get(), &a);
}

// first and second map one side and leave the other as it was, on every tag.
TEST(Bifunctor, FirstAndSecondMapOneSide) {
  const auto inc = [](int x) { return x + 1; };
  const auto len = [](const std::string& t) { return t.size(); };
  using PairT = assoc::Bifunctor<assoc::PairB>;
  EXPECT_EQ(PairT::first(inc, std::pair<int, std::string>{1, "ab"}), (std::pair<int, std::string>{2, "ab"}));
  EXPECT_EQ(PairT::second(len, std::pair<int, std::string>{1, "ab"}), (std::pair<int, std::size_t>{1, 2}));
  using EitherT = assoc::Bifunctor<assoc::EitherB>;
  const base::Either<int, std::string> left = base::Left(1), right = base::Right(std::string("abc"));
  EXPECT_EQ(*EitherT::first(inc, left).leftIf(), 2);
  // The function for the absent side is not run: inc takes an int, and the string passes through
  // the identity that first supplies.
  EXPECT_EQ(*EitherT::first(inc, right).rightIf(), "abc");
  EXPECT_EQ(*EitherT::second(len, right).rightIf(), 3u);
  EXPECT_EQ(*EitherT::second(len, left).leftIf(), 1);
  using ConstT = assoc::Bifunctor<assoc::ConstB>;
  EXPECT_EQ((ConstT::first(inc, base::Const<int, std::string>{4}).getConst), 5);
  // Const holds no second value, so bimap ignores len and 4 comes back unchanged.
  EXPECT_EQ((ConstT::second(len, base::Const<int, std::string>{4}).getConst), 4);
}

TEST(Interfaces, ReflectionRecords) {
  EXPECT_EQ(assoc::assocInfo().name, "Assoc");
  EXPECT_EQ(assoc::assocInfo().module, "Data.Bifunctor.Assoc");
  EXPECT_EQ(assoc::swapInfo().name, "Swap");
  EXPECT_EQ(assoc::swapInfo().module, "Data.Bifunctor.Swap");
}

}  // namespace
