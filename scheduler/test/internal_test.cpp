/*
 * Drives the scheduler's internal layer directly and checks the results, order and exceptions that
 * come out. An action schedules jobs on a Scheduler, workers run them from a shared queue, and the
 * run hands back a Results value saying whether it finished or ended early. Tests that need an
 * exact order use a single worker, since the queue is first in, first out. Batches split one run
 * into stretches, each closed by a wait and named by an id that grows by one. The later tests
 * cover the sequential schedulers, exception texts, per-worker states and clean-up after a kill.
 */
#include "scheduler/internal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "rt/mvar.hpp"
#include "scheduler/run.hpp"
#include "support.hpp"

using namespace scheduler;
using L = base::LazyList<int>;

namespace {
// Uses readResults without reversing, so the lists come back newest first.
Results<int> poolRun(const Comp& comp, const std::function<void(Scheduler<int>&)>& action) {
  return withSchedulerInternal<int>(comp, scheduleJobs<int>, readResults<int>, action);
}
// Drops the worker id for jobs that don't need it. The closure is copied into the queue and runs
// after this returns, so whatever f refers to must outlive the run.
void job(Scheduler<int>& s, std::function<int()> f) {
  s._scheduleWorkId([f](WorkerId) { return f(); });
}
std::function<int()> value(int x) {
  return [x] { return x; };
}
}  // namespace

class Core : public SchedulerTest {};

TEST_F(Core, RunsAndCollectsNewestFirst) {
  EXPECT_EQ(poolRun(ParN(2), [](Scheduler<int>&) {}), Results<int>(Finished<int>{L()}));
  // One worker takes jobs in order, so "newest first" is exact.
  Results<int> r = poolRun(ParN(1), [](Scheduler<int>& s) {
    for (int i = 1; i <= 3; ++i) job(s, value(i));
  });
  EXPECT_EQ(r, Results<int>(Finished<int>{L::of({3, 2, 1})}));
  // Only the list is turned round; the early value 9 stays beside it.
  EXPECT_EQ(reverseResults(Results<int>(FinishedEarly<int>{L::of({3, 2, 1}), 9})),
            Results<int>(FinishedEarly<int>{L::of({1, 2, 3}), 9}));
  // The early value goes in front of the list, as the newest result: 9, then 3, 2, 1.
  EXPECT_EQ(resultsToList(Results<int>(FinishedEarly<int>{L::of({3, 2, 1}), 9})).toVector(),
            (std::vector<int>{9, 3, 2, 1}));
}

TEST_F(Core, NoJobStartsBeforeTheActionReturns) {
  std::atomic<int> ran{0};
  Results<int> r = poolRun(ParN(4), [&](Scheduler<int>& s) {
    for (int i = 0; i < 50; ++i) job(s, [&] { return ++ran; });
    // Gives the four workers ample chance to take a job, so a gate opened too soon would show up
    // as a count above 0.
    for (int i = 0; i < 1000; ++i) rt::yield();
    EXPECT_EQ(ran.load(), 0);
  });
  // The run returns only once its jobs are done, so the counter can be read here without further
  // waiting.
  EXPECT_EQ(ran.load(), 50);
  EXPECT_EQ(std::get<Finished<int>>(r).list.length(), 50u);
}

TEST_F(Core, JobsScheduledByJobsBelongToTheRun) {
  std::atomic<int> ran{0};
  poolRun(ParN(3), [&](Scheduler<int>& s) {
    for (int i = 0; i < 10; ++i)
      s._scheduleWorkId([&, sp = &s](WorkerId) {
        // This job is queued while the run is already draining. The run must count it too: 10
        // outer and 10 inner jobs make 20. The scheduler is reached through a pointer, so it must
        // stay alive until the last job ends, not just until the action returns.
        sp->_scheduleWorkId([&](WorkerId) { return ++ran; });
        return ++ran;
      });
  });
  EXPECT_EQ(ran.load(), 20);
}

