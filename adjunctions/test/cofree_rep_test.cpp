/*
 * Tabulating a function of a boolean path gives an endless binary tree whose node at each path
 * holds the function's value there. The tests read such trees back by index, count how often the
 * function runs, follow very long paths, and relabel a tree through the comonad's extend.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adjunctions/functor/rep.hpp"

namespace {

namespace rep = adjunctions::functor::rep;
using Tree = base::CofreeF<base::ComplexF>;
using Path = base::Seq<bool>;

static_assert(rep::IsRepresentable<Tree>);
static_assert(std::is_same_v<rep::Rep<Tree>, Path>);

std::string spell(const Path& p) {
  std::string s;
  for (bool b : p) s += b ? '1' : '0';
  return s;
}

// The first step of a path chooses among the root's subtrees, and h runs once for each path read.
TEST(CofreeRep, PathsReadLabelsOnce) {
  std::map<std::string, int> calls;
  auto t = rep::tabulate<Tree>([&](const Path& p) {
    ++calls[spell(p)];
    return "<" + spell(p) + ">";
  });
  EXPECT_TRUE(calls.empty());
  std::vector<Path> paths{{}, {true}, {false}, {true, false, true}, {true}, {true, false, true}, {}};
  for (const Path& p : paths) EXPECT_EQ(rep::index(t, p), "<" + spell(p) + ">");
  // The seven reads cover four distinct paths, so a count of 1 for each shows that repeated reads
  // reuse the label. "10" is only passed through on the way to "101", so it has no entry.
  EXPECT_EQ(calls, (std::map<std::string, int>{{"", 1}, {"0", 1}, {"1", 1}, {"101", 1}}));
  EXPECT_EQ(t.extract(), "<>");
  EXPECT_EQ(t.unwrap().imagPart.extract(), "<1>");
}

// A path 10^5 steps long is walked and freed without recursion.
TEST(CofreeRep, DeepPathsDoNotRecurse) {
  std::vector<bool> steps(100000);
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = i % 3 == 0;
  Path deep(steps);
  auto t = rep::tabulate<Tree>([](const Path& p) { return p.size(); });
  EXPECT_EQ(rep::index(t, deep), steps.size());
  EXPECT_EQ(rep::index(t, deep.take(7)), 7u);
  auto m = base::fmap([](std::size_t n) { return n * 2; }, t);
  EXPECT_EQ(rep::index(m, deep), 2 * steps.size());
}

}  // namespace

namespace {

TEST(CofreeComonad, ExtendLabelsEverySubtree) {
  static_assert(comonad::IsComonad<Tree>);
  auto t = rep::tabulate<Tree>([](const Path& p) { return static_cast<int>(p.size()); });
  auto e = comonad::extend(
      [](const base::Cofree<base::ComplexF, int>& w) { return w.extract() * 10 + w.unwrap().imagPart.extract(); }, t);
  EXPECT_EQ(comonad::extract(e), 1);
  // The node at {true, false} has label 2 and its children have 3, so the new label is 2 * 10 + 3
  // = 23.
  EXPECT_EQ(rep::index(e, Path{true, false}), 23);
}

}  // namespace
