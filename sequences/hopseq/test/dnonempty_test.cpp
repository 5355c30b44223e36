/*
 * Checks building, reading out, errors, text form and ordering of difference lists that hold at
 * least one element. The build cases go through one table: each value is read back into a plain
 * vector and compared with the expected elements. Further checks use endless or raising rests to
 * show that only the demanded part is read.
 */
#include "hopseq/dnonempty.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.hpp"
#include "support.hpp"

namespace {

using base::LazyList;
namespace dn = hopseq::dnonempty;
using D = dn::DNonEmpty<int>;

using hopseq_test::dlist;
using hopseq_test::elems;

TEST(DNonEmpty, BuildingAndReadingOut) {
  struct Case {
    const char* name;
    D d;
    std::vector<int> want;
  };
  // The repeat counts 1, 3 and 6 cover a plain copy, an odd count and an even one.
  const Case cases[] = {
      {"fromList", dlist({5}), {5}},
      {"append", dn::append(dlist({1, 2}), dlist({3})), {1, 2, 3}},
      {"cons of snoc", dn::cons(0, dn::snoc(dn::singleton(1), 2)), {0, 1, 2}},
      {"map", dn::map([](int x) { return x * 10; }, dlist({1, 2})), {10, 20}},
      {"stimes 1", dn::stimes(1, dlist({1, 2})), {1, 2}},
      {"stimes 3", dn::stimes(3, dlist({1, 2})), {1, 2, 1, 2, 1, 2}},
      {"stimes 6", dn::stimes(6, dn::singleton(7)), std::vector<int>(6, 7)},
      {"unfoldr",
       dn::unfoldr(
           [](int n) {
             // The step returns an element together with an optional next seed, so an element is
             // produced even when the unfolding stops: seed 3 yields 3 and then ends, giving four
             // elements.
             return std::pair{n, n < 3 ? std::optional(n + 1) : std::nullopt};
           },
           0),
       {0, 1, 2, 3}},
      {"nonempty round trip", dn::fromNonEmpty(dn::toNonEmpty(dlist({4, 5, 6}))), {4, 5, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(elems(c.d), c.want) << c.name;
  EXPECT_EQ(dn::head(dlist({5})), 5);
  EXPECT_TRUE(hopseq::toList(dn::tail(dlist({5}))).isNil());
  // This unfolding never ends, so it passes only if building it and taking four elements leave the
  // remainder unevaluated.
  auto nats = dn::unfoldr([](int n) { return std::pair{n, std::optional(n + 1)}; }, 0);
  EXPECT_EQ(dn::toList(nats).take(4).toVector(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(DNonEmpty, ErrorsShowAndOrder) {
  try {
    dn::fromList(LazyList<int>());
    ADD_FAILURE() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Hopseq.DNonEmpty.fromList: empty list");
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(*e.location(), "Data.Hopseq.DNonEmpty.Internal");
  }
  // Zero is refused as well as negative counts, since zero copies would have no first element.
  for (int n : {0, -1}) {
    try {
      dn::stimes(n, dlist({1}));
      ADD_FAILURE() << "no error";
    } catch (const base::ErrorCall& e) {
      // Unlike the empty-list error above, this one carries no location.
      EXPECT_STREQ(e.what(), "stimes: positive multiplier expected");
      EXPECT_EQ(e.location(), nullptr);
    }
  }
  EXPECT_EQ(base::show(dlist({1, 2, 3})), "fromNonEmpty (1 :| [2,3])");
  EXPECT_EQ(base::showPrec(11, dlist({1, 2, 3})), "(fromNonEmpty (1 :| [2,3]))");
  // A list that is a proper prefix of another orders before it.
  EXPECT_TRUE(dlist({1, 2}) < dlist({1, 2, 0}));
  EXPECT_TRUE(dlist({1, 2}) == dn::snoc(dn::singleton(1), 2));
  // Differing first elements decide without reading the rests.
  D raising{2, hopseq::UnsafeHopseq<int>([](hopseq::Hopseq<int>::Tail) -> LazyList<int> { base::error("rest"); })};
  // 1 < 2 settles the comparison, so the 9 is irrelevant and the raising rest stays untouched.
  EXPECT_TRUE(dlist({1, 9}) < raising);
}

}  // namespace