TEST_F(Core, WorkersArePinnedByStrategy) {
  // Both settings outlive this test, so they are saved here and put back at the end; otherwise
  // later tests would run with 4.
  int savedCaps = rt::getNumCapabilities();
  std::int64_t savedRef = numCapsRef().read();
  rt::setNumCapabilities(4);
  numCapsRef().write(4);
  struct Case {
    Comp comp;
    std::vector<std::pair<int, bool>> want;  // capability and whether pinned, per worker
  };
  // With 4 capabilities, Par pins worker k to (k + 1) mod 4, which gives 1, 2, 3, 0. ParOn takes
  // its list as it stands, duplicates included. For unpinned workers the 0 is a filler that is not
  // compared.
  const Case cases[] = {
      {Par(), {{1, true}, {2, true}, {3, true}, {0, true}}},
      {ParOn({2, 2}), {{2, true}, {2, true}}},
      {ParN(3), {{0, false}, {0, false}, {0, false}}},
      {Seq(), {{0, false}}},
  };
  for (const auto& c : cases) {
    detail::CoreRun run = detail::initCore(c.comp);
    // Masked so that no asynchronous exception can arrive between starting the workers and holding
    // their ids, which terminateWorkers needs.
    std::vector<rt::ThreadId> tids = rt::mask_([&] { return spawnWorkers(run.jobs, c.comp); });
    // The loop below indexes want by worker, so the sizes must agree before it starts.
    ASSERT_EQ(tids.size(), c.want.size()) << base::show(c.comp);
    for (std::size_t k = 0; k < tids.size(); ++k) {
      auto [cap, pinned] = rt::threadCapability(tids[k]);
      EXPECT_EQ(pinned, c.want[k].second) << base::show(c.comp) << " worker " << k;
      if (pinned) {
        EXPECT_EQ(cap, c.want[k].first) << base::show(c.comp) << " worker " << k;
      }
    }
    // The workers were started by hand here, outside a run, so they must be ended by hand as well.
    terminateWorkers(tids);
  }
  numCapsRef().write(savedRef);
  rt::setNumCapabilities(savedCaps);
}

TEST_F(Core, AFailingJobFailsTheRunAndNoWorkerIsLeft) {
  // Other threads may already be alive, so the check is against this count and not against zero.
  int before = rt::detail::liveThreads();
  EXPECT_EQ(raised([] {
              poolRun(ParN(4), [](Scheduler<int>& s) {
                job(s, value(1));
                // The comma and the 0 give the lambda an int result, as job requires, though the 0
                // is not reached.
                job(s, [] { return base::error("job failed"), 0; });
              });
            }),
            "job failed");
  // Waits for the number of threads to fall instead of comparing it at once.
  rt::detail::awaitLiveThreadsAtMost(before);
  EXPECT_THROW(poolRun(ParN(2), [](Scheduler<int>&) { throw std::runtime_error("action"); }), std::runtime_error);
}

TEST_F(Core, TerminateFromTheActionOrAJob) {
  // The action ends before any job may start, so the three queued jobs leave no results and the
  // list is empty.
  EXPECT_EQ(poolRun(ParN(2),
                    [](Scheduler<int>& s) {
                      for (int i = 0; i < 3; ++i) job(s, value(i));
                      s._terminate(Early<int>::early(9));
                      ADD_FAILURE() << "terminate returned";
                    }),
            Results<int>(FinishedEarly<int>{L(), 9}));
  // EarlyWith replaces the whole outcome: the result carries 9 and no list.
  EXPECT_EQ(poolRun(ParN(2), [](Scheduler<int>& s) { s._terminate(EarlyWith(9)); }),
            Results<int>(FinishedEarlyWith<int>{9}));
  std::atomic<bool> after{false};
  // With one worker the order is fixed: jobs 1 and 2 store results, the third terminates, and the
  // fourth must not start. That leaves 2, 1 and the early value 9.
  Results<int> r = poolRun(ParN(1), [&](Scheduler<int>& s) {
    job(s, value(1));
    job(s, value(2));
    job(s, [sp = &s] { return sp->_terminate(Early<int>::early(9)); });
    job(s, [&] { return after = true, 4; });
  });
  EXPECT_EQ(r, Results<int>(FinishedEarly<int>{L::of({2, 1}), 9}));
  EXPECT_FALSE(after.load());
  // Throwing the exception by hand skips _terminate, so no early value was recorded and the run
  // reports that instead of returning a result.
  EXPECT_EQ(raised([] { poolRun(ParN(1), [](Scheduler<int>&) { rt::throwIO(TerminateEarlyException()); }); }),
            "Impossible: uninitialized early termination value");
}

