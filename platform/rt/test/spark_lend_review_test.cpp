// Reproducers for the lending of waiting threads to the spark pool. Disabled: both fail with
// the lending in place (the second hangs until its watchdog ends the program); run them with
// --gtest_also_run_disabled_tests --gtest_filter=SparkLending.*
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A spark whose thunk catches what its demand raises (rt::tryAll) memoises the internal give-up
// signal as its value when a waiting thread runs it: it reads x as failed although x never fails.
TEST_F(SparkLending, DISABLED_ASparkThatCatchesEverythingKeepsTheGiveUp) {
  Watchdog bound(30);
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability";
  LendWorkersHeld held(workers);
  SlowValue slow;
  auto probed = std::make_shared<std::atomic<bool>>(false);
  base::Lazy<int> probe([x = slow.x, probed] {
    auto r = rt::tryAll([&] { return x.force(); });
    probed->store(true);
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
  EXPECT_EQ(probe.force(), 7);  // x is 7; -1 means the give-up was caught and kept
}

// A spark that blocks on an MVar this thread fills after its wait: run by this thread while it
// waits, it never returns (its asynchronous exceptions are held back too).
TEST_F(SparkLending, DISABLED_ASparkThatBlocksHoldsTheWaiterForEver) {
  Watchdog bound(30);
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability";
  LendWorkersHeld held(workers);
  SlowValue slow;
  auto later = rt::newEmptyMVar<int>();
  auto inSpark = std::make_shared<std::atomic<bool>>(false);
  base::Lazy<int> waitsForLater([later, inSpark] {
    inSpark->store(true);
    return rt::readMVar(later);
  });
  rt::spark(waitsForLater);
  // x finishes on its own: once the spark has started, or after two seconds without it.
  std::thread finisher([go = slow.go, inSpark] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!inSpark->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    rt::putMVar(go, 7);
  });
  EXPECT_EQ(slow.x.force(), 7);
  rt::putMVar(later, 3);
  rt::putMVar(held.gate, 0);
  EXPECT_EQ(waitsForLater.force(), 3);
  finisher.join();
}

// A thread that demands, inside a transaction, a value another thread computes runs sparks with
// its transaction still current: a spark that runs a transaction of its own fails as nested, and
// the value keeps that failure.
TEST_F(SparkLending, DISABLED_ASparkWithATransactionRunInsideAnotherFails) {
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
  std::thread finisher([go = slow.go, ran] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!ran->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    rt::putMVar(go, 7);
  });
  EXPECT_EQ(rt::atomically([&] { return slow.x.force(); }), 7);
  rt::putMVar(held.gate, 0);
  finisher.join();
  EXPECT_EQ(reads.force(), 5);  // throws "atomically was nested" when the waiter ran it
}

}  // namespace
