// Eq1, Ord1, Show1: the lifted forms agree with the plain instances, pass the element function
// through, and show at the right precedence.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/classes1.hpp"

namespace {

// The two-parameter shapes are checked with their first argument fixed to int, which leaves one
// element type to lift over. A missing instance stops the build here instead of failing a test.
static_assert(base::IsOrd1<base::OptionalF> && base::IsOrd1<base::VectorF> && base::IsOrd1<base::EitherF<int>> &&
              base::IsOrd1<base::PairF<int>> && base::IsOrd1<base::IdentityF> && base::IsOrd1<base::ConstF<int>>);

TEST(Classes1, Eq1AgreesWithEquality) {
  // Crossing the table with itself gives nine pairs, covering both sides empty, one side empty,
  // equal values and unequal values.
  std::vector<std::optional<int>> table{std::nullopt, 1, 2};
  for (const auto& x : table)
    for (const auto& y : table) EXPECT_EQ(base::eq1(x, y), x == y);
  EXPECT_TRUE(base::eq1(std::vector<int>{1, 2}, std::vector<int>{1, 2}));
  // The shared elements match, so the difference in length alone must make these unequal.
  EXPECT_FALSE(base::eq1(std::vector<int>{1, 2}, std::vector<int>{1}));
  using E = base::Either<int, int>;
  // Both sides carry 1, so the verdict depends on which alternative is held.
  EXPECT_FALSE(base::eq1(E(base::Left(1)), E(base::Right(1))));
  EXPECT_TRUE(base::eq1(E(base::Left(1)), E(base::Left(1))));
}

TEST(Classes1, LiftEqUsesTheGivenFunction) {
  auto sameParity = [](int a, int b) { return a % 2 == b % 2; };
  // 1 pairs with 3 and 2 with 4, equal in parity but not in value, so falling back to the
  // elements' own == would return false.
  EXPECT_TRUE(base::Eq1<base::VectorF>::liftEq(sameParity, std::vector<int>{1, 2}, std::vector<int>{3, 4}));
  // Elements of different types.
  auto lenIs = [](const std::string& s, std::size_t n) { return s.size() == n; };
  // The two element types differ, so the left container's element has to arrive as the first
  // argument. "abc" has size 3, which matches.
  EXPECT_TRUE(
      base::Eq1<base::OptionalF>::liftEq(lenIs, std::optional<std::string>("abc"), std::optional<std::size_t>(3)));
}

TEST(Classes1, Compare1AgreesWithOrdering) {
  // An empty optional sorts before a present one, even one holding 0.
  EXPECT_EQ(base::compare1(std::optional<int>(), std::optional<int>(0)), base::LT);
  EXPECT_EQ(base::compare1(std::optional<int>(3), std::optional<int>(2)), base::GT);
  EXPECT_EQ(base::compare1(std::vector<int>{1, 2}, std::vector<int>{1, 2, 0}), base::LT);
  EXPECT_EQ(base::compare1(std::vector<int>{1, 3}, std::vector<int>{1, 2, 0}), base::GT);
  EXPECT_EQ(base::compare1(std::vector<int>{}, std::vector<int>{}), base::EQ);
  using E = base::Either<int, int>;
  // Left sorts before Right whatever they hold: 9 against 0 still gives LT.
  EXPECT_EQ(base::compare1(E(base::Left(9)), E(base::Right(0))), base::LT);
  // The first components tie at 1, so 5 against 4 decides.
  EXPECT_EQ(base::compare1(std::pair<int, int>(1, 5), std::pair<int, int>(1, 4)), base::GT);
}

TEST(Classes1, ShowsPrec1MatchesShow) {
  EXPECT_EQ(base::show1(std::optional<int>(-3)), "Just (-3)");
  EXPECT_EQ(base::show1(std::optional<int>()), "Nothing");
  EXPECT_EQ(base::show1(std::vector<int>{1, 2}), "[1,2]");
  EXPECT_EQ(base::show1(std::vector<char32_t>{U'h', U'i'}), "\"hi\"");  // the element's showList
  EXPECT_EQ(base::show1(base::Either<std::string, int>(base::Left(std::string("e")))), "Left \"e\"");
  EXPECT_EQ(base::show1(std::pair<int, bool>(1, true)), "(1,True)");
  EXPECT_EQ(base::show1(base::Identity<int>{4}), "Identity 4");
  std::string out;
  // At precedence 11, that of a constructor's argument, the application needs its own parentheses,
  // which show1 leaves out.
  base::showsPrec1(11, std::optional<int>(1), out);
  EXPECT_EQ(out, "(Just 1)");
  EXPECT_EQ(base::show1(base::makeConst<int>(std::string("c"))), "Const \"c\"");
}

TEST(Classes1, ComposeLiftsThroughBothLayers) {
  base::Compose<base::OptionalF, base::VectorF, int> c{std::vector<int>{1, 2}};
  EXPECT_EQ(base::show1(c), "Compose (Just [1,2])");
  EXPECT_TRUE(base::eq1(c, c));
  base::Compose<base::OptionalF, base::VectorF, int> d{std::vector<int>{1}};
  // Both outer layers are present, so the inner vectors decide: [1,2] extends [1] and is greater.
  EXPECT_EQ(base::compare1(c, d), base::GT);
  base::Compose<base::VectorF, base::OptionalF, int> e{{std::optional<int>(1), std::nullopt}};
  // List elements stand between commas, so Just 1 gets no parentheses here.
  EXPECT_EQ(base::show1(e), "Compose [Just 1,Nothing]");
}

TEST(Classes1, NonEmptyAndTree) {
  base::NonEmpty<int> xs(1, {2, 3});
  EXPECT_EQ(base::show1(xs), "1 :| [2,3]");
  std::string out;
  base::showsPrec1(6, base::NonEmpty<int>(-1), out);
  EXPECT_EQ(out, "(-1 :| [])");  // the head at 6: a negative number needs no parentheses there
  EXPECT_TRUE(base::eq1(xs, xs));
  // The heads tie at 1, then the tail [2,3] is greater than its prefix [2].
  EXPECT_EQ(base::compare1(xs, base::NonEmpty<int>(1, {2})), base::GT);
  using T = base::Tree<int>;
  T t(1, {T(2)});
  EXPECT_EQ(base::show1(t), "Node {rootLabel = 1, subForest = [Node {rootLabel = 2, subForest = []}]}");
  // The string still holds the NonEmpty text, which would otherwise spoil the comparison below.
  out.clear();
  base::showsPrec1(11, T(5), out);
  EXPECT_EQ(out, "(Node {rootLabel = 5, subForest = []})");
  EXPECT_TRUE(base::eq1(t, T(1, {T(2)})));
  // The roots tie, so the child lists are compared: [2] is a prefix of [2,0]. In the next line the
  // child labels 2 and 3 decide.
  EXPECT_EQ(base::compare1(t, T(1, {T(2), T(0)})), base::LT);
  EXPECT_EQ(base::compare1(t, T(1, {T(3)})), base::LT);
}

}  // namespace
