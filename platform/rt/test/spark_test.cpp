#include "rt/spark.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "fixture.hpp"
#include "rt/exception.hpp"
#include "rt/mvar.hpp"
#include "rt/stm.hpp"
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

// Sparks from several threads at once, in rounds: every one is computed by a worker without
// anybody demanding it (a lost wake-up hangs here), and none is dropped or run twice.
TEST_F(Sparks, EverySparkIsComputedWithoutDemand) {
  if (rt::getNumCapabilities() < 2) GTEST_SKIP() << "one capability: no spark workers";
  struct Case {
    int producers, sparksEach, rounds;
  };
  const Case cases[] = {
      {1, 1, 300},  // one at a time: the workers fall asleep between rounds
      {1, 500, 4},  // a burst from one thread brings the other workers up
      {4, 200, 4},  // several producers on the queues at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.producers << " producers x " << c.sparksEach << " sparks");
    for (int round = 0; round < c.rounds; ++round) {
      const int total = c.producers * c.sparksEach;
      auto runs = std::make_shared<std::atomic<int>>(0);
      auto done = rt::newEmptyMVar<int>();
      std::vector<std::vector<base::Lazy<int>>> made(static_cast<std::size_t>(c.producers));
      auto before = rt::sparkCounters();
      std::vector<std::thread> producers;
      for (auto& mine : made)
        producers.emplace_back([&mine, &c, runs, done, total] {
          for (int i = 0; i < c.sparksEach; ++i) {
            mine.emplace_back([runs, done, total, i] {
              if (runs->fetch_add(1) + 1 == total) rt::putMVar(done, 1);
              return i;
            });
            rt::spark(mine.back());
          }
        });
      for (auto& t : producers) t.join();
      EXPECT_EQ(rt::takeMVar(done), 1);
      auto after = rt::sparkCounters();
      EXPECT_EQ(after.created - before.created, static_cast<std::uint64_t>(total));
      EXPECT_EQ(after.dropped, before.dropped);
      for (const auto& mine : made)
        for (int i = 0; i < c.sparksEach; ++i) EXPECT_EQ(mine[static_cast<std::size_t>(i)].force(), i);
      EXPECT_EQ(runs->load(), total);
    }
  }
}

// A spark made by a worker while it computes another goes on that worker's queue and is run too.
TEST_F(Sparks, SparksFromAWorkerAreComputed) {
  if (rt::getNumCapabilities() < 2) GTEST_SKIP() << "one capability: no spark workers";
  constexpr int kDepth = 200;
  auto done = rt::newEmptyMVar<int>();
  std::vector<base::Lazy<int>> chain;
  chain.reserve(kDepth);
  chain.emplace_back([done] {
    rt::putMVar(done, 1);
    return 0;
  });
  for (int i = 1; i < kDepth; ++i) {
    base::Lazy<int> next = chain.back();
    chain.emplace_back([next, i] {
      rt::spark(next);  // sparked from a worker
      return i;
    });
  }
  rt::spark(chain.back());
  EXPECT_EQ(rt::takeMVar(done), 1);  // reached only through every nested spark
  for (int i = 0; i < kDepth; ++i) EXPECT_EQ(chain[static_cast<std::size_t>(i)].force(), i);
}

