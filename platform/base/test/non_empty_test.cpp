/*
 * Exercises a list that cannot be empty: a head stored apart from a possibly empty tail, read back
 * as one sequence. Conversion from a plain vector can fail, so it yields an optional that has to
 * be tested before use.
 */
#include "base/non_empty.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::NonEmpty;

namespace {

TEST(NonEmpty, BuildAndRead) {
  NonEmpty<int> xs(1, {2, 3});
  EXPECT_EQ(xs.head(), 1);
  EXPECT_EQ(xs.tail(), (std::vector<int>{2, 3}));
  EXPECT_EQ(xs.size(), 3u);
  EXPECT_EQ(xs.last(), 3);
  EXPECT_EQ(xs.toList(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(xs[2], 3);
  std::vector<int> seen(xs.begin(), xs.end());
  EXPECT_EQ(seen, xs.toList());
  EXPECT_EQ(NonEmpty<int>::singleton(5).size(), 1u);
}

TEST(NonEmpty, FromList) {
  EXPECT_FALSE(base::nonEmpty(std::vector<int>{}));
  EXPECT_FALSE(NonEmpty<int>::fromList({}));
  auto ys = base::nonEmpty(std::vector<std::string>{"a", "b"});
  ASSERT_TRUE(ys);
  EXPECT_EQ(ys->head(), "a");
  EXPECT_EQ(ys->tail(), std::vector<std::string>{"b"});
}

TEST(NonEmpty, OperationsAndOrder) {
  NonEmpty<int> xs(1, {2});
  EXPECT_EQ(xs.cons(0).toList(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(xs.map([](int x) { return x * 2.5; }).toList(), (std::vector<double>{2.5, 5.0}));
  EXPECT_EQ(xs.append(NonEmpty<int>(3)).toList(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(xs, NonEmpty<int>(1, {2}));
  // Comparison is lexicographic over the whole sequence: a proper prefix is smaller, then the
  // first difference decides, so [1,5] is below [2] despite being longer.
  EXPECT_LT(NonEmpty<int>(1), NonEmpty<int>(1, {0}));
  EXPECT_LT(NonEmpty<int>(1, {5}), NonEmpty<int>(2));
  EXPECT_LT(NonEmpty<int>(1, {2, 3}), NonEmpty<int>(1, {3}));
}

TEST(NonEmpty, Show) {
  EXPECT_EQ(base::show(NonEmpty<int>(1, {2, 3})), "1 :| [2,3]");
  EXPECT_EQ(base::show(NonEmpty<int>(-1)), "-1 :| []");  // negatives need parentheses only above 6
  // The operator has precedence 5, so a context of 6 or more adds parentheses, as the argument of
  // Just does below.
  EXPECT_EQ(base::showPrec(6, NonEmpty<int>(1)), "(1 :| [])");
  EXPECT_EQ(base::show(std::optional<NonEmpty<int>>(NonEmpty<int>(1))), "Just (1 :| [])");
}

}  // namespace
