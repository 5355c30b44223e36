#include <gtest/gtest.h>

#include <vector>

#include "base/exception.hpp"
#include "hopseq/internal.hpp"

namespace {

using base::LazyList;
using H = hopseq::Hopseq<int>;

std::vector<int> elems(const H& d) { return hopseq::toList(d).toVector(); }
H list(std::initializer_list<int> xs) { return hopseq::fromList(LazyList<int>::of(xs)); }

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
    base::stimes(-1, list({1}));
    ADD_FAILURE() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Hopseq.stimes: negative multiplier");
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(*e.location(), "Data.Hopseq.Internal");
  }
  EXPECT_EQ(elems(base::fmap([](int x) { return x * 10; }, list({1, 2}))), (std::vector<int>{10, 20}));
  EXPECT_EQ(elems(base::replaceWith(7, list({1, 2, 3}))), (std::vector<int>{7, 7, 7}));
}

}  // namespace
