/*
 * Checks the algebra of computation strategies through tables and single cases: how two join, how
 * folds and repeats build on that join, how they print and how many workers they ask for.
 */
#include "scheduler/computation.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

using namespace scheduler;

TEST(Comp, JoinFollowsTheTable) {
  struct Case {
    Comp x, y, want;
  };
  // Order matters only where both sides are Par or ParPrime, and there the left one wins. ParOn
  // lists concatenate and beat ParN, while Par and ParPrime beat ParOn. Two ParN take the larger
  // count, except that 0 acts as ParPrime, so ParN(5) with ParN(0) gives ParPrime rather than
  // ParN(5).
  const Case cases[] = {
      {Seq(), ParN(3), ParN(3)},
      {ParN(3), Seq(), ParN(3)},
      {Par(), ParPrime(), Par()},
      {ParPrime(), Par(), ParPrime()},
      {ParOn({1}), ParOn({2}), ParOn({1, 2})},
      {ParOn({1}), Par(), Par()},
      {ParOn({1}), ParPrime(), ParPrime()},
      {ParOn({1}), ParN(3), ParOn({1})},
      {ParN(3), ParOn({1}), ParOn({1})},
      {ParN(2), ParN(5), ParN(5)},
      {ParN(5), ParN(2), ParN(5)},
      {ParN(5), ParN(0), ParPrime()},
      {ParN(5), Par(), Par()},
      {Par(), ParN(7), Par()},
  };
  for (const auto& c : cases) EXPECT_EQ(joinComp(c.x, c.y), c.want) << base::show(c.x) << " <> " << base::show(c.y);
}

TEST(Comp, FoldsAndStimes) {
  EXPECT_EQ(mempty(), Seq());
  EXPECT_EQ(mconcat({}), Seq());
  // ParN(2) gives way to ParOn({4}), whose list then gains 5.
  EXPECT_EQ(mconcat({ParN(2), ParOn({4}), ParOn({5})}), ParOn({4, 5}));
  EXPECT_EQ(sconcat({ParN(2)}), ParN(2));
  // Repeating keeps duplicates and order, so three copies of {1, 2} give six entries.
  EXPECT_EQ(stimes(3, ParOn({1, 2})), ParOn({1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(stimes(6, ParOn({7})), ParOn({7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(stimes(5, ParN(4)), ParN(4));
  EXPECT_EQ(stimes(1, Par()), Par());
  EXPECT_EQ(raised([] { stimes(0, Seq()); }), "stimes: positive multiplier expected");
  EXPECT_EQ(raised([] { stimes(-2, ParN(1)); }), "stimes: positive multiplier expected");
}

TEST(Comp, TextForm) {
  struct Case {
    int d;
    Comp c;
    const char* want;
  };
  // The number is the surrounding precedence: forms with an argument gain parentheses at 1 and 5
  // but not at 0, while bare names have none even at 11.
  const Case cases[] = {
      {0, Seq(), "Seq"},
      {11, Seq(), "Seq"},
      {0, Par(), "Par"},
      {11, Par(), "Par"},
      {0, ParPrime(), "ParN 0"},
      {1, ParN(2), "(ParN 2)"},
      {0, ParOn({1}), "ParOn [1]"},
      {0, ParOn({0, 3}), "ParOn [0,3]"},
      {5, ParOn({-1}), "(ParOn [-1])"},
      {0, ParN(65535), "ParN 65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::showPrec(c.d, c.c), c.want);
  EXPECT_EQ(base::show(std::vector<Comp>{ParN(1), Par()}), "[ParN 1,Par]");
}

TEST(Comp, WorkerCounts) {
  EXPECT_EQ(getCompWorkers(Seq()), 1);
  // Repeated entries count separately, so {0, 0, 1} asks for three workers.
  EXPECT_EQ(getCompWorkers(ParOn({0, 0, 1})), 3);
  EXPECT_EQ(getCompWorkers(ParN(5)), 5);
  // The capability count is shared by the whole process, so it is put back afterwards; EXPECT_EQ
  // does not leave the test on a mismatch, so the restore is still reached.
  std::int64_t saved = numCapsRef().read();
  numCapsRef().write(7);
  EXPECT_EQ(getCompWorkers(Par()), 7);
  EXPECT_EQ(getCompWorkers(ParPrime()), 7);
  numCapsRef().write(saved);
}
