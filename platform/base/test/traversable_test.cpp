// Traversable: traverse/sequenceA/mapM in several applicatives, effect order, the identity law,
// and the rejection of an instance with neither traverse nor sequenceA; Traversable1 with an effect
// that is only an Apply.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/traversable.hpp"
#include "base/traversable1.hpp"

namespace {

// A container tag that behaves like optional but gets a Traversable instance with no function of
// its own, used to check that the concept turns it down.
struct BrokenF {
  template <class A>
  using apply = std::optional<A>;
};

}  // namespace

namespace base {
// Functor and Foldable are borrowed from the optional instances, so that only the Traversable part
// is lacking. The specialisations have to stand in namespace base and come before the concepts are
// first checked for BrokenF.
template <>
struct Functor<BrokenF> : Functor<OptionalF> {};
template <>
struct Foldable<BrokenF> : Foldable<OptionalF> {};
// Takes the defaults and overrides nothing, which leaves neither traverse nor sequenceA defined on
// its own.
template <>
struct Traversable<BrokenF> : TraversableDefaults<BrokenF> {};
}  // namespace base

namespace {

// Without this, the rejection below could be due to a missing Functor or Foldable instance
// instead.
static_assert(base::IsFunctor<BrokenF> && base::IsFoldable<BrokenF>);
static_assert(!base::IsTraversable<BrokenF>, "an instance defining neither traverse nor sequenceA must be rejected");
static_assert(base::IsTraversable<base::OptionalF> && base::IsTraversable<base::VectorF> &&
              base::IsTraversable<base::EitherF<int>> && base::IsTraversable<base::PairF<int>> &&
              base::IsTraversable<base::IdentityF> && base::IsTraversable<base::ConstF<int>>);

// The effect used through most of the tests: a number above zero is multiplied by ten, while zero
// or less is a failure. The factor shows that results, not inputs, are collected.
const auto positive = [](int x) { return x > 0 ? std::optional<int>(x * 10) : std::nullopt; };

TEST(Traversable, VectorInOptional) {
  EXPECT_EQ(base::traverse(positive, std::vector<int>{1, 2, 3}), (std::optional<std::vector<int>>({10, 20, 30})));
  // One failing element makes the whole result empty; the results for 1 and 3 are not kept.
  EXPECT_EQ(base::traverse(positive, std::vector<int>{1, -2, 3}), std::nullopt);
  // With no elements there is nothing to fail, so the result is a present optional that holds an
  // empty vector, not nullopt.
  EXPECT_EQ(base::traverse(positive, std::vector<int>{}), std::optional<std::vector<int>>(std::vector<int>{}));
  EXPECT_EQ(base::sequenceA(std::vector<std::optional<int>>{1, 2}), (std::optional<std::vector<int>>({1, 2})));
  EXPECT_EQ(base::mapM(positive, std::vector<int>{4}), std::optional<std::vector<int>>(std::vector<int>{40}));
}

TEST(Traversable, EffectsRunLeftToRight) {
  // In the writer applicative the logs come out in element order.
  auto logged = [](int x) { return std::pair<std::string, int>(std::to_string(x), x); };
  // The pair's first part is the log and its second the value, so the logs are joined to "123"
  // while the values are gathered in a vector.
  auto r = base::traverse(logged, std::vector<int>{1, 2, 3});
  EXPECT_EQ(r.first, "123");
  EXPECT_EQ(r.second, (std::vector<int>{1, 2, 3}));
  // In the list applicative: every combination, leftmost varying slowest.
  auto r2 = base::sequenceA(std::vector<std::vector<int>>{{1, 2}, {3, 4}});
  EXPECT_EQ(r2, (std::vector<std::vector<int>>{{1, 3}, {1, 4}, {2, 3}, {2, 4}}));
  // The first Left stops.
  using E = base::Either<std::string, int>;
  auto check = [](int x) { return x < 3 ? E(base::Right(x)) : E(base::Left("too big: " + std::to_string(x))); };
  // 5 and 7 both fail the check; the message names 5, so the leftmost failure is the one reported.
  EXPECT_EQ(base::traverse(check, std::vector<int>{1, 5, 7}).left(), "too big: 5");
}

TEST(Traversable, IdentityLaw) {
  auto wrap = [](int x) { return base::Identity<int>{x}; };
  // Traversing with an effect that does nothing must give back the same structure, for an empty
  // vector as well.
  for (auto xs : {std::vector<int>{}, std::vector<int>{2, 9}}) EXPECT_EQ(base::traverse(wrap, xs).runIdentity, xs);
  EXPECT_EQ(base::traverse(wrap, std::optional<int>(3)).runIdentity, std::optional<int>(3));
}

TEST(Traversable, OtherStructures) {
  // The inner optional has no element, so the function is not called: the outer optional is
  // present and holds an empty one.
  EXPECT_EQ(base::traverse(positive, std::optional<int>()), std::optional<std::optional<int>>(std::optional<int>()));
  // Only the second part of a pair is an element; the key is carried along unchanged.
  EXPECT_EQ(base::traverse(positive, std::pair<char, int>('k', 2)), (std::optional<std::pair<char, int>>({'k', 20})));
  // A Left holds no element, so it passes through inside a successful result instead of counting
  // as a failure.
  auto e = base::traverse(positive, base::Either<char, int>(base::Left('x')));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->left(), 'x');
  // The applicative named explicitly.
  auto named = base::traverse<base::OptionalF>(positive, std::vector<int>{});
  EXPECT_TRUE(named.has_value());
}