TEST_F(Core, BatchesWaitAndStartAfresh) {
  poolRun(ParN(1), [](Scheduler<int>& s) {
    // A wait with nothing scheduled returns at once with an empty list instead of blocking.
    EXPECT_EQ(s._waitForCurrentBatch(), Results<int>(Finished<int>{L()}));
    // Read after the first wait, so it names the batch that the next three jobs belong to.
    BatchId b = s._currentBatchId();
    for (int i = 1; i <= 3; ++i) job(s, value(i));
    EXPECT_EQ(s._waitForCurrentBatch(), Results<int>(Finished<int>{L::of({3, 2, 1})}));
    EXPECT_EQ(s._currentBatchId().getBatchId, b.getBatchId + 1);
    job(s, value(4));
    EXPECT_EQ(s._waitForCurrentBatch(), Results<int>(Finished<int>{L::of({4})}));
    // Two waits have passed since b was read, so the cancel is refused with false. It does not
    // raise, and the run goes on.
    EXPECT_FALSE(s._cancelBatch(b, Early<int>::early(0)));  // stale
  });
}

TEST_F(Core, AJobCancelsItsBatch) {
  // Runs once with early, which keeps the results so far, and once with EarlyWith, which drops
  // them.
  for (bool with : {false, true}) {
    std::atomic<bool> after{false};
    poolRun(ParN(1), [&](Scheduler<int>& s) {
      BatchId b = s._currentBatchId();
      job(s, value(1));
      // The job holds b by reference. That is sound because the wait below ends the batch while
      // the action's frame still exists.
      job(s, [&, sp = &s] {
        sp->_cancelBatch(b, with ? EarlyWith(7) : Early<int>::early(7));
        ADD_FAILURE() << "cancel returned";
        return 0;
      });
      // Queued behind the canceller on a single worker, so it must be dropped with the batch.
      job(s, [&] { return after = true, 3; });
      Results<int> r = s._waitForCurrentBatch();
      EXPECT_EQ(r, with ? Results<int>(FinishedEarlyWith<int>{7}) : Results<int>(FinishedEarly<int>{L::of({1}), 7}));
      // A cancelled batch moves the id on by one, just as a finished one does.
      EXPECT_EQ(s._currentBatchId().getBatchId, b.getBatchId + 1);
      job(s, value(5));  // the same workers serve the next batch
      EXPECT_EQ(s._waitForCurrentBatch(), Results<int>(Finished<int>{L::of({5})}));
    });
    // Checked after the whole run, so it also shows that the dropped job did not slip into the
    // second batch.
    EXPECT_FALSE(after.load());
  }
}

TEST_F(Core, OfTwoCancellersOneWins) {
  std::atomic<int> refused{0};
  auto a = rt::newEmptyMVar<int>();
  auto b = rt::newEmptyMVar<int>();
  poolRun(ParN(2), [&](Scheduler<int>& s) {
    BatchId id = s._currentBatchId();
    // Each job fills its own variable and then waits for the other's. This needs two workers: with
    // one, the first job would wait for a second that could not start.
    auto canceller = [&, sp = &s](rt::MVar<int> mine, rt::MVar<int> other) {
      return [=, &refused] {
        mine.put(1);
        other.read();  // both are running before either cancels
        // The winning call does not return, since it raises in its job, so only the refused
        // canceller gets false and reaches the increment. The count is therefore exactly 1.
        if (!sp->_cancelBatch(id, Early<int>::early(7))) ++refused;
        return 0;
      };
    };
    job(s, canceller(a, b));
    job(s, canceller(b, a));
    Results<int> r = s._waitForCurrentBatch();
    EXPECT_EQ(std::get<FinishedEarly<int>>(r).value, 7);
  });
  EXPECT_EQ(refused.load(), 1);
}

TEST_F(Core, AFailingJobFailsTheBatchWait) {
  EXPECT_EQ(raised([] {
              poolRun(ParN(2), [](Scheduler<int>& s) {
                job(s, [] { return base::error("in batch"), 0; });
                // The action is waiting here when the job fails, so the error has to end the wait
                // and then leave the run.
                s._waitForCurrentBatch();
              });
            }),
            "in batch");
}

