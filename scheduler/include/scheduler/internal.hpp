#pragma once
// The machinery under the public operations: a run over a worker pool, the sequential scheduler,
// result-order helpers and the worker-state core.
//
// A job that never reaches an interruption point of the runtime (a blocking rt call or
// rt::interruptionPoint()) cannot be stopped before it ends: a run that ends early or fails waits
// for such a job to finish before it returns.
#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/lazy_list.hpp"
#include "base/prelude.hpp"
#include "rt/exception.hpp"
#include "rt/ioref.hpp"
#include "rt/thread.hpp"
#include "scheduler/computation.hpp"
#include "scheduler/detail/core.hpp"
#include "scheduler/queue.hpp"
#include "scheduler/types.hpp"

namespace scheduler {

/// How a run hands a job to its workers (scheduleJobs or scheduleJobs_).
template <class R>
using JobScheduler = std::function<void(const Jobs&, std::function<R(WorkerId)>)>;
/// How a run reads its results from the queue (readResults, or nothing).
template <class R>
using ResultsReader = std::function<base::LazyList<R>(const JQueue&)>;

/// Schedules a job that stores its result, computed by the worker that runs it.
template <class R>
void scheduleJobs(const Jobs& jobs, std::function<R(WorkerId)> f) {
  detail::submitJob(jobs, mkJob<R>([&f](auto store) -> JobFn {
                      return [f = std::move(f), store = std::move(store)](WorkerId w) { store(f(w)); };
                    }));
}
/// Schedules a job whose result is computed and dropped.
template <class R>
void scheduleJobs_(const Jobs& jobs, std::function<R(WorkerId)> f) {
  detail::submitJob(jobs, Job{nullptr, [f = std::move(f)](WorkerId w) { (void)f(w); }});
}

/// The list reversed, early value kept in its place.
template <class R>
Results<R> reverseResults(const Results<R>& r) {
  auto rev = [](const base::LazyList<R>& xs) {
    base::LazyList<R> out;
    for (const R& x : xs) out = base::LazyList<R>::cons(x, std::move(out));
    return out;
  };
  if (auto* f = std::get_if<Finished<R>>(&r)) return Finished<R>{rev(f->list)};
  if (auto* f = std::get_if<FinishedEarly<R>>(&r)) return FinishedEarly<R>{rev(f->list), f->value};
  return r;
}
/// The list with the early value first: `FinishedEarly xs x` gives x : xs.
template <class R>
base::LazyList<R> resultsToList(const Results<R>& r) {
  if (auto* f = std::get_if<Finished<R>>(&r)) return f->list;
  if (auto* f = std::get_if<FinishedEarly<R>>(&r)) return base::LazyList<R>::cons(f->value, f->list);
  return base::LazyList<R>::singleton(std::get<FinishedEarlyWith<R>>(r).value);
}

namespace detail {

/// The result-typed cells of a run.
template <class R>
struct TypedCells {
  rt::IORef<std::optional<Results<R>>> early{std::nullopt};
  rt::IORef<std::optional<Early<R>>> batchEarly{std::nullopt};
};

template <class R>
Results<R> fromBatchEarly(const std::optional<Early<R>>& e, base::LazyList<R> list) {
  if (!e) return Finished<R>{std::move(list)};
  if (e->with) return FinishedEarlyWith<R>{e->value};
  return FinishedEarly<R>{std::move(list), e->value};
}

template <class R>
Scheduler<R> buildScheduler(const CoreRun& run, const TypedCells<R>& cells, JobScheduler<R> submit,
                            ResultsReader<R> collect, std::vector<rt::ThreadId> tids) {
  Scheduler<R> s;
  s._numWorkers = run.jobs.jobsNumWorkers;
  s._scheduleWorkId = [jobs = run.jobs, submit](std::function<R(WorkerId)> f) { submit(jobs, std::move(f)); };
  s._terminate = [run, cells, collect](Early<R> e) -> R {
    std::optional<Results<R>> outcome;
    if (e.with)
      outcome = FinishedEarlyWith<R>{e.value};
    else
      outcome = FinishedEarly<R>{collect(run.jobs.jobsQueue), e.value};
    terminateEarly(run, [&] { cells.early.write(std::move(outcome)); });
  };
  s._waitForCurrentBatch = [run, cells, collect, tids]() {
    base::LazyList<R> list;
    waitForBatch(run, tids, [&] { list = collect(run.jobs.jobsQueue); });
    auto e = cells.batchEarly.atomicModify([](const auto& old) { return std::make_pair(std::nullopt, old); });
    return fromBatchEarly<R>(e, std::move(list));
  };
  s._earlyResults = [cells] { return cells.early.read(); };
  s._currentBatchId = [batch = run.batch] { return BatchId{batch.read()}; };
  s._cancelBatch = [run, cells](BatchId id, Early<R> e) {
    return cancelBatch(run, id, [&] { cells.batchEarly.write(std::move(e)); });
  };
  s._batchEarly = [cells] { return cells.batchEarly.read(); };
  return s;
}

}  // namespace detail

/// A whole run over a worker pool: workers start masked, jobs run only once action returns (or
/// waits for a batch), results come from collect, most recent first. A failing job's exception is
/// raised here after every worker has been told to end.
template <class R>
Results<R> withSchedulerInternal(const Comp& comp, JobScheduler<R> submit, ResultsReader<R> collect,
                                 const std::function<void(Scheduler<R>&)>& action) {
  detail::CoreRun run = detail::initCore(comp);
  detail::TypedCells<R> cells;
  std::optional<Scheduler<R>> s;  // jobs may use it until the workers are gone
  detail::WaitEnd end = detail::runCore(comp, run, [&](const std::vector<rt::ThreadId>& tids) {
    s.emplace(detail::buildScheduler<R>(run, cells, submit, collect, tids));
    action(*s);
  });
  if (end == detail::WaitEnd::TerminateEarly) {
    std::optional<Results<R>> r = cells.early.read();
    if (!r) base::error("Impossible: uninitialized early termination value");
    return std::move(*r);
  }
  std::optional<Early<R>> e = cells.batchEarly.read();
  if (e && e->with) return FinishedEarlyWith<R>{e->value};
  return detail::fromBatchEarly<R>(e, collect(run.jobs.jobsQueue));
}

/// `bracketOnError` that never loses the use step's exception: release runs (uninterruptibly, its
/// own exceptions dropped) only when use fails.
template <class A, class Rel, class Use>
auto safeBracketOnError(A&& acquire, Rel&& release, Use&& use) {
  return rt::mask([&](rt::Restore restore) {
    auto a = acquire();
    try {
      return restore([&] { return use(a); });
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      rt::uninterruptibleMask_([&] {
        try {
          release(a);
        } catch (abi::__forced_unwind&) {
          throw;
        } catch (...) {
        }
      });
      throw;
    }
  });
}

// ---------------------------------------------------------------------------
// The sequential scheduler

namespace detail {

template <class R>
struct TrivialCells {
  rt::IORef<base::LazyList<R>> results{base::LazyList<R>()};
  rt::AtomicCell<std::int64_t> batch{0};
  TypedCells<R> typed;
};

template <class R>
base::LazyList<R> takeList(const rt::IORef<base::LazyList<R>>& r) {
  return r.atomicModify([](const base::LazyList<R>& old) { return std::make_pair(base::LazyList<R>(), old); });
}

template <class R>
Scheduler<R> trivialScheduler(const TrivialCells<R>& c, bool raises) {
  Scheduler<R> s;
  s._numWorkers = 1;
  s._scheduleWorkId = [c](std::function<R(WorkerId)> f) {
    R r = f(WorkerId{0});
    c.results.atomicModify(
        [&](const base::LazyList<R>& xs) { return std::make_pair(base::LazyList<R>::cons(r, xs), 0); });
  };
  s._terminate = [c, raises](Early<R> e) -> R {
    c.batch.fetchAdd(1);
    if (e.with)
      c.typed.early.write(Results<R>(FinishedEarlyWith<R>{e.value}));
    else
      c.typed.early.write(Results<R>(FinishedEarly<R>{takeList(c.results), e.value}));
    if (raises) rt::throwIO(TerminateEarlyException());
    return e.value;
  };
  s._waitForCurrentBatch = [c] {
    c.batch.fetchAdd(1);
    auto e = c.typed.batchEarly.atomicModify([](const auto& old) { return std::make_pair(std::nullopt, old); });
    return fromBatchEarly<R>(e, takeList(c.results));
  };
  s._earlyResults = [c] { return c.typed.early.read(); };
  s._currentBatchId = [c] { return BatchId{c.batch.read()}; };
  s._cancelBatch = [c](BatchId id, Early<R> e) {
    if (c.batch.compareAndSwap(id.getBatchId, id.getBatchId + 1) != id.getBatchId) return false;
    c.typed.batchEarly.write(std::move(e));
    return true;
  };
  s._batchEarly = [c] {
    return c.typed.batchEarly.atomicModify([](const auto& old) { return std::make_pair(std::nullopt, old); });
  };
  return s;
}

template <class R>
Results<R> trivialOutcome(const TrivialCells<R>& c) {
  if (auto r = c.typed.early.read()) return std::move(*r);
  auto e = c.typed.batchEarly.atomicModify([](const auto& old) { return std::make_pair(std::nullopt, old); });
  if (e && e->with) return FinishedEarlyWith<R>{e->value};
  return fromBatchEarly<R>(e, takeList(c.results));
}

}  // namespace detail

/// Runs every job at once in the calling thread as worker 0; `_terminate` raises
/// TerminateEarlyException, which ends the action. Results most recent first.
template <class R>
Results<R> withTrivialSchedulerRIO(const std::function<void(Scheduler<R>&)>& action) {
  detail::TrivialCells<R> c;
  Scheduler<R> s = detail::trivialScheduler<R>(c, true);
  try {
    action(s);
  } catch (const TerminateEarlyException&) {
  }
  return detail::trivialOutcome(c);
}
/// As withTrivialSchedulerRIO, but `_terminate` returns its value and the action goes on; nothing
/// is caught. Results in scheduling order.
template <class R>
Results<R> withTrivialSchedulerR(const std::function<void(Scheduler<R>&)>& action) {
  detail::TrivialCells<R> c;
  Scheduler<R> s = detail::trivialScheduler<R>(c, false);
  action(s);
  return reverseResults(detail::trivialOutcome(c));
}
/// A stateless sequential scheduler for unit results.
FAMILY_EXPORT const Scheduler<base::Unit>& trivialScheduler_();

// ---------------------------------------------------------------------------
// Per-worker state

/// One state per worker of comp, made by maker for workers 0, 1, ... in order.
template <class S, class Maker>
WorkerStates<S> initWorkerStates(const Comp& comp, Maker&& maker) {
  std::int64_t n = getCompWorkers(comp);
  auto states = std::make_shared<std::vector<S>>();
  states->reserve(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  for (std::int64_t i = 0; i < n; ++i) states->push_back(maker(WorkerId{i}));
  return WorkerStates<S>{comp, std::move(states), rt::AtomicCell<std::int64_t>(0)};
}

/// Runs `run(comp, action')` with the states held for the whole run; a second simultaneous use
/// raises MutexException instead of waiting.
template <class S, class R, class Run, class Action>
auto withSchedulerWSInternal(Run&& run, const WorkerStates<S>& states, Action&& action) {
  return rt::mask([&](rt::Restore restore) {
    std::int64_t prev = states._workerStatesMutex.fetchOr(1);
    struct Release {
      const WorkerStates<S>& st;
      std::int64_t prev;
      ~Release() {
        if (prev == 0) st._workerStatesMutex.fetchAnd(0);
      }
    } release{states, prev};
    return restore([&] {
      if (prev == 1) rt::throwIO(MutexException());
      return run(states._workerStatesComp, [&](Scheduler<R>& s) {
        SchedulerWS<S, R> sws{states, s};
        action(sws);
      });
    });
  });
}

}  // namespace scheduler
