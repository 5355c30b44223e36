/*
 * Checks that lists turned into Hopseq and DNonEmpty through base::IsList read back unchanged, and
 * that an empty list gives an empty Hopseq but makes DNonEmpty throw.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/exception.hpp"
#include "base/is_list.hpp"
#include "support.hpp"

namespace {

using base::LazyList;
using hopseq::Hopseq;
using hopseq::dnonempty::DNonEmpty;
using hopseq_test::elems;

// Through the kernel's list table, as generic code builds and reads both types.
TEST(HopseqIsList, BuildsFromAnyCountAndGivesTheElementsBack) {
  static_assert(base::IsListInstance<Hopseq<int>>);
  static_assert(base::IsListInstance<DNonEmpty<int>>);
  const std::vector<int> xs{4, 5, 6};
  const LazyList<int> list = LazyList<int>::fromVector(xs);
  // The count is only a hint: with three elements in the list, 0 and -1 must not truncate the
  // result, and 1000 must not pad it or fail.
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{3}, std::int64_t{1000}}) {
    EXPECT_EQ(elems(base::fromListN<Hopseq<int>>(n, list)), xs) << n;
    EXPECT_EQ(elems(base::fromListN<DNonEmpty<int>>(n, list)), xs) << n;
  }
  EXPECT_EQ(base::IsList<Hopseq<int>>::toList(base::fromList<Hopseq<int>>(list)).toVector(), xs);
  EXPECT_EQ(base::IsList<DNonEmpty<int>>::toList(base::fromList<DNonEmpty<int>>(list)).toVector(), xs);
  EXPECT_TRUE(base::IsList<Hopseq<int>>::toList(base::fromList<Hopseq<int>>(LazyList<int>())).isNil());
}

TEST(HopseqIsList, AnEmptyNonEmptyListRaisesWhateverTheCount) {
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{5}}) {
    // Caught by hand rather than with EXPECT_THROW because the message is compared too;
    // ADD_FAILURE is non-fatal, so the second count still runs.
    try {
      (void)base::fromListN<DNonEmpty<int>>(n, LazyList<int>());
      ADD_FAILURE() << "no error for count " << n;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "Data.Hopseq.DNonEmpty.fromList: empty list");
    }
  }
  // The path without a count must raise the same error type.
  EXPECT_THROW((void)base::fromList<DNonEmpty<int>>(LazyList<int>()), base::ErrorCall);
}

}  // namespace
