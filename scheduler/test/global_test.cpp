#include "scheduler/global.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/mvar.hpp"
#include "rt/thread.hpp"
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
  auto pool = [&] {
    std::set<std::uint64_t> out;
    for (const auto& t : gs.globalSchedulerThreadIdsRef.read()) out.insert(t.number());
    return out;
  };
  auto within = [](const std::set<std::uint64_t>& a, const std::set<std::uint64_t>& b) {
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
  };
  auto disjoint = [](const std::set<std::uint64_t>& a, const std::set<std::uint64_t>& b) {
    return std::none_of(a.begin(), a.end(), [&](auto t) { return b.count(t) > 0; });
  };
  std::atomic<int> ran{0};
  withGlobalScheduler_(gs, [&](Scheduler<base::Unit>& s) { replicateWork_(s, 50, [&] { ++ran; }); });
  EXPECT_EQ(ran.load(), 50);  // the call returned after its jobs ran
  std::set<std::uint64_t> first = pool();
  EXPECT_EQ(first.size(), 2u);
  EXPECT_TRUE(within(workersOf(gs), first));
  EXPECT_EQ(pool(), first);
  withGlobalScheduler_(gs, [](Scheduler<base::Unit>& s) { terminate_(s); });
  std::set<std::uint64_t> second = pool();
  EXPECT_TRUE(disjoint(first, second));
  EXPECT_TRUE(within(workersOf(gs), second));
  EXPECT_THROW(withGlobalScheduler_(gs, [](Scheduler<base::Unit>&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_TRUE(disjoint(pool(), second));
  // A job that ends the run early retires the pool too, and the caller sees no failure.
  std::set<std::uint64_t> third = pool();
  withGlobalScheduler_(gs, [](Scheduler<base::Unit>& s) { scheduleWork_(s, [&s] { terminate_(s); }); });
  EXPECT_TRUE(disjoint(pool(), third));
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

// Many threads at once on the one process-wide scheduler, some of whose runs have a job that
// fails: each run gets its own jobs' outcome, and every run ends.
TEST(GlobalProcess, SixtyFourThreadsShareOneScheduler) {
  Watchdog bound(60);  // a lost job or spark would wait for ever
  const GlobalScheduler& gs = globalScheduler();
  constexpr int kThreads = 64, kJobs = 40;
  struct Outcome {
    int ran = 0;
    std::string error;
  };
  std::vector<Outcome> outcomes(kThreads);
  auto done = rt::newEmptyMVar<int>();
  for (int t = 0; t < kThreads; ++t)
    rt::forkIO([&, t, done] {
      // A failing job in every third thread, at a position that differs from thread to thread.
      const int bad = t % 3 == 0 ? (t * 7) % kJobs : -1;
      auto ran = std::make_shared<std::atomic<int>>(0);
      outcomes[static_cast<std::size_t>(t)].error = raised([&] {
        withGlobalScheduler_(gs, [&](Scheduler<base::Unit>& s) {
          for (int j = 0; j < kJobs; ++j)
            scheduleWork_(s, [ran, j, bad, t] {
              if (j == bad) throw std::runtime_error("thread " + std::to_string(t));
              ran->fetch_add(1);
            });
        });
      });
      outcomes[static_cast<std::size_t>(t)].ran = ran->load();
      done.put(t);
    });
  for (int t = 0; t < kThreads; ++t) (void)done.take();
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    const Outcome& o = outcomes[static_cast<std::size_t>(t)];
    if (t % 3 == 0) {
      EXPECT_EQ(o.error, "thread " + std::to_string(t));
    } else {
      EXPECT_EQ(o.error, "");
      EXPECT_EQ(o.ran, kJobs);
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAK_CHECKED 1
#endif
#endif
#ifdef LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

// The process-wide pool outlives main, its workers asleep on an empty queue: the leak checker
// must find what they hold, as it does at exit.
TEST(GlobalProcess, AnIdlePoolHoldsNothingTheLeakCheckerCannotFind) {
#ifndef LEAK_CHECKED
  GTEST_SKIP() << "built without the leak checker";
#else
  const GlobalScheduler& gs = globalScheduler();
  std::atomic<int> ran{0};
  withGlobalScheduler_(gs, [&](Scheduler<base::Unit>& s) { replicateWork_(s, 100, [&] { ++ran; }); });
  EXPECT_EQ(ran.load(), 100);
  rt::threadDelay(200000);  // lets every worker find the queue empty and go to sleep
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
