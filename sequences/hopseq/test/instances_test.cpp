/*
 * Checks difference lists through the general interfaces for combining, mapping and sequencing,
 * and checks that strict folds agree with the lazy read-out. Most tests build a value, turn it
 * into a plain vector and compare. The fold test takes that vector as its reference and computes
 * length, sum, membership and emptiness from it. Endless inputs and a call counter show how much
 * of a value is really read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/exception.hpp"
#include "base/traversable.hpp"
#include "hopseq/internal.hpp"
#include "support.hpp"

namespace {

using base::LazyList;
using H = hopseq::Hopseq<int>;

using hopseq_test::elems;
using hopseq_test::list;

TEST(HopseqInstances, CombinationRepeatsAndMaps) {
  static_assert(base::IsMonoid<H>);
  EXPECT_EQ(elems(base::sappend(list({1}), list({2, 3}))), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(elems(base::mempty<H>()), std::vector<int>{});
  EXPECT_EQ(elems(base::mconcat(std::vector<H>{list({1}), H(), list({2})})), (std::vector<int>{1, 2}));
  EXPECT_EQ(elems(base::sconcat(std::vector<H>{list({1}), list({2})})), (std::vector<int>{1, 2}));
  struct Case {
    int n;
    std::vector<int> want;
  };
  // In the row for 6 only the size of the expected vector counts: two elements six times over make
  // twelve. The loop below compares lengths for it and contents for the others.
  const Case cases[] = {{0, {}}, {1, {1, 2}}, {2, {1, 2, 1, 2}}, {3, {1, 2, 1, 2, 1, 2}}, {6, std::vector<int>(12)}};
  for (const auto& c : cases) {
    auto got = elems(base::stimes(c.n, list({1, 2})));
    if (c.n == 6) {
      EXPECT_EQ(got.size(), 12u);
    } else {
      EXPECT_EQ(got, c.want) << c.n;
    }
  }
  try {
    // Zero repeats give an empty value, as the first row shows, so only a negative count is an
    // error here.
    base::stimes(-1, list({1}));
    ADD_FAILURE() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Hopseq.stimes: negative multiplier");
    // ASSERT stops the test on a null location before the next line dereferences it.
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(*e.location(), "Data.Hopseq.Internal");
  }
  EXPECT_EQ(elems(base::fmap([](int x) { return x * 10; }, list({1, 2}))), (std::vector<int>{10, 20}));
  EXPECT_EQ(elems(base::replaceWith(7, list({1, 2, 3}))), (std::vector<int>{7, 7, 7}));
}

}  // namespace

namespace {

TEST(HopseqInstances, StrictFoldsMatchTheLazyRoad) {
  // A wrapped function receives whatever follows it as a lazy tail, and this one puts 100 in
  // front. In the last case below, the strict fold has to hand over the remaining 7 as a list,
  // giving 1, 100, 7.
  auto wrapped = hopseq::UnsafeHopseq<int>([](H::Tail t) { return LazyList<int>::cons(100, t); });
  struct Case {
    const char* name;
    H d;
  };
  const Case cases[] = {
      {"empty", H()},
      {"nested", hopseq::append(hopseq::snoc(list({1, 2}), 3), hopseq::cons(4, hopseq::replicate(3, 5)))},
      {"concat", hopseq::concat(LazyList<H>::of({list({1}), H(), hopseq::replicate(2, 9)}))},
      {"mapped", hopseq::map([](int x) { return x + 1; }, list({1, 2, 3}))},
      {"wrapped inside",
       hopseq::append(list({1}), hopseq::append(wrapped, hopseq::concat(LazyList<H>::of({list({7})}))))},
  };
  for (const auto& c : cases) {
    // The lazy read-out serves as the reference for every strict result below.
    auto want = elems(c.d);
    // Appending each element to a vector exposes order, losses and repeats, which a sum alone
    // could hide.
    std::vector<int> got = hopseq::foldlPrime(
        [](std::vector<int> acc, int x) {
          acc.push_back(x);
          return acc;
        },
        std::vector<int>(), c.d);
    EXPECT_EQ(got, want) << c.name;
    // The vector's size is unsigned, so it is converted before being compared with the signed
    // length.
    EXPECT_EQ(hopseq::length(c.d), std::int64_t(want.size())) << c.name;
    EXPECT_EQ(hopseq::null(c.d), want.empty()) << c.name;
    long long s = 0;
    for (int x : want) s += x;
    EXPECT_EQ(hopseq::sum(c.d), s) << c.name;
    // Only the concat case contains a 9, so the table covers both a hit and misses that walk the
    // whole value.
    EXPECT_EQ(hopseq::elem(9, c.d), std::find(want.begin(), want.end(), 9) != want.end()) << c.name;
  }
  // elem stops at the first match: an endless list is fine when the value is there.
  EXPECT_TRUE(hopseq::elem(3, hopseq::concat(LazyList<H>::repeat(list({1, 2, 3})))));
}

}  // namespace

namespace {

TEST(HopseqInstances, SequencingGoesThroughTheElementsInOrder) {
  static_assert(base::IsMonad<hopseq::HopseqF>);
  auto tens = [](int e) { return list({e, 10 * e}); };
  EXPECT_EQ(elems(base::bind(list({1, 2}), tens)), (std::vector<int>{1, 10, 2, 20}));
  // The left argument is the outer loop: 1 meets 3 and 4 before 2 does, giving 103, 104, 203, 204.
  EXPECT_EQ(elems(base::liftA2([](int a, int b) { return a * 100 + b; }, list({1, 2}), list({3, 4}))),
            (std::vector<int>{103, 104, 203, 204}));
  EXPECT_EQ(elems(base::pure<hopseq::HopseqF>(5)), (std::vector<int>{5}));
  // Nothing runs when bound; an endless source is read as far as asked.
  int calls = 0;
  // The source never ends, so bind must return without walking it.
  auto lazy = hopseq::bind(hopseq::concat(LazyList<H>::repeat(list({1}))), [&calls](int e) {
    ++calls;
    return list({e, e});
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(hopseq::toList(lazy).take(3).toVector(), (std::vector<int>{1, 1, 1}));
  // Each call supplies two elements, so the third one asked for needs a second call and no more.
  EXPECT_EQ(calls, 2);
  // The traversal runs the element actions over a list in order.
  auto pairs = base::traverse([](int x) { return list({x, -x}); }, std::vector<int>{1, 2});
  EXPECT_EQ(hopseq::length(pairs), 4);
}

}  // namespace