// Workers count the jobs they ran down only before they wait: a batch wait must still return only
// after every job of its batch has run, and a cancelled batch's uncounted jobs must not leak into
// the next one.
TEST_F(Core, EveryBatchWaitEndsAfterItsLastJob) {
  Watchdog bound(60);  // a count that never reaches zero would wait for ever
  constexpr int kPerBatch = 400;
  for (std::uint16_t n : {1, 2, 3, 8}) {
    std::atomic<int> ran{0};
    poolRun(ParN(n), [&](Scheduler<int>& s) {
      for (int batch = 0; batch < 24; ++batch) {
        // Batches 3, 7, 11 and so on are cancelled, so uncounted jobs left by one would upset the
        // full batch that follows it.
        const bool cancels = batch % 4 == 3;
        const BatchId id = s._currentBatchId();
        // Cancelled batches raise the counter too, so each batch is measured from its own start.
        const int before = ran.load();
        for (int i = 0; i < kPerBatch; ++i) job(s, [&ran, i] { return ++ran, i; });
        if (cancels) {
          // The other workers are cut off in a job, after jobs they have not counted down yet.
          auto never = rt::newEmptyMVar<int>();
          // The queue hands out the 400 counting jobs first, then n - 1 jobs that block, which
          // leaves one worker free to take the canceller. With n = 1 no blocker is added and the
          // only worker cancels.
          for (int k = 1; k < n; ++k) job(s, [never] { return rt::takeMVar(never); });
          job(s, [sp = &s, id] { return sp->_cancelBatch(id, Early<int>::early(-1)), 0; });
        }
        Results<int> r = s._waitForCurrentBatch();
        if (cancels) {
          EXPECT_EQ(std::get<FinishedEarly<int>>(r).value, -1) << "workers " << n << " batch " << batch;
          continue;
        }
        // Read straight after the wait: a wait that returned one job early could show 399 more
        // instead of 400.
        EXPECT_EQ(ran.load(), before + kPerBatch) << "workers " << n << " batch " << batch;
        EXPECT_EQ(std::get<Finished<int>>(r).list.length(), static_cast<std::size_t>(kPerBatch))
            << "workers " << n << " batch " << batch;
      }
    });
  }
}

TEST(Sequential, ResultOrdersAndEarlyEndings) {
  auto jobs = [](int n) {
    return [n](Scheduler<int>& s) {
      // The worker id is multiplied by 100 and added in, so plain 1, 2, 3 in the results also
      // shows that each job ran as worker 0.
      for (int i = 1; i <= n; ++i)
        s._scheduleWorkId([i](WorkerId w) { return static_cast<int>(w.getWorkerId) * 100 + i; });
    };
  };
  EXPECT_EQ(withTrivialSchedulerRIO<int>(jobs(3)), Results<int>(Finished<int>{L::of({3, 2, 1})}));
  EXPECT_EQ(withTrivialSchedulerR<int>(jobs(3)), Results<int>(Finished<int>{L::of({1, 2, 3})}));
  // Schedules two jobs, terminates, then tries a third that sets the flag. The two sequential
  // schedulers differ in whether that third job is reached.
  auto early = [&](Early<int> e, bool* third) {
    return [=](Scheduler<int>& s) {
      jobs(2)(s);
      s._terminate(e);
      s._scheduleWorkId([=](WorkerId) { return *third = true, 3; });
    };
  };
  bool third = false;
  EXPECT_EQ(withTrivialSchedulerRIO<int>(early(Early<int>::early(9), &third)),
            Results<int>(FinishedEarly<int>{L::of({2, 1}), 9}));
  // Here _terminate leaves the action, so the third job was not even scheduled.
  EXPECT_FALSE(third);
  EXPECT_EQ(withTrivialSchedulerR<int>(early(Early<int>::early(9), &third)),
            Results<int>(FinishedEarly<int>{L::of({1, 2}), 9}));
  // In this variant _terminate returns and the third job does run, yet its result is left out: the
  // list stops at 1, 2.
  EXPECT_TRUE(third);
  EXPECT_EQ(withTrivialSchedulerRIO<int>(early(EarlyWith(9), &third)), Results<int>(FinishedEarlyWith<int>{9}));
  EXPECT_EQ(withTrivialSchedulerR<int>(early(EarlyWith(9), &third)), Results<int>(FinishedEarlyWith<int>{9}));
}

