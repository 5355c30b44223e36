#pragma once
// The public operations: run a scheduler for a strategy, hand it work, end it early, run batches,
// use per-worker states, and traverse whole containers concurrently.
//
// Example:
//   std::vector<int> r = scheduler::withScheduler<int>(scheduler::ParN(4), [](scheduler::Scheduler<int>& s) {
//     for (int i = 1; i <= 3; ++i) scheduler::scheduleWork(s, [i] { return i * i; });
//   });   // {1, 4, 9}
//
// Results come in scheduling order, an early value last. A Scheduler, Batch or SchedulerWS must not
// be used after the run that made it has returned.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/foldable.hpp"
#include "base/identity.hpp"
#include "base/prelude.hpp"
#include "base/traversable.hpp"
#include "scheduler/internal.hpp"

namespace scheduler {

namespace detail {
/// Results newest first to a vector in scheduling order, an early value last.
template <class R>
std::vector<R> orderedList(const Results<R>& r) {
  std::vector<R> out;
  if (auto* f = std::get_if<FinishedEarlyWith<R>>(&r)) {
    out.push_back(f->value);
    return out;
  }
  const base::LazyList<R>& xs =
      std::holds_alternative<Finished<R>>(r) ? std::get<Finished<R>>(r).list : std::get<FinishedEarly<R>>(r).list;
  for (const R& x : xs) out.push_back(x);
  std::reverse(out.begin(), out.end());
  if (auto* f = std::get_if<FinishedEarly<R>>(&r)) out.push_back(f->value);
  return out;
}
template <class R>
std::vector<R> elements(const Results<R>& r) {
  std::vector<R> out;
  if (auto* f = std::get_if<FinishedEarlyWith<R>>(&r)) {
    out.push_back(f->value);
    return out;
  }
  const base::LazyList<R>& xs =
      std::holds_alternative<Finished<R>>(r) ? std::get<Finished<R>>(r).list : std::get<FinishedEarly<R>>(r).list;
  for (const R& x : xs) out.push_back(x);
  if (auto* f = std::get_if<FinishedEarly<R>>(&r)) out.push_back(f->value);
  return out;
}
template <class R>
Results<R> runResults(const Comp& comp, const std::function<void(Scheduler<R>&)>& action) {
  if (comp.isSeq()) return withTrivialSchedulerRIO<R>(action);
  return withSchedulerInternal<R>(comp, scheduleJobs<R>, readResults<R>, action);
}
FAMILY_EXPORT Results<base::Unit> runResults_(const Comp& comp,
                                              const std::function<void(Scheduler<base::Unit>&)>& action);
/// f() as a unit result, whatever f returns.
template <class F>
base::Unit toUnit(F& f) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
    f();
  else
    (void)f();
  return base::Unit{};
}
}  // namespace detail

/// Runs action with a scheduler for comp and gives the jobs' results in scheduling order; after
/// `terminate` x, the results collected until then followed by x; after `terminateWith` x, just x.
template <class R, class F>
std::vector<R> withScheduler(const Comp& comp, F&& action) {
  return detail::orderedList(detail::runResults<R>(comp, std::forward<F>(action)));
}
/// As withScheduler, giving the Results value (list in scheduling order).
template <class R, class F>
Results<R> withSchedulerR(const Comp& comp, F&& action) {
  return reverseResults(detail::runResults<R>(comp, std::forward<F>(action)));
}
/// As withScheduler for jobs whose results are dropped; keeps no result slots.
template <class F>
void withScheduler_(const Comp& comp, F&& action) {
  (void)detail::runResults_(comp, std::forward<F>(action));
}
/// Runs the jobs in the calling thread; terminate returns here and the action goes on, but the
/// recorded outcome is the result.
template <class R, class F>
std::vector<R> withTrivialScheduler(F&& action) {
  return detail::elements(withTrivialSchedulerR<R>(std::forward<F>(action)));
}