// Values whose sparking threads let go of them at once, from threads that end while their sparks
// are still queued or running: each value is computed once and then freed (the sanitizers see a
// double free or a leak), wherever its last handle ends up.
TEST_F(Sparks, ValuesDroppedBySparkingThreadsAreComputedAndFreed) {
  Watchdog bound(60);  // a lost job or spark would wait for ever
  if (rt::getNumCapabilities() < 2) GTEST_SKIP() << "one capability: no spark workers";
  struct Case {
    int threads, sparksEach;
  };
  const Case cases[] = {{1, 2000}, {6, 300}, {20, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads x " << c.sparksEach);
    const int total = c.threads * c.sparksEach;
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto done = rt::newEmptyMVar<int>();
    std::vector<std::thread> ts;
    for (int t = 0; t < c.threads; ++t)
      ts.emplace_back([&c, runs, done, total] {
        for (int i = 0; i < c.sparksEach; ++i) {
          base::Lazy<int> x([runs, done, total, i] {
            if (runs->fetch_add(1) + 1 == total) rt::putMVar(done, 1);
            return i;
          });
          rt::spark(x);
        }
      });
    for (auto& t : ts) t.join();
    EXPECT_EQ(rt::takeMVar(done), 1);
    EXPECT_EQ(runs->load(), total);
  }
}

// A value whose sparking thread let go of it is freed once computed, without any further spark
// to prompt it: whether its last handle went back to the sparking thread or not, and whether that
// thread goes on or ends.
TEST_F(Sparks, ComputedValuesAreFreedWithoutFurtherSparks) {
  Watchdog bound(60);  // a value held for ever would wait for ever
  if (rt::getNumCapabilities() < 2) GTEST_SKIP() << "one capability: no spark workers";
  struct Tracker {
    explicit Tracker(rt::MVar<int> m) : gone(std::move(m)) {}
    ~Tracker() { rt::putMVar(gone, 1); }
    rt::MVar<int> gone;
  };
  struct Case {
    bool threadEnds;
    int sparks;
  };
  const Case cases[] = {{false, 1}, {false, 3000}, {true, 1}, {true, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sparks << " sparks, sparking thread ends: " << c.threadEnds);
    auto gone = rt::newEmptyMVar<int>();
    auto computed = rt::newEmptyMVar<int>();
    auto runs = std::make_shared<std::atomic<int>>(0);
    const auto before = rt::sparkCounters();
    {
      auto tracker = std::make_shared<Tracker>(gone);
      auto sparkAll = [&c, tracker, runs, computed] {
        for (int i = 0; i < c.sparks; ++i) {
          base::Lazy<std::shared_ptr<Tracker>> x([tracker, runs, computed, total = c.sparks] {
            if (runs->fetch_add(1) + 1 == total) rt::putMVar(computed, 1);
            return tracker;
          });
          rt::spark(x);
        }
      };
      if (c.threadEnds)
        std::thread(sparkAll).join();
      else
        sparkAll();
    }
    EXPECT_EQ(rt::takeMVar(computed), 1);
    EXPECT_EQ(rt::sparkCounters().dropped, before.dropped);
    EXPECT_EQ(rt::takeMVar(gone), 1);  // every cell, each holding the tracker, is freed
  }
}

// Every worker busy with a spark that waits for `gate`: whoever demands a blocker now waits on a
// worker, and a spark sparked after them stays on this thread's deque.
struct WorkersHeld {
  explicit WorkersHeld(int workers) {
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

// A thread demanding a value a worker computes runs the sparks it finds meanwhile (here the only
// spark that lets the worker finish), with asynchronous exceptions held back.
TEST_F(Sparks, AWaitingThreadRunsSparks) {
  Watchdog bound(60);  // a waiting thread that runs no spark waits for ever here
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability: no spark workers";
  WorkersHeld held(workers);
  const rt::MaskingState outside = rt::getMaskingState();
  auto seen = std::make_shared<std::atomic<int>>(-1);
  base::Lazy<int> opener([gate = held.gate, seen] {
    seen->store(static_cast<int>(rt::getMaskingState()));
    rt::putMVar(gate, 7);
    return 1;
  });
  rt::spark(opener);
  EXPECT_EQ(held.blockers[0].force(), 7);
  EXPECT_TRUE(opener.isEvaluated());
  EXPECT_EQ(seen->load(), static_cast<int>(rt::MaskingState::MaskedUninterruptible));
  EXPECT_EQ(rt::getMaskingState(), outside);
  for (const auto& b : held.blockers) EXPECT_EQ(b.force(), 7);
}

// A spark run by a waiting thread that demands a value this thread is computing further down its
// stack is given up, not failed with <<loop>>: the value stays unevaluated and is computed when
// demanded. The waiting thread goes on to the next spark.
TEST_F(Sparks, ASparkNeedingTheWaitersOwnValueIsGivenUp) {
  Watchdog bound(60);
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability: no spark workers";
  WorkersHeld held(workers);
  auto outer = std::make_shared<std::optional<base::Lazy<int>>>();
  base::Lazy<int> needsOuter([w = std::weak_ptr(outer)] { return w.lock()->value().force() + 1; });
  base::Lazy<int> opener([gate = held.gate] {
    rt::putMVar(gate, 7);
    return 1;
  });
  *outer = base::Lazy<int>([&] {
    rt::spark(opener);
    rt::spark(needsOuter);                // taken first (newest), and given up
    return held.blockers[0].force() * 2;  // waits on a worker, which only `opener` releases
  });
  EXPECT_EQ(outer->value().force(), 14);
  EXPECT_TRUE(opener.isEvaluated());
  EXPECT_FALSE(needsOuter.isEvaluated());
  EXPECT_EQ(needsOuter.force(), 15);
  outer->reset();
}

// Two threads each computing a value the other demands still raise <<loop>> while sparks are
// there to run: a thread that has run out of them waits as before.
TEST_F(Sparks, ACycleOfWaitsIsFoundWhileSparksAreAbout) {
  Watchdog bound(60);
  if (rt::getNumCapabilities() < 2) GTEST_SKIP() << "one capability: no spark workers";
  struct Pair {
    std::optional<base::Lazy<int>> a, b;
  };
  for (int round = 0; round < 20; ++round) {
    auto p = std::make_shared<Pair>();
    std::atomic<int> started{0};
    auto meet = [&started] {
      started.fetch_add(1);
      while (started.load() < 2) std::this_thread::yield();
    };
    std::vector<base::Lazy<int>> fill;
    for (int i = 0; i < 200; ++i) {
      fill.emplace_back([i] { return i; });
      rt::spark(fill.back());
    }
    p->a = base::Lazy<int>([w = std::weak_ptr(p), meet] {
      meet();
      return w.lock()->b->force() + 1;
    });
    p->b = base::Lazy<int>([w = std::weak_ptr(p), meet] {
      meet();
      return w.lock()->a->force() + 1;
    });
    std::atomic<int> loops{0};
    auto demand = [&loops](const base::Lazy<int>& x) {
      try {
        (void)x.force();
      } catch (const base::NonTermination&) {
        loops.fetch_add(1);
      }
    };
    std::thread t1(demand, *p->a), t2(demand, *p->b);
    t1.join();
    t2.join();
    EXPECT_EQ(loops.load(), 2);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(fill[static_cast<std::size_t>(i)].force(), i);
    p->a.reset();
    p->b.reset();
  }
}

// What a spark run by a waiting thread does where it would block, or where it catches what its
// demands raise.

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
  // Fills `go` once *seen is set, or after `most` without it (a waiter that runs no spark waits
  // that long).
  std::thread finishOnceSeen(std::shared_ptr<std::atomic<bool>> seen, std::chrono::seconds most) const {
    return std::thread([go = go, seen, most] {
      const auto until = std::chrono::steady_clock::now() + most;
      while (!seen->load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      rt::putMVar(go, 7);
    });
  }
  rt::MVar<int> go = rt::newEmptyMVar<int>();
  std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);
  base::Lazy<int> x;
  std::thread computer;
};

// A spark that catches whatever its demand raises (rt::tryAll) gives up all the same: it does not
// keep the give-up as a failure of x, which never fails.
TEST_F(Sparks, ASparkThatCatchesEverythingStillGivesUp) {
  Watchdog bound(30);
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability";
  WorkersHeld held(workers);
  SlowValue slow;
  auto probed = std::make_shared<std::atomic<bool>>(false);
  base::Lazy<int> probe([x = slow.x, probed] {
    probed->store(true);
    auto r = rt::tryAll([&] { return x.force(); });
    return r.isRight() ? r.right() : -1;
  });
  rt::spark(probe);
  std::thread finisher = slow.finishOnceSeen(probed, std::chrono::seconds(2));
  EXPECT_EQ(slow.x.force(), 7);
  rt::putMVar(held.gate, 0);
  finisher.join();
  EXPECT_EQ(probe.force(), 7);  // -1: the give-up was caught and kept
}

// A spark that would block on what this thread provides only after its wait (an MVar it fills,
// a TVar it sets, which the spark's transaction retries on) gives up instead of holding the thread
// for ever.
TEST_F(Sparks, ASparkThatWouldBlockGivesUp) {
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
    WorkersHeld held(workers);
    SlowValue slow;
    auto inSpark = std::make_shared<std::atomic<bool>>(false);
    base::Lazy<int> blocks([block = c.block, inSpark] {
      inSpark->store(true);
      return block();
    });
    rt::spark(blocks);
    std::thread finisher = slow.finishOnceSeen(inSpark, std::chrono::seconds(2));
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
TEST_F(Sparks, AThreadWaitingInATransactionRunsNoSpark) {
  Watchdog bound(30);
  const int workers = rt::getNumCapabilities() - 1;
  if (workers < 1) GTEST_SKIP() << "one capability";
  WorkersHeld held(workers);
  SlowValue slow;
  auto tv = rt::newTVarIO(5);
  auto ran = std::make_shared<std::atomic<bool>>(false);
  base::Lazy<int> reads([tv, ran] {
    ran->store(true);
    return rt::atomically([&] { return rt::readTVar(tv); });
  });
  rt::spark(reads);
  std::thread finisher = slow.finishOnceSeen(ran, std::chrono::seconds(1));
  EXPECT_EQ(rt::atomically([&] { return slow.x.force(); }), 7);
  rt::putMVar(held.gate, 0);
  finisher.join();
  EXPECT_EQ(reads.force(), 5);  // not "atomically was nested"
}

}  // namespace
