/*
 * Checks a tree type in which a node holds a label and a list of child trees. Small trees pin down
 * the visiting order, folds, unfolding, comparison and printed form. A chain a million nodes deep
 * then goes through the same operations, which would exhaust an ordinary call stack if they or the
 * destructor recursed once per level.
 */
#include "base/tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using base::Tree;
using T = Tree<int>;

namespace {

T sample() { return T(1, {T(2, {T(4)}), T(3)}); }

// A chain of n nodes, built without recursion: 0 -> 1 -> ... -> n-1.
T chain(int n) {
  // Starts from the deepest node and wraps it in one parent after another. Moving the subtree
  // keeps each step cheap, where a copy would repeat the whole chain. n must be at least 1, since
  // 0 would still give one node, labelled -1.
  T t(n - 1);
  for (int i = n - 2; i >= 0; --i) {
    T p(i);
    p.subForest.push_back(std::move(t));
    t = std::move(p);
  }
  return t;
}

TEST(Tree, FlattenAndLevels) {
  T t = sample();
  // Labels come out parent first, then each child's subtree in turn, so 4 precedes 3; levels goes
  // row by row instead.
  EXPECT_EQ(base::flatten(t), (std::vector<int>{1, 2, 4, 3}));
  EXPECT_EQ(base::levels(t), (std::vector<std::vector<int>>{{1}, {2, 3}, {4}}));
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(base::flatten(T(7)), std::vector<int>{7});
}

TEST(Tree, MapFoldUnfold) {
  T t = sample();
  auto s = t.map([](int x) { return std::to_string(x * 10); });
  EXPECT_EQ(base::flatten(s), (std::vector<std::string>{"10", "20", "40", "30"}));
  // Each call gets the label and its children's results, with an empty list at a leaf: 4 gives 4,
  // 2 gives 6, 3 gives 3, and the root 1 + 6 + 3 = 10.
  int sum = base::foldTree<int>(
      [](int x, std::vector<int> rs) {
        for (int r : rs) x += r;
        return x;
      },
      t);
  EXPECT_EQ(sum, 10);
  int depth = base::foldTree<int>(
      [](int, std::vector<int> rs) {
        int d = 0;
        for (int r : rs) d = std::max(d, r);
        return d + 1;
      },
      t);
  EXPECT_EQ(depth, 3);
  // Binary tree of the numbers below 8: n has children 2n+1 and 2n+2.
  auto u = base::unfoldTree(
      [](int n) {
        std::vector<int> kids;
        // This bound ends the unfolding: 3 would have the children 7 and 8 and so gets none,
        // leaving the labels 0 to 6.
        for (int k : {2 * n + 1, 2 * n + 2})
          if (k < 7) kids.push_back(k);
        return std::make_pair(n, kids);
      },
      0);
  EXPECT_EQ(base::levels(u), (std::vector<std::vector<int>>{{0}, {1, 2}, {3, 4, 5, 6}}));
}

TEST(Tree, EqualityOrderCopy) {
  T a = sample();
  T b = a;
  EXPECT_EQ(a, b);
  // Changes the copy only; a keeps its 3, so the trees differ first at the second child, where 3 <
  // 9.
  b.subForest[1].rootLabel = 9;
  EXPECT_NE(a, b);
  EXPECT_LT(a, b);
  EXPECT_LT(T(1), T(1, {T(0)}));                  // a shorter forest is less
  EXPECT_LT(T(1, {T(5)}), T(2));                  // the label decides first
  EXPECT_LT(T(1, {T(0, {T(9)})}), T(1, {T(1)}));  // then the forests, depth first
  a = b;
  EXPECT_EQ(a, b);
}

TEST(Tree, MillionDeepIsCopiedComparedAndDestroyed) {
  constexpr int kDeep = 1'000'000;
  T t = chain(kDeep);
  EXPECT_EQ(t.size(), static_cast<std::size_t>(kDeep));
  T c = t;
  EXPECT_EQ(c, t);
  EXPECT_EQ(c <=> t, std::strong_ordering::equal);
  auto fl = base::flatten(c);
  EXPECT_EQ(fl.size(), static_cast<std::size_t>(kDeep));
  EXPECT_EQ(fl.back(), kDeep - 1);
  EXPECT_EQ(base::levels(t).size(), static_cast<std::size_t>(kDeep));
  // The leaf gives 1 and each parent adds one to its only child's result, so the fold returns the
  // depth.
  EXPECT_EQ(base::foldTree<int>([](int, std::vector<int> rs) { return rs.empty() ? 1 : rs[0] + 1; }, t), kDeep);
  auto m = t.map([](int x) { return x + 1; });
  EXPECT_EQ(m.rootLabel, 1);
  c = T(0);  // the deep copy goes here
}

TEST(Tree, Show) {
  EXPECT_EQ(base::show(T(1)), "Node {rootLabel = 1, subForest = []}");
  EXPECT_EQ(base::show(T(1, {T(-2), T(3)})),
            "Node {rootLabel = 1, subForest = [Node {rootLabel = -2, subForest = []},"
            "Node {rootLabel = 3, subForest = []}]}");
  // At precedence 11, that of a function argument, the record form is put in parentheses.
  EXPECT_EQ(base::showPrec(11, T(1)), "(Node {rootLabel = 1, subForest = []})");
  // No node in a chain has siblings, so no commas are added: each node gives the fixed text and
  // its digits, 10 + 180 + 2700 + 36000 + 450000 = 488890.
  EXPECT_EQ(base::show(chain(100'000)).size(),
            100'000 * std::string("Node {rootLabel = , subForest = []}").size() + 488'890 /* the digits of 0..99999 */);
}

}  // namespace
