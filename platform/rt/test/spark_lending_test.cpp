// Sparks run by a thread while it waits for a value another thread computes: what such a spark
// does where it would block, or where it catches what its demands raise.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "fixture.hpp"
#include "rt/exception.hpp"
#include "rt/mvar.hpp"
#include "rt/spark.hpp"
#include "rt/stm.hpp"
#include "rt/thread.hpp"

namespace {

using SparkLending = RtTest;

// Every worker busy with a spark that waits for `gate`.
struct LendWorkersHeld {
  explicit LendWorkersHeld(int workers) {
    auto busy = rt::newEmptyMVar<int>();
    for (int i = 0; i < workers; ++i) {
      blockers.emplace_back([gate = gate, busy] {
        rt::putMVar(busy, 1);
        return rt::readMVar(gate);
      });
      rt::spark(blockers.back());
    }
    for (int i = 0; i < workers; ++i) rt::takeMVar(busy);
  }
  rt::MVar<int> gate = rt::newEmptyMVar<int>();
  std::vector<base::Lazy<int>> blockers;
};

// A value computed by a plain thread, which finishes once `go` is filled.
struct SlowValue {
  SlowValue()
      : x([go = go, entered = entered] {
          entered->store(true);
          return rt::takeMVar(go);
        }),
        computer([x = x] { (void)x.force(); }) {
    while (!entered->load()) std::this_thread::yield();
  }
  ~SlowValue() { computer.join(); }
  rt::MVar<int> go = rt::newEmptyMVar<int>();
  std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);
  base::Lazy<int> x;
  std::thread computer;
};

// A spark that catches whatever its demand raises (rt::tryAll) gives up all the same: it does not
// keep the give-up as a failure of x, which never fails.
TEST_F(SparkLending, ASparkThatCatchesEverythingStillGivesUp) {
  Watchdog bound(30);
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability";
  LendWorkersHeld held(workers);
  SlowValue slow;
  auto probed = std::make_shared<std::atomic<bool>>(false);
  base::Lazy<int> probe([x = slow.x, probed] {
    probed->store(true);
    auto r = rt::tryAll([&] { return x.force(); });
    return r.isRight() ? r.right() : -1;
  });
  rt::spark(probe);
  // x finishes on its own: once the probe has run, or after two seconds without it.
  std::thread finisher([go = slow.go, probed] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!probed->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    rt::putMVar(go, 7);
  });
  EXPECT_EQ(slow.x.force(), 7);
  rt::putMVar(held.gate, 0);
  finisher.join();
  EXPECT_EQ(probe.force(), 7);  // -1: the give-up was caught and kept
}

// A spark that would block on what this thread provides only after its wait (an MVar it fills,
// a TVar it sets, which the spark's transaction retries on) gives up instead of holding the thread
// for ever.
TEST_F(SparkLending, ASparkThatWouldBlockGivesUp) {
  struct Case {
    const char* name;
    std::function<int()> block;  // returns 3 once released
    std::function<void()> release;
  };
  auto later = rt::newEmptyMVar<int>();
  auto flag = rt::newTVarIO(0);
  const Case cases[] = {
      {"takeMVar", [later] { return rt::readMVar(later); }, [later] { rt::putMVar(later, 3); }},
      {"retry",
       [flag] {
         return rt::atomically([&] {
           if (rt::readTVar(flag) == 0) rt::retry();
           return rt::readTVar(flag);
         });
       },
       [flag] { rt::atomically([&] { rt::writeTVar(flag, 3); }); }},
  };
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog bound(30);
    LendWorkersHeld held(workers);
    SlowValue slow;
    auto inSpark = std::make_shared<std::atomic<bool>>(false);
    base::Lazy<int> blocks([block = c.block, inSpark] {
      inSpark->store(true);
      return block();
    });
    rt::spark(blocks);
    // x finishes on its own: once the spark has started, or after two seconds without it.
    std::thread finisher([go = slow.go, inSpark] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!inSpark->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      rt::putMVar(go, 7);
    });
    EXPECT_EQ(slow.x.force(), 7);
    c.release();
    rt::putMVar(held.gate, 0);
    EXPECT_EQ(blocks.force(), 3);
    finisher.join();
  }
}

// A thread that demands, inside a transaction, a value another thread computes runs no spark: it
// would run with that transaction current, and one with a transaction of its own would fail as
// nested, its value keeping that failure.
TEST_F(SparkLending, AThreadWaitingInATransactionRunsNoSpark) {
  Watchdog bound(30);
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability";
  LendWorkersHeld held(workers);
  SlowValue slow;
  auto tv = rt::newTVarIO(5);
  auto ran = std::make_shared<std::atomic<bool>>(false);
  base::Lazy<int> reads([tv, ran] {
    ran->store(true);
    return rt::atomically([&] { return rt::readTVar(tv); });
  });
  rt::spark(reads);
  // x finishes once the spark has run, or after a second without it (a waiter that runs no
  // spark waits that long).
  std::thread finisher([go = slow.go, ran] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!ran->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    rt::putMVar(go, 7);
  });
  EXPECT_EQ(rt::atomically([&] { return slow.x.force(); }), 7);
  rt::putMVar(held.gate, 0);
  finisher.join();
  EXPECT_EQ(reads.force(), 5);  // not "atomically was nested"
}

}  // namespace