TEST(Traversable, FoldableEffects) {
  std::vector<int> seen;
  auto note = [&seen](int x) {
    seen.push_back(x);
    return std::optional<int>(x);
  };
  // Runs the effects in order and throws the element results away, so success is a present unit
  // value.
  auto r = base::traverse_(note, std::vector<int>{5, 6});
  EXPECT_EQ(r, std::optional<base::Unit>(base::unit));
  EXPECT_EQ(seen, (std::vector<int>{5, 6}));
  EXPECT_EQ(base::sequenceA_(std::vector<std::optional<int>>{1, std::nullopt}), std::nullopt);
  EXPECT_EQ(base::for_(std::vector<int>{1}, positive), std::optional<base::Unit>(base::unit));
}

TEST(Traversable, NonEmptyAndTree) {
  base::NonEmpty<int> xs(1, {2});
  EXPECT_EQ(base::traverse(positive, xs), std::optional<base::NonEmpty<int>>(base::NonEmpty<int>(10, {20})));
  // The failing 0 is in the tail, so the tail is visited as well as the head.
  EXPECT_EQ(base::traverse(positive, base::NonEmpty<int>(1, {0})), std::nullopt);
  using T = base::Tree<int>;
  T t(1, {T(2, {T(3)}), T(4)});
  // Logs the label but returns its negative, so the order of visits and the rebuilt tree are
  // checked separately.
  auto logged = [](int x) { return std::pair<std::string, int>(std::to_string(x), -x); };
  auto r = base::traverse(logged, t);
  EXPECT_EQ(r.first, "1234");  // effects in pre-order
  EXPECT_EQ(r.second, T(-1, {T(-2, {T(-3)}), T(-4)}));
  using TO = base::Tree<std::optional<int>>;
  // The root has a value and its child has none; a failure at any depth empties the whole result.
  EXPECT_EQ(base::sequenceA(TO(std::optional<int>(1), {TO(std::optional<int>())})), std::nullopt);
}

// Effects in element order, starting from the first element (no pure); one failure fails the whole.
TEST(Traversable1, NonEmptyAndIdentity) {
  static_assert(base::IsTraversable1<base::NonEmptyF> && base::IsTraversable1<base::IdentityF>);
  static_assert(!base::IsTraversable1<base::VectorF>);  // a vector may be empty
  std::vector<int> seen;
  // Notes the element before applying the effect, so seen shows the order of visits.
  auto visit = [&seen](int x) {
    seen.push_back(x);
    return positive(x);
  };
  // The head 3 is visited first and then the tail from left to right, giving 30, 10, 20.
  EXPECT_EQ(base::traverse1(visit, base::NonEmpty<int>(3, {1, 2})),
            std::optional<base::NonEmpty<int>>(base::NonEmpty<int>(30, {10, 20})));
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(base::traverse1(positive, base::NonEmpty<int>(1, {-1, 2})), std::nullopt);
  // With a single element there is no second effect to combine with, so the result comes from the
  // head alone.
  EXPECT_EQ(base::traverse1(positive, base::NonEmpty<int>(7)),
            std::optional<base::NonEmpty<int>>(base::NonEmpty<int>(70)));
  EXPECT_EQ(base::sequence1(base::NonEmpty<std::optional<int>>(1, {2})),
            std::optional<base::NonEmpty<int>>(base::NonEmpty<int>(1, {2})));
  EXPECT_EQ(base::traverse1(positive, base::Identity<int>{4})->runIdentity, 40);
  // The function is present but its argument is missing, so the application has no result.
  EXPECT_EQ(base::apF(std::optional<std::function<int(int)>>([](int x) { return x + 1; }), std::optional<int>()),
            std::nullopt);
}

}  // namespace