/// Schedules a job running f().
template <class R, class F>
void scheduleWork(const Scheduler<R>& s, F f) {
  s._scheduleWorkId([f = std::move(f)](WorkerId) mutable -> R { return f(); });
}
/// Schedules a job running f(); its result, if any, is dropped.
template <class F>
void scheduleWork_(const Scheduler<base::Unit>& s, F f) {
  s._scheduleWorkId([f = std::move(f)](WorkerId) mutable { return detail::toUnit(f); });
}
/// Schedules a job running f(w), w the number of the worker that runs it.
template <class R, class F>
void scheduleWorkId(const Scheduler<R>& s, F f) {
  s._scheduleWorkId([f = std::move(f)](WorkerId w) mutable -> R { return f(w); });
}
/// As scheduleWorkId for unit results.
template <class F>
void scheduleWorkId_(const Scheduler<base::Unit>& s, F f) {
  s._scheduleWorkId([f = std::move(f)](WorkerId w) mutable {
    auto g = [&] { return f(w); };
    return detail::toUnit(g);
  });
}
/// Schedules n jobs, each running f() afresh; nothing for n <= 0.
template <class R, class F>
void replicateWork(const Scheduler<R>& s, std::int64_t n, F f) {
  for (std::int64_t k = n; k >= 1; --k) scheduleWork(s, f);
}
/// As replicateWork, dropping the results.
template <class F>
void replicateWork_(const Scheduler<base::Unit>& s, std::int64_t n, F f) {
  for (std::int64_t k = n; k >= 1; --k) scheduleWork_(s, f);
}
/// Ends the run early; x joins the collected results. In a pool or withScheduler run it raises
/// TerminateEarlyException in the caller (the run receives the outcome); in withTrivialScheduler it
/// returns x.
template <class R>
R terminate(const Scheduler<R>& s, R x) {
  return s._terminate(Early<R>::early(std::move(x)));
}
/// terminate with unit.
inline base::Unit terminate_(const Scheduler<base::Unit>& s) { return s._terminate(Early<base::Unit>::early({})); }
/// Ends the run early; x replaces every result.
template <class R>
R terminateWith(const Scheduler<R>& s, R x) {
  return s._terminate(Early<R>::earlyWith(std::move(x)));
}
/// The scheduler's worker count (1 for the sequential scheduler).
template <class R>
std::int64_t numWorkers(const Scheduler<R>& s) {
  return s._numWorkers;
}

// ---------------------------------------------------------------------------
// Batches

/// The handle of the batch in progress.
template <class R>
Batch<R> getCurrentBatch(const Scheduler<R>& s) {
  BatchId b = s._currentBatchId();
  Batch<R> h;
  h.batchCancel = [s, b](R x) { return s._cancelBatch(b, Early<R>::early(std::move(x))); };
  h.batchCancelWith = [s, b](R x) { return s._cancelBatch(b, Early<R>::earlyWith(std::move(x))); };
  h.batchHasFinished = [s, b] { return s._currentBatchId() != b; };
  return h;
}
/// Cancels the batch with x joining its results; false when it has ended. On a worker pool the
/// cancelling thread gets CancelBatchException instead of true.
template <class R>
bool cancelBatch(const Batch<R>& b, R x) {
  return b.batchCancel(std::move(x));
}
/// cancelBatch with unit.
inline bool cancelBatch_(const Batch<base::Unit>& b) { return b.batchCancel(base::Unit{}); }
/// Cancels the batch with x replacing its results.
template <class R>
bool cancelBatchWith(const Batch<R>& b, R x) {
  return b.batchCancelWith(std::move(x));
}
/// Whether the scheduler has moved on from the handle's batch.
template <class R>
bool hasBatchFinished(const Batch<R>& b) {
  return b.batchHasFinished();
}
/// Runs f(handle), which schedules the batch's jobs, then waits for them; its Results in scheduling
/// order.
template <class R, class F>
Results<R> runBatchR(const Scheduler<R>& s, F&& f) {
  f(getCurrentBatch(s));
  return reverseResults(s._waitForCurrentBatch());
}
/// As runBatchR, as a list with an early value last.
template <class R, class F>
std::vector<R> runBatch(const Scheduler<R>& s, F&& f) {
  f(getCurrentBatch(s));
  return detail::orderedList(s._waitForCurrentBatch());
}
/// As runBatch for unit results.
template <class F>
void runBatch_(const Scheduler<base::Unit>& s, F&& f) {
  f(getCurrentBatch(s));
  (void)s._waitForCurrentBatch();
}

// ---------------------------------------------------------------------------
// Worker states

namespace detail {
template <class S>
void checkStates(const WorkerStates<S>& st, std::int64_t workers) {
  if (workers > static_cast<std::int64_t>(st._workerStatesArray->size()))
    base::error("WorkerStates: the scheduler has more workers than there are states");
}
}  // namespace detail