TEST(Sequential, Batches) {
  withTrivialSchedulerRIO<int>([](Scheduler<int>& s) {
    EXPECT_EQ(s._numWorkers, 1);
    s._scheduleWorkId([](WorkerId) { return 1; });
    s._scheduleWorkId([](WorkerId) { return 2; });
    EXPECT_EQ(s._waitForCurrentBatch(), Results<int>(Finished<int>{L::of({2, 1})}));
    BatchId b = s._currentBatchId();
    s._scheduleWorkId([](WorkerId) { return 3; });
    // Unlike in the pool, cancelling the current batch returns true and the action carries on. The
    // second cancel is refused, so the value stays 5, and job 3, scheduled before the cancel,
    // keeps its result.
    EXPECT_TRUE(s._cancelBatch(b, Early<int>::early(5)));
    EXPECT_FALSE(s._cancelBatch(b, Early<int>::early(6)));
    EXPECT_EQ(s._waitForCurrentBatch(), Results<int>(FinishedEarly<int>{L::of({3}), 5}));
  });
  const Scheduler<base::Unit>& t = trivialScheduler_();
  EXPECT_EQ(t._numWorkers, 1);
  EXPECT_FALSE(t._cancelBatch(BatchId{0}, Early<base::Unit>::early({})));
}

TEST(Exceptions, ExactTypesAndTexts) {
  rt::SomeException m = rt::toException(MutexException());
  EXPECT_TRUE(rt::fromException<MutexException>(m).has_value());
  EXPECT_FALSE(rt::fromException<MutexException>(rt::toException(WorkerTerminateException())).has_value());
  rt::SomeException async = rt::asyncExceptionToException(WorkerTerminateException());
  // The asynchronous wrapper is a type of its own, so asking for the bare exception finds nothing.
  EXPECT_FALSE(rt::fromException<WorkerTerminateException>(async).has_value());
  EXPECT_EQ(base::show(MutexException()), "MutexException");
  EXPECT_EQ(MutexException().displayException(),
            "MutexException: WorkerStates cannot be used at the same time by different schedulers");
  // A name without arguments needs no parentheses even at precedence 11; the wrapper below has an
  // argument and gets them.
  EXPECT_EQ(base::showPrec(11, CancelBatchException()), "CancelBatchException");
  EXPECT_EQ(base::show(TerminateEarlyException()), "TerminateEarlyException");
  WorkerException w(rt::toException(WorkerTerminateException()));
  EXPECT_EQ(base::show(w), "WorkerException WorkerTerminateException");
  EXPECT_EQ(base::showPrec(11, w), "(WorkerException WorkerTerminateException)");
  EXPECT_TRUE(MutexException() == MutexException());
}

class WorkerStatesTest : public SchedulerTest {};

