/*
 * Checks that contramap adapts the input of a function, a predicate or a pair of both, running the
 * new function first and the wrapped consumer on its result.
 */
#include "base/contravariant.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

static_assert(base::IsContravariant<base::OpF<int>>);
static_assert(base::IsContravariant<base::PredicateF>);
static_assert(base::IsContravariant<base::functor::ProductF<base::PredicateF, base::OpF<int>>>);

TEST(Contravariant, FeedsInputsThroughTheFunction) {
  base::Op<int, std::string> len{[](std::string s) { return static_cast<int>(s.size()); }};
  auto onInts = base::contramap<int>([](int n) { return std::string(static_cast<std::size_t>(n), 'x'); }, len);
  // 4 becomes "xxxx", whose length is 4 again.
  EXPECT_EQ(onInts.getOp(4), 4);
  base::Predicate<int> even{[](int n) { return n % 2 == 0; }};
  auto p = base::contramap<std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, even);
  EXPECT_TRUE(p.getPredicate("ab"));
  // Whatever character is given, the predicate sees 3, which is odd.
  EXPECT_FALSE(base::Contravariant<base::PredicateF>::replaceInput<char>(3, even).getPredicate('q'));
  base::functor::Product<base::PredicateF, base::OpF<int>, int> both{even, {[](int n) { return n * 10; }}};
  auto b = base::contramap<int>([](int n) { return n + 1; }, both);
  EXPECT_TRUE(b.first.getPredicate(1));
  // The same mapping reaches both halves: 1 becomes 2, which is even and gives 20.
  EXPECT_EQ(b.second.getOp(1), 20);
  auto d = base::dimap<int>([](int n) { return n + 1; }, [](int n) { return n * 2; }, [](int n) { return n * n; });
  // Input step, squaring, then output step: 2 becomes 3, 9, 18.
  EXPECT_EQ(d(2), 18);
}

}  // namespace
