// Functor: the laws on small tables of values for every kernel instance, the operator names,
// and the concept that checks an instance.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/functor.hpp"

namespace {

using base::Identity;

// Has apply but no Functor instance. Its apply gives std::vector, which is mappable under VectorF,
// so the concept must judge the tag and not the container.
struct NoInstanceF {
  template <class A>
  using apply = std::vector<A>;
};

const auto inc = [](int x) { return x + 1; };
const auto dbl = [](int x) { return x * 2; };
const auto id = [](const auto& x) { return x; };

// Needs int elements and an operator== on the whole structure. std::function has no such equality,
// which is why the reader instance is tested by calling it instead. For the element -7, both sides
// of the composition law give -12.
template <class FA>
void expectLaws(const FA& fa) {
  EXPECT_EQ(base::fmap(id, fa), fa);                                                                   // identity
  EXPECT_EQ(base::fmap([](int x) { return dbl(inc(x)); }, fa), base::fmap(dbl, base::fmap(inc, fa)));  // composition
}

TEST(Functor, LawsOnOptional) {
  for (auto x : {std::optional<int>(), std::optional<int>(0), std::optional<int>(-7)}) expectLaws(x);
}

TEST(Functor, LawsOnVector) {
  for (auto x : {std::vector<int>{}, std::vector<int>{1}, std::vector<int>{3, 1, 2}}) expectLaws(x);
}

TEST(Functor, LawsOnEitherPairIdentity) {
  // A Left has nothing to map, so both laws require it to come back unchanged.
  expectLaws(base::Either<std::string, int>(base::Left(std::string("e"))));
  expectLaws(base::Either<std::string, int>(base::Right(4)));
  expectLaws(std::pair<std::string, int>("w", 5));
  expectLaws(Identity<int>{9});
}

TEST(Functor, MapsTheRightPlaces) {
  EXPECT_EQ(base::fmap(inc, std::vector<int>{1, 2, 3}), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(base::fmap(inc, std::pair<char, int>('a', 1)), (std::pair<char, int>('a', 2)));  // second only
  auto l = base::fmap(inc, base::Either<int, int>(base::Left(1)));
  EXPECT_TRUE(l.isLeft());
  // Both sides are int, so the type system could not notice a mapping applied to the wrong side;
  // the value must still be 1 and not 2.
  EXPECT_EQ(l.left(), 1);
  // The explicit int names an element type of which no value is stored. Mapping may change only
  // that type, and as inc returns int the result type stays the same too.
  auto c = base::fmap(inc, base::makeConst<int>(std::string("k")));
  static_assert(std::is_same_v<decltype(c), base::Const<std::string, int>>);
  EXPECT_EQ(c.getConst, "k");
}

TEST(Functor, ChangesTheElementType) {
  auto s = base::fmap([](int x) { return std::to_string(x); }, std::optional<int>(12));
  static_assert(std::is_same_v<decltype(s), std::optional<std::string>>);
  EXPECT_EQ(*s, "12");
}

TEST(Functor, ReaderComposes) {
  std::function<int(int)> g = [](int r) { return r * 10; };
  auto h = base::fmap(inc, g);  // inc after g
  // g runs first: 3 * 10 + 1 is 31. The opposite order would give (3 + 1) * 10 = 40.
  EXPECT_EQ(h(3), 31);
}

TEST(Functor, ComposeMapsTheInnerElements) {
  base::Compose<base::VectorF, base::OptionalF, int> c{{std::optional<int>(1), std::nullopt, std::optional<int>(5)}};
  auto d = base::fmap(dbl, c);
  // An assertion that stops the test, because the lines below index three entries.
  ASSERT_EQ(d.getCompose.size(), 3u);
  EXPECT_EQ(d.getCompose[0], std::optional<int>(2));
  EXPECT_EQ(d.getCompose[1], std::nullopt);
  EXPECT_EQ(d.getCompose[2], std::optional<int>(10));
}

TEST(Functor, ReplaceOperators) {
  // replaceWith takes the new value first and replaceWithRight takes it last. Both keep the shape,
  // so two elements stay two and an empty optional stays empty, while the element type becomes
  // char.
  EXPECT_EQ(base::replaceWith('x', std::vector<int>{1, 2}), (std::vector<char>{'x', 'x'}));
  EXPECT_EQ(base::replaceWithRight(std::optional<int>(1), 'y'), std::optional<char>('y'));
  EXPECT_EQ(base::replaceWith('x', std::optional<int>()), std::nullopt);
  EXPECT_EQ(base::fmapFlipped(std::vector<int>{1}, inc), std::vector<int>{2});
  EXPECT_EQ(base::void_(std::vector<int>{1, 2}).size(), 2u);
}

TEST(Functor, TagsAndConcepts) {
  static_assert(std::is_same_v<base::App<base::OptionalF, int>, std::optional<int>>);
  static_assert(std::is_same_v<base::TagOf<std::vector<int>>, base::VectorF>);
  // The element of a pair is its second half; the first belongs to the tag, as char does in
  // EitherF<char> below.
  static_assert(std::is_same_v<base::ElemOf<std::pair<char, int>>, int>);
  static_assert(std::is_same_v<base::TagOf<base::Either<char, int>>, base::EitherF<char>>);
  // For a function, the argument type is fixed by the tag and the result is the element, which
  // matches mapping by running a function after it.
  static_assert(std::is_same_v<base::TagOf<std::function<int(char)>>, base::FunctionF<char>>);
  static_assert(
      base::IsFunctor<base::OptionalF> && base::IsFunctor<base::VectorF> && base::IsFunctor<base::EitherF<int>> &&
      base::IsFunctor<base::PairF<int>> && base::IsFunctor<base::IdentityF> && base::IsFunctor<base::ConstF<int>> &&
      base::IsFunctor<base::FunctionF<int>> && base::IsFunctor<base::ComposeF<base::VectorF, base::OptionalF>>);
  static_assert(!base::IsFunctor<NoInstanceF>);
  // All checks in this test happen at compile time, so at run time there is only success to
  // record.
  SUCCEED();
}

TEST(Functor, NonEmptyAndTree) {
  expectLaws(base::NonEmpty<int>(1, {2, 3}));
  base::Tree<int> t(1, {base::Tree<int>(2), base::Tree<int>(3, {base::Tree<int>(4)})});
  expectLaws(t);
  EXPECT_EQ(base::fmap(inc, t), base::Tree<int>(2, {base::Tree<int>(3), base::Tree<int>(4, {base::Tree<int>(5)})}));
  static_assert(base::IsFunctor<base::NonEmptyF> && base::IsFunctor<base::TreeF>);
}

TEST(Functor, DeepTreeIsMappedWithoutRecursion) {
  base::Tree<int> deep(0);
  base::Tree<int>* cur = &deep;
  // Starts at 1 because the root is already the first node, giving a single chain of 100000 nodes.
  for (int i = 1; i < 100000; ++i) {
    cur->subForest.emplace_back(i);
    // Moving to the new child right after adding it keeps cur valid: each child list grows once
    // and is not touched again, so no reallocation can move the node cur points to.
    cur = &cur->subForest[0];
  }
  auto mapped = base::fmap(dbl, deep);
  EXPECT_EQ(mapped.size(), 100000u);
}

TEST(Functor, LazyListMapsOnDemand) {
  int calls = 0;
  // The source never ends, so an fmap that walked its whole input would not return.
  auto nats = base::LazyList<int>::iterate([](int n) { return n + 1; }, 0);  // endless
  auto doubled = base::fmap(
      [&calls](int x) {
        ++calls;
        return x * 2;
      },
      nats);
  EXPECT_EQ(doubled.take(3).toVector(), (std::vector<int>{0, 2, 4}));
  // Three elements are read; the bound of 4 leaves room for one cell of look-ahead but fails if
  // mapping runs further ahead.
  EXPECT_LE(calls, 4);
  static_assert(base::IsFunctor<base::LazyListF>);
}

}  // namespace