/// As withScheduler over the states' own strategy; each job may use its worker's state.
template <class S, class R, class F>
std::vector<R> withSchedulerWS(const WorkerStates<S>& states, F&& action) {
  return withSchedulerWSInternal<S, R>(
      [](const Comp& c, const std::function<void(Scheduler<R>&)>& a) { return withScheduler<R>(c, a); }, states,
      [&](SchedulerWS<S, R>& sws) {
        detail::checkStates(states, sws._getScheduler._numWorkers);
        action(sws);
      });
}
/// As withSchedulerR over the states' own strategy.
template <class S, class R, class F>
Results<R> withSchedulerWSR(const WorkerStates<S>& states, F&& action) {
  return withSchedulerWSInternal<S, R>(
      [](const Comp& c, const std::function<void(Scheduler<R>&)>& a) { return withSchedulerR<R>(c, a); }, states,
      [&](SchedulerWS<S, R>& sws) {
        detail::checkStates(states, sws._getScheduler._numWorkers);
        action(sws);
      });
}
/// As withScheduler_ over the states' own strategy.
template <class S, class F>
void withSchedulerWS_(const WorkerStates<S>& states, F&& action) {
  withSchedulerWSInternal<S, base::Unit>(
      [](const Comp& c, const std::function<void(Scheduler<base::Unit>&)>& a) {
        withScheduler_(c, a);
        return base::Unit{};
      },
      states,
      [&](SchedulerWS<S, base::Unit>& sws) {
        detail::checkStates(states, sws._getScheduler._numWorkers);
        action(sws);
      });
}
/// Schedules f(state) with the state of the worker that runs the job.
template <class S, class R, class F>
void scheduleWorkState(const SchedulerWS<S, R>& sws, F f) {
  sws._getScheduler._scheduleWorkId(
      [arr = sws._workerStates._workerStatesArray, f = std::move(f)](WorkerId w) mutable -> R {
        return f(arr->at(static_cast<std::size_t>(w.getWorkerId)));
      });
}
/// As scheduleWorkState for unit results.
template <class S, class F>
void scheduleWorkState_(const SchedulerWS<S, base::Unit>& sws, F f) {
  sws._getScheduler._scheduleWorkId([arr = sws._workerStates._workerStatesArray, f = std::move(f)](WorkerId w) mutable {
    auto g = [&] { return f(arr->at(static_cast<std::size_t>(w.getWorkerId))); };
    return detail::toUnit(g);
  });
}
/// The strategy the states were made for.
template <class S>
const Comp& workerStatesComp(const WorkerStates<S>& st) {
  return st._workerStatesComp;
}
/// The plain scheduler of a SchedulerWS.
template <class S, class R>
const Scheduler<R>& unwrapSchedulerWS(const SchedulerWS<S, R>& sws) {
  return sws._getScheduler;
}

// ---------------------------------------------------------------------------
// Traversals

