/*
 * Checks that a Cofree over optional computes labels and tails on demand, keeps what it computed,
 * and can be released when very long. The tests build chains from lazy label and tail pairs, walk
 * them with unwrap, and read labels with extract, using a shared counter to see the work done.
 */
#include "base/cofree.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace {

using Chain = base::Cofree<base::OptionalF, int>;

// An endless chain whose every node counts how often its label was computed.
Chain naturals(int from, int* computed) {
  // The recursive call sits inside the tail's thunk, so building one node does not build the next.
  return Chain(base::Lazy<int>([from, computed] {
                 ++*computed;
                 return from;
               }),
               base::Lazy<std::optional<Chain>>(
                   [from, computed] { return std::optional<Chain>(naturals(from + 1, computed)); }));
}

TEST(Cofree, BuiltAsReadAndKept) {
  int computed = 0;
  Chain c = naturals(0, &computed);
  EXPECT_EQ(computed, 0);
  EXPECT_EQ(c.unwrap()->unwrap()->extract(), 2);
  EXPECT_EQ(c.unwrap()->unwrap()->extract(), 2);
  // Walking past labels 0 and 1 computes neither, and the second read of label 2 reuses the first.
  EXPECT_EQ(computed, 1);
  auto doubled = base::fmap([](int x) { return x * 2; }, c);
  EXPECT_EQ(doubled.unwrap()->extract(), 2);
  // A failing label fails only when read.
  Chain bad(base::Lazy<int>([]() -> int { throw std::runtime_error("label"); }),
            base::Lazy<std::optional<Chain>>([] { return std::optional<Chain>(); }));
  EXPECT_FALSE(bad.unwrap().has_value());
  EXPECT_THROW(bad.extract(), std::runtime_error);
}

TEST(Cofree, LongChainsAreFreedInALoop) {
  int computed = 0;
  {
    Chain c = naturals(0, &computed);
    const Chain* at = &c;
    for (int i = 0; i < 200000; ++i) at = &*at->unwrap();
    EXPECT_EQ(at->extract(), 200000);
  }
  SUCCEED();
}

}  // namespace
