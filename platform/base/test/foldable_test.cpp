// Foldable: every slot on small tables, the exact empty-structure texts, the tie rules of
// maximum/minimum, an instance built from foldMap alone, and the rejection of one with neither
// foldr nor foldMap.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/exception.hpp"
#include "base/foldable.hpp"

namespace {

// A structure with foldMap only: a pair of optional elements (elements in order).
template <class A>
struct Two {
  // Either slot may be empty, so one type covers zero, one or two elements: Two<int>{std::nullopt,
  // 1} has one element, held in b.
  std::optional<A> a, b;
};
struct TwoF {
  template <class A>
  using apply = Two<A>;
};
// A structure with neither foldr nor foldMap.
struct NoneF {
  // Yields the same Two<A> as TwoF, so the two tags differ only in their Foldable instances. The
  // rejection below therefore depends on the instance and not on the data type.
  template <class A>
  using apply = Two<A>;
};

}  // namespace

namespace base {
// Leads from a value's type back to its tag, which lets calls such as base::toList(t) below be
// made without naming TwoF. A type can have only one such tag, so NoneF gets no mapping and is
// tested by tag alone.
template <class A>
struct TagTraits<Two<A>> {
  using tag = TwoF;
  using elem = A;
};
// This specialisation has to come before the first use of Foldable<TwoF>, which is in the
// static_asserts below; declaring it after an implicit instantiation would be ill-formed.
template <>
struct Foldable<TwoF> : FoldableDefaults<TwoF> {
  template <class Fn, class A>
  static auto foldMap(Fn f, const Two<A>& t) {
    using M = Result<Fn&, const A&>;
    // Starting from mempty makes two empty slots yield the monoid's neutral value without calling
    // f.
    M acc = Monoid<M>::mempty();
    // acc stays the left operand in both steps, so a monoid that does not commute keeps slot
    // order: {7, 2} combines 7 before 2, which the "72" check below relies on.
    if (t.a) acc = Monoid<M>::mappend(acc, f(*t.a));
    if (t.b) acc = Monoid<M>::mappend(acc, f(*t.b));
    return acc;
  }
};
template <>
struct Foldable<NoneF> : FoldableDefaults<NoneF> {};
}  // namespace base

