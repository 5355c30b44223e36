/*
 * Covers the basic value types: unit, three-way ordering and Either, with their comparison,
 * access, mapping and text form. Either values are built from the Left and Right tags, and the
 * same tags decide which accessor succeeds, how values sort and which branch a mapping touches.
 * Some ordering properties are checked at compile time, so breaking them stops the build instead
 * of failing a test.
 */
#include "base/prelude.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

using base::Either;
using base::Left;
using base::Ordering;
using base::Right;

namespace {

TEST(Prelude, Unit) {
  EXPECT_EQ(base::unit, base::Unit{});
  EXPECT_FALSE(base::unit < base::unit);
  static_assert(sizeof(base::Unit) == 1);
}

TEST(Prelude, OrderingAndCompare) {
  EXPECT_EQ(base::compare(1, 2), base::LT);
  EXPECT_EQ(base::compare(2, 2), base::EQ);
  EXPECT_EQ(base::compare(std::string("b"), std::string("a")), base::GT);
  // NaN is neither less than nor equal to 1.0, which leaves GT as the remaining answer.
  EXPECT_EQ(base::compare(NAN, 1.0), base::GT);  // as the standard compare does for NaN
  EXPECT_TRUE(base::LT < base::EQ && base::EQ < base::GT);
  EXPECT_EQ(base::invert(base::LT), base::GT);
  // The second ordering counts only when the first is EQ, which is how comparisons are chained by
  // key.
  EXPECT_EQ(base::thenCompare(base::EQ, base::LT), base::LT);
  EXPECT_EQ(base::thenCompare(base::GT, base::LT), base::GT);
  EXPECT_EQ(base::compare(base::LT, base::GT), base::LT);
}

TEST(Prelude, EitherConstructionAndAccess) {
  Either<int, std::string> l = Left(3);
  Either<int, std::string> r = Right("x");
  EXPECT_TRUE(l.isLeft());
  EXPECT_FALSE(l.isRight());
  EXPECT_EQ(l.left(), 3);
  EXPECT_EQ(r.right(), "x");
  // Asking for the absent side throws, while fromLeft and fromRight return the given default and
  // leftIf and rightIf give a null pointer.
  EXPECT_THROW((void)l.right(), base::ErrorCall);
  EXPECT_THROW((void)r.left(), base::ErrorCall);
  EXPECT_EQ(l.fromRight("d"), "d");
  EXPECT_EQ(r.fromLeft(9), 9);
  EXPECT_EQ(*r.rightIf(), "x");
  EXPECT_EQ(r.leftIf(), nullptr);
  Either<int, int> same = Right(1);  // the tag decides, even when both sides agree in type
  EXPECT_TRUE(same.isRight());
  EXPECT_EQ(std::visit([](const auto& c) { return c.value; }, same.variant()), 1);
}

TEST(Prelude, EitherOrderAndEquality) {
  using E = Either<int, int>;
  // The side is compared before the value, so Left(2) sorts below Right(-10).
  std::vector<E> sorted = {Left(-5), Left(2), Right(-10), Right(0)};
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    EXPECT_LT(sorted[i], sorted[i + 1]);
    EXPECT_NE(sorted[i], sorted[i + 1]);
  }
  EXPECT_EQ(E(Left(1)), E(Left(1)));
  EXPECT_NE(E(Left(1)), E(Right(1)));
}

namespace {
// Equality without an ordering, so a variant holding it can be compared with == but not with <=>.
struct Unordered {
  bool operator==(const Unordered&) const = default;
};
template <class T>
concept Ordered = requires(const T& a) {
  a <=> a;
};
}  // namespace

// A variant declares `<` whatever its alternatives; an Either over one without `<` has equality
// but no ordering, and asking must not break the build.
TEST(Prelude, EitherOverVariantsOrdersOnlyOrderedAlternatives) {
  using Bad = Either<int, std::variant<Unordered, int>>;
  static_assert(!Ordered<Bad>);
  static_assert(Ordered<Either<int, std::variant<int, std::string>>>);
  // The unordered type is two variants deep here, so the check has to look through nested
  // alternatives and not just the outer one.
  static_assert(!Ordered<Either<std::variant<std::variant<Unordered>>, int>>);
  EXPECT_EQ(Bad(Right(std::variant<Unordered, int>(Unordered{}))),
            Bad(Right(std::variant<Unordered, int>(Unordered{}))));
  EXPECT_NE(Bad(Left(1)), Bad(Right(std::variant<Unordered, int>(2))));
}

TEST(Prelude, EitherFunctions) {
  Either<std::string, int> a = Right(20), b = Left(std::string("no"));
  auto len = [](const std::string& s) { return static_cast<int>(s.size()); };
  auto neg = [](int x) { return -x; };
  EXPECT_EQ(base::either(len, neg, a), -20);
  EXPECT_EQ(base::either(len, neg, b), 2);
  EXPECT_EQ(a.map([](int x) { return x + 1; }).right(), 21);
  // map leaves a Left untouched, and mapLeft is its counterpart for the other side.
  EXPECT_EQ(b.map([](int x) { return x + 1; }).left(), "no");
  EXPECT_EQ(b.mapLeft(len).left(), 2);
  auto half = [](int x) -> Either<std::string, int> {
    if (x % 2) return Left(std::string("odd"));
    return Right(x / 2);
  };
  // 20 halves to 10 and then 5; a third step meets the odd 5 and turns the chain into a Left.
  EXPECT_EQ(a.bind(half).bind(half).right(), 5);
  EXPECT_EQ(a.bind(half).bind(half).bind(half).left(), "odd");
  std::vector<Either<std::string, int>> es = {a, b, Right(3)};
  EXPECT_EQ(base::lefts(es), std::vector<std::string>{"no"});
  EXPECT_EQ(base::rights(es), (std::vector<int>{20, 3}));
  // Both lists keep the input order: one Left ("no") and two Rights (20 and 3).
  auto [ls, rs] = base::partitionEithers(es);
  EXPECT_EQ(ls.size(), 1u);
  EXPECT_EQ(rs.size(), 2u);
}

TEST(Prelude, Show) {
  using E = Either<int, std::string>;
  const std::pair<std::string, std::string> cases[] = {
      {base::show(base::unit), "()"},
      {base::show(base::LT), "LT"},
      {base::show(base::GT), "GT"},
      {base::show(E(Left(1))), "Left 1"},
      {base::show(Either<int, int>(Right(-2))), "Right (-2)"},
      {base::show(E(Right("a"))), "Right \"a\""},
      {base::showPrec(11, E(Left(1))), "(Left 1)"},
      {base::show(std::optional<E>(E(Left(3)))), "Just (Left 3)"},
      {base::show(Either<Either<int, int>, base::Unit>(Left(Either<int, int>(Left(0))))), "Left (Left 0)"},
  };
  // Constructor arguments are shown at a higher precedence, hence the parentheses around -2 and
  // around a nested Left.
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

}  // namespace
