#include "scheduler/global.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "rt/mvar.hpp"
#include "scheduler/run.hpp"
#include "support.hpp"

using namespace scheduler;

class Global : public SchedulerTest {};

namespace {
// The thread numbers that ran n jobs on gs.
std::set<std::uint64_t> workersOf(const GlobalScheduler& gs) {
  auto ids = std::make_shared<rt::MVar<std::set<std::uint64_t>>>(std::set<std::uint64_t>{});
  withGlobalScheduler_(gs, [&](Scheduler<base::Unit>& s) {
    for (int i = 0; i < 8; ++i)
      scheduleWork_(
          s, [ids] { rt::modifyMVar_(*ids, [](auto set) { return set.insert(rt::myThreadId().number()), set; }); });
  });
  return ids->read();
}
}  // namespace

TEST_F(Global, ReusesItsWorkersUntilAnEarlyEndOrFailure) {
  GlobalScheduler gs = newGlobalScheduler(ParN(2));
  std::atomic<int> ran{0};
  withGlobalScheduler_(gs, [&](Scheduler<base::Unit>& s) { replicateWork_(s, 50, [&] { ++ran; }); });
  EXPECT_EQ(ran.load(), 50);  // the call returned after its jobs ran
  std::set<std::uint64_t> first = workersOf(gs);
  EXPECT_EQ(workersOf(gs), first);
  withGlobalScheduler_(gs, [](Scheduler<base::Unit>& s) { terminate_(s); });
  std::set<std::uint64_t> second = workersOf(gs);
  EXPECT_TRUE(std::none_of(second.begin(), second.end(), [&](auto t) { return first.count(t); }));
  EXPECT_THROW(withGlobalScheduler_(gs, [](Scheduler<base::Unit>&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  std::set<std::uint64_t> third = workersOf(gs);
  EXPECT_TRUE(std::none_of(third.begin(), third.end(), [&](auto t) { return second.count(t); }));
}

// The process-wide pool lives for ever, so this test does not count threads.
TEST(GlobalProcess, NestedAndConcurrentCallsNeverWait) {
  const GlobalScheduler& gs = globalScheduler();
  EXPECT_TRUE(gs.globalSchedulerComp.isPar());
  std::atomic<int> ran{0};
  withGlobalScheduler_(gs, [&](Scheduler<base::Unit>& s) {
    scheduleWork_(s, [&] { ++ran; });
    withGlobalScheduler_(gs, [&](Scheduler<base::Unit>& inner) { scheduleWork_(inner, [&] { ++ran; }); });
  });
  EXPECT_EQ(ran.load(), 2);
  auto done = rt::newEmptyMVar<int>();
  for (int t = 0; t < 2; ++t)
    rt::forkIO([&, done] {
      withGlobalScheduler_(gs, [&](Scheduler<base::Unit>& s) { replicateWork_(s, 10, [&] { ++ran; }); });
      done.put(1);
    });
  done.take();
  done.take();
  EXPECT_EQ(ran.load(), 22);
}

TEST_F(Global, DroppingThePoolEndsItsWorkers) {
  int before = rt::detail::liveThreads();
  {
    GlobalScheduler gs = newGlobalScheduler(ParN(3));
    EXPECT_GE(rt::detail::liveThreads(), before + 3);
  }
  rt::detail::awaitLiveThreadsAtMost(before);
}