namespace detail {
template <class B>
[[noreturn]] inline void mismatchedSizes() {
  base::error("Impossible<traverseConcurrently> - Mismatched sizes");
}
/// The elements of a range, or of a structure with base's Foldable, left to right.
template <class TA>
auto elementsOf(const TA& t) {
  if constexpr (std::ranges::input_range<TA>) {
    std::vector<std::ranges::range_value_t<TA>> out;
    for (const auto& x : t) out.push_back(x);
    return out;
  } else {
    return base::toList(t);
  }
}
/// The structure itself when it can be indexed, else its elements in a vector.
template <class TA, class K>
decltype(auto) indexable(const TA& t, K&& keep) {
  if constexpr (std::ranges::random_access_range<const TA> && std::ranges::sized_range<const TA>) {
    return (t);
  } else {
    keep = elementsOf(t);
    return static_cast<const std::remove_cvref_t<K>&>(keep);
  }
}
template <class TA>
using IndexKeep = std::conditional_t<std::ranges::random_access_range<const TA> && std::ranges::sized_range<const TA>,
                                     base::Unit, decltype(elementsOf(std::declval<const TA&>()))>;

/// put(i) for every i in [0, n) on comp's workers. Rather than a queued job per index, each worker
/// runs one job that claims the next index from a shared counter until none is left: the index
/// started next is still always the lowest one not yet started, as it would be with a job per
/// index taken first in first out, so actions that wait on one another complete in exactly the
/// same cases, and nothing is held per index. After a failure no further index is claimed; the
/// run then raises the failure as for any job.
template <class Put>
void claimAll(const Comp& comp, std::size_t n, const Put& put) {
  // Alone on its line: the workers' only shared write.
  struct alignas(64) Claims {
    std::atomic<std::size_t> next{0};
  } c;
  withScheduler_(comp, [&](Scheduler<base::Unit>& s) {
    const auto jobs = static_cast<std::size_t>(std::max<std::int64_t>(1, s._numWorkers));
    for (std::size_t k = 0; k < std::min(jobs, n); ++k)
      s._scheduleWorkId([&c, &put, n](WorkerId) {
        for (;;) {
          rt::interruptionPoint();  // before the claim, so that an index once claimed is run
          const std::size_t i = c.next.fetch_add(1, std::memory_order_relaxed);
          if (i >= n) break;
          try {
            put(i);
          } catch (...) {
            c.next.store(n, std::memory_order_relaxed);  // no further claims
            throw;
          }
        }
        return base::Unit{};
      });
  });
}
/// gen(i) for every i in [0, n), concurrently by comp, in index order. Each index writes its own
/// result in place; a completed run has run every index, so plain values need no mark of being
/// written.
template <class R, class G>
std::vector<R> perElement(const Comp& comp, std::size_t n, const G& gen) {
  if constexpr (std::is_trivially_default_constructible_v<R> && std::is_trivially_copyable_v<R> &&
                !std::is_same_v<R, bool>) {
    std::vector<R> out(n);
    R* at = out.data();
    claimAll(comp, n, [&gen, at](std::size_t i) { at[i] = gen(i); });
    return out;
  } else {
    std::vector<std::optional<R>> slots(n);
    claimAll(comp, n, [&gen, &slots](std::size_t i) { slots[i].emplace(gen(i)); });
    std::vector<R> out;
    out.reserve(n);
    for (auto& r : slots) {
      if (!r) mismatchedSizes<R>();
      out.push_back(std::move(*r));
    }
    return out;
  }
}
}  // namespace detail

/// f over every element of a structure with base's Traversable instance (std::vector among them),
/// concurrently by comp; the structure of the results, same shape, in element order.
template <class TA, class F>
auto traverseConcurrently(const Comp& comp, F f, const TA& t) {
  using A = base::ElemOf<TA>;
  using R = std::decay_t<std::invoke_result_t<F&, const A&>>;
  detail::IndexKeep<TA> keep;
  const auto& xs = detail::indexable(t, keep);
  // By position: a std::vector<bool> gives its elements as temporaries.
  std::vector<R> rs =
      detail::perElement<R>(comp, std::ranges::size(xs), [&f, &xs](std::size_t i) -> R { return f(xs[i]); });
  if constexpr (std::is_same_v<TA, std::vector<A>>) {
    return rs;
  } else {
    // Positions are refilled left to right from the results, which come in the same order.
    std::size_t i = 0;
    return base::traverse<base::IdentityF>(
               [&](const A&) {
                 if (i >= rs.size()) detail::mismatchedSizes<R>();
                 return base::Identity<R>{rs[i++]};
               },
               t)
        .runIdentity;
  }
}
/// f over every element of a range or a structure with base's Foldable instance, for its effects.
template <class TA, class F>
void traverseConcurrently_(const Comp& comp, F f, const TA& t) {
  detail::IndexKeep<TA> keep;
  const auto& xs = detail::indexable(t, keep);
  detail::claimAll(comp, std::ranges::size(xs), [&f, &xs](std::size_t i) {
    auto g = [&] { return f(xs[i]); };
    (void)detail::toUnit(g);
  });
}
/// n runs of f, concurrently; the results in scheduling order.
template <class F, class R = std::decay_t<std::invoke_result_t<F&>>>
std::vector<R> replicateConcurrently(const Comp& comp, std::int64_t n, F f) {
  return detail::perElement<R>(comp, n > 0 ? static_cast<std::size_t>(n) : 0, [&f](std::size_t) { return f(); });
}
/// n runs of f for their effects.
template <class F>
void replicateConcurrently_(const Comp& comp, std::int64_t n, F f) {
  detail::claimAll(comp, n > 0 ? static_cast<std::size_t>(n) : 0, [&f](std::size_t) { (void)detail::toUnit(f); });
}

}  // namespace scheduler
