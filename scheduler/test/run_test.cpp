#include "scheduler/run.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <list>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "rt/mvar.hpp"
#include "scheduler/results.hpp"
#include "support.hpp"

using namespace scheduler;
using L = base::LazyList<int>;
using V = std::vector<int>;

class Run : public SchedulerTest {};

namespace {
const Comp kStrategies[] = {Seq(), ParN(1), ParN(4), ParOn({0, 1}), ParPrime()};
}

TEST_F(Run, ResultsInSchedulingOrderForEveryStrategy) {
  for (const Comp& c : kStrategies) {
    SCOPED_TRACE(base::show(c));
    auto three = [](Scheduler<int>& s) {
      for (int i = 1; i <= 3; ++i) scheduleWork(s, [i] { return i; });
    };
    EXPECT_EQ(withScheduler<int>(c, three), (V{1, 2, 3}));
    EXPECT_EQ(withSchedulerR<int>(c, three), Results<int>(Finished<int>{L::of({1, 2, 3})}));
    EXPECT_EQ(withScheduler<int>(c, [](Scheduler<int>& s) { terminateWith(s, 9); }), V{9});
    EXPECT_EQ(withScheduler<int>(c,
                                 [](Scheduler<int>& s) {
                                   scheduleWork(s, [] { return 1; });
                                   terminate(s, 9);
                                 }),
              // Seq ran the job before terminating; a pool had not opened its gate yet.
              c.isSeq() ? (V{1, 9}) : V{9});
    std::atomic<int> ran{0};
    withScheduler_(c, [&](Scheduler<base::Unit>& s) {
      replicateWork_(s, 3, [&] { return ++ran; });
      replicateWork_(s, -5, [&] { ++ran; });
    });
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(withScheduler<int>(c, [](Scheduler<int>& s) { replicateWork(s, 0, [] { return 1; }); }), V{});
  }
}

TEST_F(Run, TerminateInsideAJobKeepsOrder) {
  // One worker: jobs 1 and 2 have stored their results when job 3 ends the run.
  V r = withScheduler<int>(ParN(1), [](Scheduler<int>& s) {
    scheduleWork(s, [] { return 1; });
    scheduleWork(s, [] { return 2; });
    scheduleWork(s, [&s] { return terminate(s, 9); });
    scheduleWork(s, [] { return 4; });
  });
  EXPECT_EQ(r, (V{1, 2, 9}));
}

TEST_F(Run, NoJobQueuedBehindAnEndingJobStarts) {
  // One worker, so that every job before the ending one has run and none after it has started:
  // the worker takes the jobs of one refill in turn, and must take none once they are dropped.
  struct Ending {
    const char* name;
    void (*end)(Scheduler<int>&, const Batch<int>&);
  };
  const Ending kEndings[] = {
      {"terminate", [](Scheduler<int>& s, const Batch<int>&) { (void)terminate(s, -1); }},
      {"cancelBatch", [](Scheduler<int>&, const Batch<int>& b) { (void)cancelBatch(b, -1); }},
  };
  constexpr int kQueued = 1000, kEnder = 500;
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    std::atomic<int> ran{0};
    (void)withScheduler<int>(ParN(1), [&](Scheduler<int>& s) {
      (void)runBatch(s, [&](const Batch<int>& b) {
        for (int i = 0; i < kQueued; ++i)
          scheduleWork(s, [&, i, b] {
            ++ran;
            if (i == kEnder) e.end(s, b);
            return i;
          });
      });
    });
    EXPECT_EQ(ran.load(), kEnder + 1);
  }
}

TEST_F(Run, TrivialSchedulerGoesOnAfterTerminate) {
  bool third = false;
  V r = withTrivialScheduler<int>([&](Scheduler<int>& s) {
    scheduleWork(s, [] { return 1; });
    scheduleWork(s, [] { return 2; });
    EXPECT_EQ(terminate(s, 9), 9);
    scheduleWork(s, [&] { return third = true, 3; });
  });
  EXPECT_EQ(r, (V{1, 2, 9}));
  EXPECT_TRUE(third);
}

TEST_F(Run, WorkerNumbersAndCounts) {
  struct Case {
    Comp comp;
    std::int64_t workers;
  };
  for (const auto& c : {Case{Seq(), 1}, Case{ParOn({0, 0}), 2}, Case{ParN(3), 3}}) {
    std::vector<std::int64_t> ids = withScheduler<std::int64_t>(c.comp, [&](Scheduler<std::int64_t>& s) {
      EXPECT_EQ(numWorkers(s), c.workers);
      for (int i = 0; i < 20; ++i) scheduleWorkId(s, [](WorkerId w) { return w.getWorkerId; });
    });
    for (auto id : ids) EXPECT_TRUE(id >= 0 && id < c.workers) << id;
  }
}

