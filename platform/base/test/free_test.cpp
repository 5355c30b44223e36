#include "base/free.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/exception.hpp"

namespace {

using Term = base::Free<base::OptionalF, int>;

TEST(Free, LeavesLayersAndMapping) {
  Term leaf = Term::pure(3);
  Term two = Term::wrap(std::optional<Term>(Term::wrap(std::optional<Term>(leaf))));
  EXPECT_FALSE(two.isPure());
  EXPECT_EQ(two.layer()->layer()->pureValue(), 3);
  auto shown = base::fmap([](int x) { return std::to_string(x); }, two);
  EXPECT_EQ(shown.layer()->layer()->pureValue(), "3");
  Term stop = Term::wrap(std::optional<Term>());
  EXPECT_FALSE(base::fmap([](int x) { return x; }, stop).layer().has_value());
  EXPECT_THROW(leaf.layer(), base::ErrorCall);
  EXPECT_THROW(stop.pureValue(), base::ErrorCall);
}

TEST(Free, LongTermsAreFreedInALoop) {
  Term t = Term::pure(0);
  for (int i = 0; i < 200000; ++i) t = Term::wrap(std::optional<Term>(t));
  const Term* at = &t;
  int depth = 0;
  while (!at->isPure()) {
    at = &*at->layer();
    ++depth;
  }
  EXPECT_EQ(depth, 200000);
}

}  // namespace
