// Folding, traversal, choice, literals, deep evaluation and reading of difference lists.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "hopseq/internal.hpp"
#include "support.hpp"

namespace {

using base::LazyList;
using H = hopseq::Hopseq<int>;

using hopseq_test::elems;
using hopseq_test::Keyed;
using hopseq_test::list;

// Raises an ErrorCall and checks its text and that it names no location.
template <class F>
void expectPlainError(F f, const char* want) {
  // A call that returns normally is recorded as a failure and the test carries on. Only ErrorCall
  // is caught, so an exception of another type leaves this helper and fails the whole test.
  try {
    f();
    ADD_FAILURE() << "no error, expected " << want;
  } catch (const base::ErrorCall& e) {
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ(e.what(), want);
    EXPECT_EQ(e.location(), nullptr) << want;
  }
}

TEST(HopseqFoldable, FoldsOverTheElementList) {
  // The value holds 1, 2, 3, 4, 5, 5, joined from a snoc, a cons and a replicate so that each fold
  // has to cross differently built parts.
  const H built = hopseq::append(hopseq::snoc(list({1, 2}), 3), hopseq::cons(4, hopseq::replicate(2, 5)));
  auto minus = [](int a, int b) { return a - b; };
  // Subtraction is not associative, so the result shows how the calls were grouped. From the
  // right: 5-5=0, 4-0=4, 3-4=-1, 2+1=3, 1-3=-2. From the left the same elements give -18.
  EXPECT_EQ(hopseq::foldr1(minus, built), 1 - (2 - (3 - (4 - (5 - 5)))));
  EXPECT_EQ(hopseq::foldl1(minus, built), ((((1 - 2) - 3) - 4) - 5) - 5);
  // The start value sits at the far right here: 5-100=-95, 5+95=100, 4-100=-96, 3+96=99, 2-99=-97,
  // 1+97=98. In the left fold below it comes first, giving 100-20=80.
  EXPECT_EQ(hopseq::foldrPrime(minus, 100, built), 1 - (2 - (3 - (4 - (5 - (5 - 100))))));
  EXPECT_EQ(hopseq::foldl(minus, 100, built), 100 - 1 - 2 - 3 - 4 - 5 - 5);
  EXPECT_EQ(hopseq::product(built), 1 * 2 * 3 * 4 * 5 * 5);
  EXPECT_EQ(hopseq::maximum(list({1, 3, 2})), 3);
  EXPECT_EQ(hopseq::minimum(list({2, 1, 3})), 1);
  // With no elements the fold returns its start value, 0 for a sum and 1 for a product, while
  // maximum and minimum have nothing to return and raise an error further down.
  EXPECT_EQ(hopseq::sum(H()), 0);
  EXPECT_EQ(hopseq::product(H()), 1);
  // String concatenation is not commutative, so the joined text also proves the order. The empty
  // string in the middle must add nothing and must not end the fold.
  EXPECT_EQ(hopseq::fold(hopseq::fromList(LazyList<std::string>::of({"ab", "", "c"}))), "abc");
  EXPECT_EQ(hopseq::foldMap([](int x) { return std::to_string(x); }, list({1, 2, 3})), "123");
  EXPECT_EQ(hopseq::foldMapPrime([](int x) { return std::to_string(x); }, list({1, 2, 3})), "123");

  // Among equal elements the earliest wins, for both ends.
  auto keyed = hopseq::fromList(LazyList<Keyed>::of({{1, 'a'}, {3, 'b'}, {3, 'c'}, {1, 'd'}}));
  // The tag tells apart elements that compare equal: 'b' and 'c' both carry 3, and 'a' and 'd'
  // both carry 1. With plain ints either choice would pass.
  EXPECT_EQ(hopseq::maximum(keyed).tag, 'b');
  EXPECT_EQ(hopseq::minimum(keyed).tag, 'a');

  expectPlainError([] { hopseq::maximum(H()); }, "maximum: empty structure");
  expectPlainError([] { hopseq::minimum(H()); }, "minimum: empty structure");
  // Only these two lambdas capture, because they use the local minus; the reference stays valid as
  // expectPlainError calls them at once.
  expectPlainError([&] { hopseq::foldr1(minus, H()); }, "foldr1: empty structure");
  expectPlainError([&] { hopseq::foldl1(minus, H()); }, "foldl1: empty structure");
}

TEST(HopseqFoldable, TheKernelInterfaceGivesTheSameAnswers) {
  static_assert(base::IsFoldable<hopseq::HopseqF>);
  static_assert(base::IsTraversable<hopseq::HopseqF>);
  static_assert(base::IsAlternative<hopseq::HopseqF>);
  // The empty piece in the middle must vanish without ending the walk, leaving 3, 1, 4, 1.
  const H d = hopseq::concat(LazyList<H>::of({list({3}), H(), list({1, 4}), hopseq::singleton(1)}));
  EXPECT_EQ(base::toList(d), (std::vector<int>{3, 1, 4, 1}));
  EXPECT_EQ(base::length(d), 4u);
  EXPECT_FALSE(base::null(d));
  EXPECT_TRUE(base::null(H()));
  EXPECT_TRUE(base::elem(4, d));
  EXPECT_FALSE(base::elem(2, d));
  EXPECT_EQ(base::maximum(d), 4);
  EXPECT_EQ(base::minimum(d), 1);
  EXPECT_EQ(base::sum(d), 9);
  EXPECT_EQ(base::product(d), 12);
  // Both folds append to the text, so the visiting order can be read off it. The right fold
  // handles the last element first and gives 1413; the left fold below gives 3141.
  EXPECT_EQ(base::foldr([](int x, std::string acc) { return acc + std::to_string(x); }, std::string(), d), "1413");
  EXPECT_EQ(base::foldl([](std::string acc, int x) { return acc + std::to_string(x); }, std::string(), d), "3141");
}

TEST(HopseqFoldable, LengthAndNullNeverComputeElements) {
  // The lambda states its return type because its body has no return statement, and Lazy<int>
  // needs a function that yields an int.
  auto raising = base::Lazy<int>([]() -> int { base::error("element computed"); });
  auto d = hopseq::fromList(LazyList<base::Lazy<int>>::of({raising, raising}));
  EXPECT_EQ(hopseq::length(d), 2);
  EXPECT_FALSE(hopseq::null(d));
  // Counting must leave the element unevaluated; forcing it would also have raised inside length
  // or null.
  EXPECT_FALSE(raising.isEvaluated());
  // Deep evaluation reaches them, in order, and the first failure surfaces.
  int order = 0;
  // Each element takes its value from the shared counter, so the values reveal the order of
  // evaluation: first then second gives 1 and 20, the reverse would give 2 and 10.
  auto first = base::Lazy<int>([&order] { return ++order; });
  auto second = base::Lazy<int>([&order] { return ++order * 10; });
  base::rnf(hopseq::fromList(LazyList<base::Lazy<int>>::of({first, second})));
  // Forcing again returns the remembered value. The list's elements share their state with these
  // variables; a separate copy would run the function once more here and return 3.
  EXPECT_EQ(first.force(), 1);
  EXPECT_EQ(second.force(), 20);
  EXPECT_THROW(base::rnf(d), base::ErrorCall);
}

TEST(HopseqTraversable, EffectsComeInElementOrder) {
  // The pair applicative records each element's visit in its monoid.
  auto visit = [](int x) { return std::pair<std::vector<int>, int>({x}, x * 2); };
  auto [seen, doubled] = base::traverse(visit, hopseq::snoc(hopseq::cons(1, list({2})), 3));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(elems(doubled), (std::vector<int>{2, 4, 6}));
  // With nothing to visit, the effect part is the empty vector and the result is an empty
  // difference list.
  auto [none, empty] = base::traverse(visit, H());
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(hopseq::null(empty));

  auto positive = [](int x) { return x > 0 ? std::optional<int>(x) : std::nullopt; };
  auto ok = base::traverse(positive, list({1, 2}));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(elems(*ok), (std::vector<int>{1, 2}));
  // One nullopt makes the whole result nullopt; the elements that passed are not returned as a
  // partial list.
  EXPECT_FALSE(base::traverse(positive, list({1, -2, 3})).has_value());
  // sequenceA turns a list of optionals inside out, into one optional that holds a list.
  auto all = base::sequenceA(hopseq::fromList(LazyList<std::optional<int>>::of({1, 2})));
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(elems(*all), (std::vector<int>{1, 2}));
}

TEST(HopseqChoice, ChoiceFailureAndRepetition) {
  // Choice is concatenation: both sides are kept, the left one first, rather than the first
  // non-empty side winning.
  EXPECT_EQ(elems(base::alt(list({1}), list({2, 3}))), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(hopseq::null(base::empty<hopseq::HopseqF, int>()));
  // The message is dropped, since an empty value has no place to keep it.
  EXPECT_TRUE(hopseq::null(hopseq::fail<int>("any message")));
  static_assert(base::IsMonadFail<hopseq::HopseqF>);
  EXPECT_TRUE(hopseq::null(base::fail<hopseq::HopseqF, int>("any message")));
  EXPECT_TRUE(hopseq::null(hopseq::mzero<int>()));
  EXPECT_EQ(elems(hopseq::mplus(list({1}), list({2}))), (std::vector<int>{1, 2}));

  EXPECT_TRUE(hopseq::null(hopseq::some(H())));
  // Zero repetitions always succeed, so many of an empty value has exactly one element, the empty
  // list. some needs at least one repetition and therefore stays empty.
  auto many = hopseq::toList(hopseq::many(H())).toVector();
  ASSERT_EQ(many.size(), 1u);
  EXPECT_TRUE(many[0].isNil());
  // A non-empty argument never completes a first element: a clear error when demanded, not a hang.
  auto endless = hopseq::some(list({1}));
  try {
    // Asking whether the value is empty demands its first element, which is what raises. Building
    // it above happens outside the try block, so that step must not raise.
    hopseq::null(endless);
    ADD_FAILURE() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Hopseq.some: endless for a non-empty argument");
  }
  EXPECT_THROW(hopseq::null(hopseq::many(list({1}))), base::ErrorCall);
}

TEST(HopseqLiterals, ListAndStringLiterals) {
  // The count is only a hint: 99 for two elements neither fails nor pads, and 0 does not cut the
  // list short.
  EXPECT_EQ(elems(hopseq::fromListN(99, LazyList<int>::of({1, 2}))), (std::vector<int>{1, 2}));
  EXPECT_EQ(elems(hopseq::fromListN(0, LazyList<int>::of({1, 2}))), (std::vector<int>{1, 2}));
  EXPECT_EQ(base::show(hopseq::fromString(U"ab")), "fromList \"ab\"");
  EXPECT_TRUE(hopseq::null(hopseq::fromString(U"")));
}

TEST(HopseqRead, ReadsItsOwnTextForm) {
  // Each row holds the text, the surrounding precedence and the expected elements, with nullopt
  // for text that must be rejected. Function application binds at 10, so a bare fromList is
  // accepted at 10 but needs parentheses at 11. Extra parentheses and spaces are fine at either
  // level.
  hopseq_test::expectReads<H>({
      {"fromList [1,2,3]", 0, std::vector<int>{1, 2, 3}},
      {"  ( fromList [1, 2, 3] ) ", 0, std::vector<int>{1, 2, 3}},
      {"((fromList []))", 0, std::vector<int>{}},
      {"fromList [-1]", 10, std::vector<int>{-1}},
      {"fromList [1]", 11, std::nullopt},
      {"(fromList [1])", 11, std::vector<int>{1}},
      {"fromLists [1]", 0, std::nullopt},
      {"fromList", 0, std::nullopt},
      {"fromList 1", 0, std::nullopt},
      {"FromList [1]", 0, std::nullopt},

  });
  // Every shown value reads back, also inside a list and with character elements.
  const H d = hopseq::snoc(list({-4, 5}), 6);
  // The negative element checks that the minus sign survives the round trip inside the brackets.
  EXPECT_EQ(elems(base::read<H>(base::show(d))), (std::vector<int>{-4, 5, 6}));
  auto two = base::read<std::vector<H>>(base::show(std::vector<H>{list({1}), H()}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(elems(two[0]), (std::vector<int>{1}));
  EXPECT_TRUE(hopseq::null(two[1]));
  // Character elements are shown as a quoted string instead of a bracketed list, so the reader has
  // to accept that form too.
  auto chars = base::read<hopseq::Hopseq<char32_t>>("fromList \"ab\"");
  EXPECT_EQ(hopseq::toList(chars).toVector(), (std::vector<char32_t>{U'a', U'b'}));
}

}  // namespace