TEST_F(Run, AFailingJobReachesTheCaller) {
  for (const Comp& c : kStrategies)
    EXPECT_EQ(raised([&] {
                withScheduler<int>(c,
                                   [](Scheduler<int>& s) { scheduleWork(s, [] { return base::error("boom"), 0; }); });
              }),
              "boom")
        << base::show(c);
}

TEST_F(Run, Batches) {
  for (const Comp& c : kStrategies) {
    SCOPED_TRACE(base::show(c));
    withScheduler<int>(c, [](Scheduler<int>& s) {
      EXPECT_EQ(runBatch(s, [](const Batch<int>&) {}), V{});
      Batch<int> h = getCurrentBatch(s);
      EXPECT_FALSE(hasBatchFinished(h));
      EXPECT_EQ(runBatch(s, [&](const Batch<int>&) { replicateWork(s, 2, [] { return 1; }); }), (V{1, 1}));
      EXPECT_TRUE(hasBatchFinished(h));
      EXPECT_FALSE(cancelBatch(h, 5));
      EXPECT_EQ(runBatchR(s,
                          [&](const Batch<int>&) {
                            for (int i = 1; i <= 3; ++i) scheduleWork(s, [i] { return i; });
                          }),
                Results<int>(Finished<int>{L::of({1, 2, 3})}));
    });
  }
}

TEST_F(Run, SequentialBatchCancellation) {
  withScheduler<int>(Seq(), [](Scheduler<int>& s) {
    V r = runBatch(s, [&](const Batch<int>& b) {
      scheduleWork(s, [] { return 1; });
      EXPECT_TRUE(cancelBatch(b, 7));
      EXPECT_TRUE(hasBatchFinished(b));
      EXPECT_FALSE(cancelBatch(b, 8));
    });
    EXPECT_EQ(r, (V{1, 7}));
    EXPECT_EQ(runBatch(s, [](const Batch<int>& b) { cancelBatchWith(b, 7); }), V{7});
    EXPECT_EQ(runBatchR(s, [](const Batch<int>& b) { cancelBatchWith(b, 7); }),
              Results<int>(FinishedEarlyWith<int>{7}));
  });
}

TEST_F(Run, AJobCancelsItsBatchOnAPool) {
  std::atomic<bool> after{false};
  withScheduler<int>(ParN(1), [&](Scheduler<int>& s) {
    V r = runBatch(s, [&](const Batch<int>& b) {
      scheduleWork(s, [] { return 1; });
      scheduleWork(s, [b] { return cancelBatch(b, 7), 0; });
      scheduleWork(s, [&] { return after = true, 3; });
    });
    EXPECT_EQ(r, (V{1, 7}));
  });
  EXPECT_FALSE(after.load());
}

TEST_F(Run, IdleWorkersAreNotReportedAsBlockedWhileAJobWaits) {
  // One job waits for a value a thread outside the scheduler hands over later; the other workers
  // sit idle meanwhile, which is no wait the runtime may end. The outside thread is accounted for
  // (a bystander until it acts), so the runtime sees every thread of the process.
  for (Comp c : {ParN(3), ParN(4)}) {
    expectInAFreshProcess([c]() -> std::string {
      auto m = rt::newEmptyMVar<int>();
      std::atomic<bool> waiting{false};
      std::thread outside([m, &waiting] {
        rt::detail::countAsBystander();
        while (!waiting.load()) std::this_thread::yield();
        // Room for a report nobody must get while the job waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rt::putMVar(m, 7);
      });
      std::string failed;
      try {
        V r = withScheduler<int>(c, [&](Scheduler<int>& s) {
          scheduleWork(s, [m, &waiting] {
            waiting = true;
            return rt::takeMVar(m);
          });
        });
        if (r != V{7}) failed = "wrong results";
      } catch (const std::exception& e) {
        failed = e.what();
      }
      outside.join();
      return failed;
    });
  }
}