namespace {

static_assert(base::IsFoldable<TwoF>);
// IsFoldable must evaluate to false here. If the defaults failed with a hard error instead, this
// file would not compile at all.
static_assert(!base::IsFoldable<NoneF>, "an instance defining neither foldr nor foldMap must be rejected");
static_assert(base::IsFoldable<base::OptionalF> && base::IsFoldable<base::VectorF> &&
              base::IsFoldable<base::EitherF<int>> && base::IsFoldable<base::PairF<int>> &&
              base::IsFoldable<base::IdentityF> && base::IsFoldable<base::ConstF<int>>);

// Runs f, drops its result and returns the text of an ErrorCall. Other exception types pass
// through and fail the test, and a normal return gives "no error", which matches none of the
// expected texts.
std::string what(auto&& f) {
  try {
    f();
  } catch (const base::ErrorCall& e) {
    return e.what();
  }
  return "no error";
}

TEST(Foldable, EmptyStructureTexts) {
  const std::vector<int> none;
  EXPECT_EQ(what([&] { base::maximum(none); }), "maximum: empty structure");
  EXPECT_EQ(what([&] { base::minimum(none); }), "minimum: empty structure");
  EXPECT_EQ(what([&] { base::foldr1([](int a, int b) { return a + b; }, none); }), "foldr1: empty structure");
  EXPECT_EQ(what([&] { base::foldl1([](int a, int b) { return a + b; }, none); }), "foldl1: empty structure");
  EXPECT_EQ(what([&] { base::maximum(std::optional<int>()); }), "maximum: empty structure");
  // Left(1) holds an int, yet only the right side counts as an element, so the structure is empty
  // although both sides have the same type.
  EXPECT_EQ(what([&] { base::minimum(base::Either<int, int>(base::Left(1))); }), "minimum: empty structure");
}

TEST(Foldable, SlotsOnVectors) {
  const std::vector<int> xs{3, 1, 4, 1, 5};
  // The callback takes the element first and the accumulator second. Work starts at the right end:
  // "." becomes "5.", then "15.", and so on up to "31415.".
  EXPECT_EQ(base::foldr([](int a, std::string acc) { return std::to_string(a) + acc; }, std::string("."), xs),
            "31415.");
  EXPECT_EQ(base::foldl([](std::string acc, int a) { return acc + std::to_string(a); }, std::string("."), xs),
            ".31415");
  // Subtraction is not associative, so the result reveals the nesting: grouping from the right
  // gives 10, grouping from the left gives -8.
  EXPECT_EQ(base::foldr1([](int a, int b) { return a - b; }, xs), 3 - (1 - (4 - (1 - 5))));
  EXPECT_EQ(base::foldl1([](int a, int b) { return a - b; }, xs), (((3 - 1) - 4) - 1) - 5);
  EXPECT_EQ(base::toList(xs), xs);
  EXPECT_FALSE(base::null(xs));
  EXPECT_TRUE(base::null(std::vector<int>{}));
  EXPECT_EQ(base::length(xs), 5u);
  EXPECT_TRUE(base::elem(4, xs));
  EXPECT_FALSE(base::elem(9, xs));
  EXPECT_EQ(base::maximum(xs), 5);
  EXPECT_EQ(base::minimum(xs), 1);
  EXPECT_EQ(base::sum(xs), 14);
  EXPECT_EQ(base::product(xs), 60);
  // Unlike maximum or foldr1, sum and product have a neutral value to fall back on, so an empty
  // vector gives 0 and 1 instead of an error.
  EXPECT_EQ(base::sum(std::vector<int>{}), 0);
  EXPECT_EQ(base::product(std::vector<int>{}), 1);
  EXPECT_EQ(base::foldMap([](int a) { return base::Sum<int>{a}; }, xs).getSum, 14);
  EXPECT_EQ(base::foldMapPrime([](int a) { return std::to_string(a); }, xs), "31415");
  EXPECT_EQ(base::fold(std::vector<std::string>{"a", "b", "c"}), "abc");
  EXPECT_TRUE(base::any([](int a) { return a > 4; }, xs));
  EXPECT_FALSE(base::all([](int a) { return a > 1; }, xs));
  // Both 4 and 5 pass the test; the leftmost one is returned.
  EXPECT_EQ(base::find([](int a) { return a > 3; }, xs), std::optional<int>(4));
  // Each a yields a % 3 copies of itself: 3 gives none, 1 and 4 give one each, and 5 gives two. An
  // element may thus vanish or multiply while the order is kept.
  EXPECT_EQ(base::concatMap([](int a) { return std::vector<int>(static_cast<std::size_t>(a % 3), a); }, xs),
            (std::vector<int>{1, 4, 1, 5, 5}));
}

// Elements that compare by key only, to see which of equal elements is kept.
struct Keyed {
  int key;
  char tag;
  // Equality and ordering both ignore tag, so {3, 'b'} and {3, 'd'} are equal to any comparison
  // and only the tag tells which one was returned.
  bool operator==(const Keyed& o) const { return key == o.key; }
  auto operator<=>(const Keyed& o) const { return key <=> o.key; }
};

TEST(Foldable, MaximumAndMinimumKeepTheFirstOfEqualElements) {
  const std::vector<Keyed> xs{{1, 'a'}, {3, 'b'}, {0, 'c'}, {3, 'd'}, {0, 'e'}};
  EXPECT_EQ(base::maximum(xs).tag, 'b');
  EXPECT_EQ(base::minimum(xs).tag, 'c');
}

TEST(Foldable, OtherInstances) {
  EXPECT_EQ(base::sum(std::optional<int>(4)), 4);
  // Only the second half of a pair is an element, so the length is 1 whatever the first half
  // holds.
  EXPECT_EQ(base::length(std::pair<std::string, int>("ignored", 1)), 1u);
  EXPECT_EQ(base::length(base::Either<int, int>(base::Left(1))), 0u);
  EXPECT_EQ(base::toList(base::Identity<int>{7}), std::vector<int>{7});
  EXPECT_TRUE(base::null(base::makeConst<int>(5)));
  // Elements are those of the inner optionals, so the nullopt in the middle adds nothing and three
  // slots yield two elements.
  base::Compose<base::VectorF, base::OptionalF, int> c{{std::optional<int>(1), std::nullopt, std::optional<int>(5)}};
  EXPECT_EQ(base::toList(c), (std::vector<int>{1, 5}));
}

TEST(Foldable, DefaultsFromFoldMapAlone) {
  Two<int> t{7, 2};
  EXPECT_EQ(base::foldr([](int a, std::string acc) { return std::to_string(a) + acc; }, std::string(), t), "72");
  EXPECT_EQ(base::toList(t), (std::vector<int>{7, 2}));
  EXPECT_EQ(base::maximum(t), 7);
  EXPECT_EQ(base::length(Two<int>{std::nullopt, 1}), 1u);
  // With both slots empty, foldMap returns mempty, and the foldr1 default has to turn that into
  // the usual error.
  EXPECT_EQ(what([] { base::foldr1([](int a, int) { return a; }, Two<int>{}); }), "foldr1: empty structure");
}

TEST(Foldable, LongStructuresDoNotRecurse) {
  // Large enough that using a stack frame or more per element would risk exhausting the stack.
  std::vector<long> big(300000, 1);
  EXPECT_EQ(base::foldr([](long a, long acc) { return a + acc; }, 0L, big), 300000L);
  EXPECT_EQ(base::sum(big), 300000L);
  // The rope that builds foldr from foldMap is walked and freed without recursion.
  auto rope = base::foldMap([](long a) { return base::detail::Rope<long>::single(a); }, big);
  EXPECT_EQ(rope.elements().size(), 300000u);
}

TEST(Foldable, NonEmptyAndTreeInPreOrder) {
  base::NonEmpty<int> xs(4, {1, 4});
  EXPECT_EQ(base::toList(xs), (std::vector<int>{4, 1, 4}));
  EXPECT_EQ(base::maximum(xs), 4);
  EXPECT_FALSE(base::null(xs));
  using T = base::Tree<int>;
  // 3 is a child of 2, while 4 is a sibling of 2. Pre-order gives 1, 2, 3, 4, whereas going level
  // by level would give 1, 2, 4, 3.
  T t(1, {T(2, {T(3)}), T(4)});
  EXPECT_EQ(base::toList(t), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(base::foldr([](int a, std::string acc) { return std::to_string(a) + acc; }, std::string(), t), "1234");
  EXPECT_EQ(base::foldl([](std::string acc, int a) { return acc + std::to_string(a); }, std::string(), t), "1234");
  EXPECT_EQ(base::length(t), 4u);
  EXPECT_EQ(base::sum(t), 10);
  EXPECT_EQ(base::foldl1([](int a, int b) { return a - b; }, t), 1 - 2 - 3 - 4);
}

TEST(Foldable, LazyList) {
  auto xs = base::LazyList<int>::of({1, 2, 3});
  EXPECT_EQ(base::sum(xs), 6);
  EXPECT_EQ(base::foldr([](int a, std::string acc) { return std::to_string(a) + acc; }, std::string(), xs), "123");
  EXPECT_FALSE(base::null(base::LazyList<int>::iterate([](int n) { return n + 1; }, 0)));  // endless: first cell only
  EXPECT_TRUE(base::null(base::LazyList<int>()));
  EXPECT_EQ(base::length(xs), 3u);
  EXPECT_EQ(base::mappend(xs, xs).toVector(), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

}  // namespace
