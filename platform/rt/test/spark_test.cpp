#include "rt/spark.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"

namespace {

using Sparks = RtTest;

TEST_F(Sparks, AWorkerComputesASparkedValue) {
  if (rt::getNumCapabilities() < 2) GTEST_SKIP() << "one capability: no spark workers";
  auto computed = rt::newEmptyMVar<int>();
  base::Lazy<int> x([computed] {
    rt::putMVar(computed, 1);
    return 42;
  });
  auto before = rt::sparkCounters();
  rt::spark(x);
  EXPECT_EQ(rt::takeMVar(computed), 1);  // computed without anybody demanding it
  EXPECT_EQ(x.force(), 42);
  auto after = rt::sparkCounters();
  EXPECT_EQ(after.created, before.created + 1);
  // an evaluated value is not sparked at all
  rt::spark(base::Lazy<int>::ready(1));
  EXPECT_EQ(rt::sparkCounters().created, after.created);
}

TEST_F(Sparks, AFullPoolDrops) {
  // Occupy every worker with a spark that waits, then overfill the pool.
  int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability: the pool never drains";
  auto gate = rt::newEmptyMVar<int>();
  auto busy = rt::newEmptyMVar<int>();
  std::vector<base::Lazy<int>> blockers;
  for (int i = 0; i < workers; ++i) {
    blockers.emplace_back([gate, busy] {
      rt::putMVar(busy, 1);
      return rt::readMVar(gate);
    });
    rt::spark(blockers.back());
  }
  for (int i = 0; i < workers; ++i) rt::takeMVar(busy);
  auto before = rt::sparkCounters();
  std::size_t extra = 10;
  std::vector<base::Lazy<int>> fill;
  for (std::size_t i = 0; i < rt::sparkPoolCapacity() + extra; ++i) {
    fill.emplace_back([] { return 0; });
    rt::spark(fill.back());
  }
  auto after = rt::sparkCounters();
  EXPECT_EQ(after.dropped - before.dropped, extra);
  rt::putMVar(gate, 0);
}

}  // namespace