TEST_F(Run, WorkerStates) {
  for (const Comp& c : {Seq(), ParN(3)}) {
    auto st = initWorkerStates<std::int64_t>(c, [](WorkerId w) { return w.getWorkerId; });
    EXPECT_EQ(workerStatesComp(st), c);
    std::vector<std::int64_t> seen =
        withSchedulerWS<std::int64_t, std::int64_t>(st, [](SchedulerWS<std::int64_t, std::int64_t>& sws) {
          EXPECT_EQ(numWorkers(unwrapSchedulerWS(sws)), getCompWorkers(sws._workerStates._workerStatesComp));
          for (int i = 0; i < 30; ++i)
            sws._getScheduler._scheduleWorkId([arr = sws._workerStates._workerStatesArray](WorkerId w) {
              // A job sees its own worker's state.
              return arr->at(static_cast<std::size_t>(w.getWorkerId)) == w.getWorkerId ? 1 : 0;
            });
        });
    EXPECT_EQ(seen, std::vector<std::int64_t>(30, 1));
    std::atomic<int> sum{0};
    withSchedulerWS_(st, [&](SchedulerWS<std::int64_t, base::Unit>& sws) {
      for (int i = 0; i < 10; ++i) scheduleWorkState_(sws, [&](std::int64_t& state) { sum += state >= 0 ? 1 : 0; });
    });
    EXPECT_EQ(sum.load(), 10);
    // Nested use from the action: refused there; caught, the outer run completes.
    bool refused = false;
    withSchedulerWS_(st, [&](SchedulerWS<std::int64_t, base::Unit>&) {
      try {
        withSchedulerWS_(st, [](auto&) {});
      } catch (const MutexException&) {
        refused = true;
      }
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(st._workerStatesMutex.read(), 0);
    EXPECT_THROW(withSchedulerWS_(st, [](auto&) { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_EQ(st._workerStatesMutex.read(), 0);
  }
}

TEST_F(Run, MoreWorkersThanStatesIsAnError) {
  std::int64_t saved = numCapsRef().read();
  numCapsRef().write(2);
  auto st = initWorkerStates<int>(ParPrime(), [](WorkerId) { return 0; });
  numCapsRef().write(3);
  std::string msg = raised([&] { withSchedulerWS_(st, [](auto&) {}); });
  numCapsRef().write(saved);
  EXPECT_EQ(msg, "WorkerStates: the scheduler has more workers than there are states");
  EXPECT_EQ(st._workerStatesMutex.read(), 0);
}

TEST_F(Run, Traversals) {
  for (const Comp& c : kStrategies) {
    SCOPED_TRACE(base::show(c));
    EXPECT_EQ(traverseConcurrently(
                  c, [](int x) { return 2 * x; }, V{1, 2, 3, 4}),
              (V{2, 4, 6, 8}));
    EXPECT_EQ(traverseConcurrently(
                  c, [](int x) { return x; }, V{}),
              V{});
    // Results that are not plain values take another path to their places.
    EXPECT_EQ(traverseConcurrently(
                  c, [](int x) { return std::string(static_cast<std::size_t>(x), 'a'); }, V{1, 3, 2}),
              (std::vector<std::string>{"a", "aaa", "aa"}));
    std::atomic<int> counter{0};
    EXPECT_EQ(replicateConcurrently(c, 0, [&] { return ++counter; }), V{});
    EXPECT_EQ(replicateConcurrently(c, -2, [&] { return ++counter; }), V{});
    V three = replicateConcurrently(c, 3, [&] { return ++counter; });
    EXPECT_EQ(std::set<int>(three.begin(), three.end()), (std::set<int>{1, 2, 3}));
    if (c.isSeq()) {
      EXPECT_EQ(three, (V{1, 2, 3}));
    }
    std::atomic<int> total{0};
    traverseConcurrently_(
        c, [&](int x) { total += x; }, std::list<int>{1, 2, 3});
    replicateConcurrently_(c, 4, [&] { ++total; });
    EXPECT_EQ(total.load(), 10);
    EXPECT_EQ(raised([&] {
                traverseConcurrently(
                    c, [](int x) { return x == 2 ? base::error("two"), 0 : x; }, V{1, 2});
              }),
              "two");
  }
}

// The element started next is always the lowest one not yet started: with two workers the first
// element may wait for the second and the traversal completes; with one worker the second never
// starts while the first runs.
TEST_F(Run, TraversalsStartTheLowestElementNotYetStarted) {
  struct Case {
    Comp comp;
    bool firstWaits;  // else the first only looks, after giving the second every chance to start
  };
  const Case cases[] = {{ParN(2), true}, {ParN(3), true}, {ParN(1), false}, {Seq(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(base::show(c.comp));
    auto secondStarted = rt::newEmptyMVar<int>();
    std::atomic<bool> sawSecond{false};
    V r = traverseConcurrently(
        c.comp,
        [&](int x) {
          if (x == 1) {
            if (c.firstWaits) {
              (void)secondStarted.read();
            } else {
              for (int i = 0; i < 1000; ++i) rt::yield();
            }
            sawSecond = secondStarted.tryRead().has_value();
          } else {
            secondStarted.put(x);
          }
          return x * 10;
        },
        V{1, 2});
    EXPECT_EQ(r, (V{10, 20}));
    EXPECT_EQ(sawSecond.load(), c.firstWaits);
  }
  // A chain: element k waits for element k + 1, for as many elements as there are workers.
  std::vector<rt::MVar<int>> started(4);
  V chain = traverseConcurrently(
      ParN(4),
      [&](int k) {
        started[static_cast<std::size_t>(k)].put(k);
        if (k + 1 < 4) (void)started[static_cast<std::size_t>(k + 1)].read();
        return k;
      },
      V{0, 1, 2, 3});
  EXPECT_EQ(chain, (V{0, 1, 2, 3}));
}

// Large traversals, and failures from elements chosen at random: every element runs once, results
// stay in place, a failure is raised as it was thrown.
TEST_F(Run, TraversalStress) {
  const std::size_t n = 1'000'000;
  std::vector<std::uint32_t> xs(n);
  for (std::size_t i = 0; i < n; ++i) xs[i] = static_cast<std::uint32_t>(i);
  for (const Comp& c : {ParN(4), ParN(1), Seq()}) {
    SCOPED_TRACE(base::show(c));
    std::vector<std::uint64_t> ys = traverseConcurrently(
        c, [](std::uint32_t x) { return std::uint64_t{x} * 3; }, xs);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < n; ++i) wrong += ys[i] != i * 3;
    EXPECT_EQ(wrong, 0u);
    std::atomic<std::uint64_t> sum{0};
    traverseConcurrently_(
        c, [&](std::uint32_t x) { sum.fetch_add(x, std::memory_order_relaxed); }, xs);
    EXPECT_EQ(sum.load(), std::uint64_t{n} * (n - 1) / 2);
  }
  std::uint64_t seed = 0x2545f4914f6cdd1dULL;
  for (int round = 0; round < 20; ++round) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    const int bad = static_cast<int>(seed % 2000);
    const Comp c = round % 2 ? ParN(4) : ParN(2);
    SCOPED_TRACE(bad);
    EXPECT_EQ(raised([&] {
                traverseConcurrently(
                    c,
                    [bad](int x) {
                      if (x == bad) throw std::runtime_error("element " + std::to_string(x));
                      return x;
                    },
                    [] {
                      V v(2000);
                      for (int i = 0; i < 2000; ++i) v[static_cast<std::size_t>(i)] = i;
                      return v;
                    }());
              }),
              "element " + std::to_string(bad));
  }
}

// Results need no default value: each is built by its job.
struct Tagged {
  explicit Tagged(int v) : value(v) {}
  int value;
};

TEST_F(Run, ResultsWithoutDefaultValue) {
  for (const Comp& c : kStrategies) {
    SCOPED_TRACE(base::show(c));
    std::vector<Tagged> r = traverseConcurrently(
        c, [](int x) { return Tagged(3 * x); }, V{1, 2, 3});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].value + r[1].value + r[2].value, 18);
    EXPECT_EQ(r[2].value, 9);
    std::vector<Tagged> s = replicateConcurrently(c, 2, [] { return Tagged(7); });
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].value, 7);
  }
}

TEST_F(Run, TraversalsKeepTheShapeOfAnyTraversable) {
  // A pair traverses its second component only; an optional its one element, if any.
  std::pair<std::string, int> p{"left", 21};
  EXPECT_EQ(traverseConcurrently(
                ParN(2), [](int x) { return 2 * x; }, p),
            (std::pair<std::string, int>{"left", 42}));
  EXPECT_EQ(traverseConcurrently(
                ParN(2), [](int x) { return x + 1; }, std::optional<int>()),
            std::optional<int>());
  EXPECT_EQ(traverseConcurrently(
                Seq(), [](int x) { return x + 1; }, std::optional<int>(1)),
            std::optional<int>(2));
  // Elements of a std::vector<bool> are values, not references into it.
  EXPECT_EQ(traverseConcurrently(
                ParN(2), [](bool b) { return !b; }, std::vector<bool>{true, false, true}),
            (std::vector<bool>{false, true, false}));
  Results<int> r = FinishedEarly<int>{L::of({1, 2}), 3};
  EXPECT_EQ(traverseConcurrently(
                ParN(3), [](int x) { return x * x; }, r),
            Results<int>(FinishedEarly<int>{L::of({1, 4}), 9}));
}