TEST_F(WorkerStatesTest, MadeInOrderOnePerWorker) {
  std::vector<std::int64_t> calls;
  auto st = initWorkerStates<std::int64_t>(ParN(3), [&](WorkerId w) {
    calls.push_back(w.getWorkerId);
    return w.getWorkerId * 10;
  });
  // The states are made one after another in worker order, so the array index equals the worker
  // id.
  EXPECT_EQ(calls, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(*st._workerStatesArray, (std::vector<std::int64_t>{0, 10, 20}));
  EXPECT_EQ(initWorkerStates<int>(Seq(), [](WorkerId) { return 0; })._workerStatesArray->size(), 1u);
}

TEST_F(WorkerStatesTest, OneRunAtATime) {
  auto st = initWorkerStates<int>(ParN(2), [](WorkerId) { return 0; });
  auto run = [](const Comp& c, const std::function<void(Scheduler<int>&)>& a) { return withSchedulerR<int>(c, a); };
  // Nested use fails in the job and so fails the outer run; the word is clear afterwards.
  auto nested = [&](SchedulerWS<int, int>& sws) {
    sws._getScheduler._scheduleWorkId([&](WorkerId) {
      // The outer run already holds st, so this entry throws MutexException inside the job.
      withSchedulerWSInternal<int, int>(run, st, [](auto&) {});
      return 0;
    });
  };
  EXPECT_EQ(raised([&] { withSchedulerWSInternal<int, int>(run, st, nested); }), "MutexException");
  EXPECT_EQ(st._workerStatesMutex.read(), 0);
  // A failed run must leave the states usable, so a plain run goes through afterwards.
  withSchedulerWSInternal<int, int>(run, st, [](auto&) {});
  // Two threads entering at once: exactly one is refused.
  auto inside = rt::newEmptyMVar<int>();
  auto release = rt::newEmptyMVar<int>();
  auto refused = rt::newEmptyMVar<bool>();
  // Captures by copy, so the copy of st must share its mutex word with the original for the clash
  // below to happen.
  rt::forkIO([=] {
    withSchedulerWSInternal<int, int>(run, st, [&](auto&) {
      inside.put(1);
      release.read();
    });
    refused.put(false);
  });
  // Returns only when the forked run is inside its action, so the entry below is sure to find the
  // states in use.
  inside.take();
  bool mine = false;
  try {
    withSchedulerWSInternal<int, int>(run, st, [](auto&) {});
  } catch (const MutexException&) {
    mine = true;
  }
  release.put(1);
  EXPECT_TRUE(mine);
  // Filled after the forked run has returned, so this also makes sure the word has been released
  // before it is read below.
  EXPECT_FALSE(refused.take());
  EXPECT_EQ(st._workerStatesMutex.read(), 0);
}

TEST_F(Core, CancellingFromTheSchedulingThreadDoesNotHang) {
  // Outside a batch wait the gate is already closed: the cancel records the request and raises
  // at once; the queued job still runs in the next wait, whose outcome carries the request.
  poolRun(ParN(2), [](Scheduler<int>& s) {
    job(s, value(1));
    EXPECT_EQ(raised([&] { s._cancelBatch(s._currentBatchId(), Early<int>::early(7)); }), "CancelBatchException");
    EXPECT_EQ(s._waitForCurrentBatch(), Results<int>(FinishedEarly<int>{L::of({1}), 7}));
  });
}

TEST_F(Core, KillingTheCallerEndsTheWorkers) {
  int before = rt::detail::liveThreads();
  auto started = rt::newEmptyMVar<int>();
  auto never = rt::newEmptyMVar<int>();
  auto ended = rt::newEmptyMVar<std::string>();
  // The run gets a thread of its own so that it can be killed while it waits for its workers.
  rt::ThreadId caller = rt::forkIO([=] {
    try {
      poolRun(ParN(3), [=](Scheduler<int>& s) {
        job(s, [=] {
          started.put(1);
          return never.take();  // blocks until the worker is told to end
        });
      });
      ended.put("returned");
    } catch (...) {
      // Looks at the exception being handled, so it must be called inside the catch block.
      bool killed = rt::fromException<rt::ThreadKilled>(rt::SomeException::current()).has_value();
      ended.put(killed ? "killed" : "other");
    }
  });
  // The kill must come after a worker has entered its job; otherwise the test would not cover a
  // blocked worker.
  started.take();
  rt::killThread(caller);
  EXPECT_EQ(ended.take(), "killed");
  // Nothing has been put into never yet, so the blocked worker can only have ended by being told
  // to.
  rt::detail::awaitLiveThreadsAtMost(before);
  // The take was cut off without a value, so the variable is empty and this put does not block.
  never.put(0);
}

TEST(SafeBracketOnError, ReleasesOnlyOnFailureAndKeepsTheUseError) {
  struct Case {
    bool useFails, releaseFails;
    int releases;
    std::string error;
  };
  // Release runs only when use fails. In the last row both fail and the error from use is the one
  // that comes out; an empty text means nothing was thrown.
  const Case cases[] = {
      {false, false, 0, ""},
      {false, true, 0, ""},
      {true, false, 1, "use"},
      {true, true, 1, "use"},
  };
  for (const auto& c : cases) {
    int releases = 0;
    std::string error = raised([&] {
      safeBracketOnError([] { return 5; },
                         [&](int a) {
                           EXPECT_EQ(a, 5);
                           // Counted before the possible failure, so a release that throws is
                           // still seen as one call.
                           ++releases;
                           if (c.releaseFails) base::error("release");
                         },
                         [&](int a) {
                           if (c.useFails) base::error("use");
                           return a + 1;
                         });
    });
    EXPECT_EQ(releases, c.releases);
    EXPECT_EQ(error, c.error);
  }
}
