// Zippy: position-by-position applicative, semigroup and monoid, and its text form.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/read.hpp"
#include "zipweave/zipweave.hpp"

namespace {

using base::LazyList;
using ZL = zipweave::Zippy<base::LazyListF, std::string>;
using ZV = zipweave::Zippy<base::VectorF, int>;

// Wraps the given strings in a lazy list, so that the tests below can write short Zippy values
// inline.
ZL strings(std::initializer_list<std::string> xs) { return {LazyList<std::string>::of(xs)}; }

TEST(ZippyApplicative, CombinesPositionByPosition) {
  using Fn = std::function<int(int)>;
  const zipweave::Zippy<base::LazyListF, Fn> fs{
      LazyList<Fn>::of({[](int x) { return x + 1; }, [](int x) { return x * 10; }})};
  const zipweave::Zippy<base::LazyListF, int> xs{LazyList<int>::of({1, 2, 3})};
  // Each function meets the value at its own position: 1 + 1 = 2 and 2 * 10 = 20. The 3 has no
  // function and is dropped.
  EXPECT_EQ(base::ap(fs, xs).getZippy.toVector(), (std::vector<int>{2, 20}));
  // pure must repeat its function without end; with a single copy the result would stop after -1.
  const auto all = base::ap(base::pure<zipweave::ZippyF<base::LazyListF>>(Fn([](int x) { return -x; })), xs);
  EXPECT_EQ(all.getZippy.toVector(), (std::vector<int>{-1, -2, -3}));
  // The values come from the right, but both sides still set the length: three numbers and two
  // strings give two strings.
  EXPECT_EQ(base::apRight(xs, strings({"a", "b"})).getZippy.toVector(), (std::vector<std::string>{"a", "b"}));
}

TEST(ZippyApply, ZipsWithoutRepeat) {
  // Vectors zip but cannot repeat: Apply is there, Applicative is not.
  using F = zipweave::ZippyF<base::VectorF>;
  static_assert(base::IsApply<F>);
  static_assert(!base::IsApplicative<F>);
  using A = base::Apply<F>;
  using Fn = std::function<int(int)>;
  const zipweave::Zippy<base::VectorF, Fn> fs{{[](int x) { return x + 1; }, [](int x) { return x * 10; }}};
  const ZV xs{{1, 2, 3}};
  EXPECT_EQ(A::apF(fs, xs).getZippy, (std::vector<int>{2, 20}));
  // The left operand comes first: 1 - 10 = -9 and 2 - 20 = -18.
  EXPECT_EQ(A::liftF2([](int a, int b) { return a - b; }, xs, ZV{{10, 20}}).getZippy, (std::vector<int>{-9, -18}));
  const zipweave::Zippy<base::VectorF, char> cs{{'a', 'b'}};
  EXPECT_EQ(A::apFRight(xs, cs).getZippy, (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(A::apFLeft(xs, cs).getZippy, (std::vector<int>{1, 2}));
  // The ignored side still limits the length, so an empty one leaves nothing.
  EXPECT_TRUE(A::apFLeft(xs, ZV{{}}).getZippy.empty());
  // Endless lists stay endless.
  using L = zipweave::Zippy<base::LazyListF, int>;
  // Both inputs are endless, so the sums must be built on demand and cut with take before
  // toVector: 1 + 0, 1 + 1, 1 + 2.
  const auto sums = base::Apply<zipweave::ZippyF<base::LazyListF>>::liftF2(
      [](int a, int b) { return a + b; }, L{LazyList<int>::repeat(1)},
      L{LazyList<int>::iterate([](int v) { return v + 1; }, 0)});
  EXPECT_EQ(sums.getZippy.take(3).toVector(), (std::vector<int>{1, 2, 3}));
}

TEST(ZippySemigroup, ZipsTheElementsAppend) {
  const auto x = strings({"a", "b"});
  const auto y = strings({"1", "2", "3", "4", "5"});
  EXPECT_EQ(base::sappend(x, y).getZippy.toVector(), (std::vector<std::string>{"a1", "b2"}));
  // To be neutral, mempty has to reach at least as far as y; a shorter one would cut off some of
  // the five elements.
  EXPECT_EQ(base::sappend(base::mempty<ZL>(), y).getZippy.toVector(), y.getZippy.toVector());
  // The repetition happens inside each element, so the list keeps its length of one.
  EXPECT_EQ(base::stimes(5, strings({"ab"})).getZippy.toVector(), (std::vector<std::string>{"ababababab"}));
  EXPECT_EQ(base::stimes(1, x).getZippy.toVector(), x.getZippy.toVector());
  // The error must come from the call itself, because its result is never read.
  for (int n : {0, -1}) {
    try {
      base::stimes(n, x);
      FAIL() << n;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "stimes: positive multiplier expected");
    }
  }
}

TEST(ZippyText, ShowsAsARecordAndReadsBack) {
  EXPECT_EQ(base::show(ZV{{}}), "Zippy {getZippy = []}");
  // Parentheses appear at precedence 11, that of a function argument, but not at 10.
  EXPECT_EQ(base::showPrec(11, ZV{{1}}), "(Zippy {getZippy = [1]})");
  EXPECT_EQ(base::showPrec(10, ZV{{1}}), "Zippy {getZippy = [1]}");
  struct Case {
    std::string text;
    std::optional<ZV> want;
  };
  // Spaces are optional and extra parentheses are accepted, but the braces and the field name are
  // required; a nullopt in want means the text must be rejected.
  const std::vector<Case> cases{
      {"Zippy {getZippy = [1,2]}", ZV{{1, 2}}},
      {"((Zippy{getZippy=[3]}))", ZV{{3}}},
      {"Zippy [1,2]", std::nullopt},
      {"Zippy {[1]}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(base::readMaybe<ZV>(c.text), c.want) << c.text;
  EXPECT_LT((ZV{{1, 2}}), (ZV{{1, 3}}));
}

}  // namespace
