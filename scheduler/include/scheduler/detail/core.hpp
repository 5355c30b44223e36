#pragma once
// The erased worker-pool core: workers, the pending counter, the status cell, batch waits and
// cancellation. The typed faces in scheduler/internal.hpp keep the result-typed cells and call in.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/export.hpp"
#include "rt/ioref.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"
#include "scheduler/computation.hpp"
#include "scheduler/queue.hpp"
#include "scheduler/types.hpp"

namespace scheduler {

/// What the thread that schedules shares with the workers of one run.
struct Jobs {
  std::int64_t jobsNumWorkers;
  JQueue jobsQueue;
  rt::AtomicCell<std::int64_t> jobsQueueCount;
  rt::MVar<SchedulerStatus> jobsSchedulerStatus;
};

namespace detail {

/// How a wait for the workers ended when no job failed.
enum class WaitEnd { Idle, Cancelled, TerminateEarly };

/// The untyped state of one run: the Jobs record and the batch number.
struct CoreRun {
  Jobs jobs;
  rt::AtomicCell<std::int64_t> batch;
};

/// A new run's state for `comp` (worker count, closed queue, counter 1, empty status, batch 0).
FAMILY_EXPORT CoreRun initCore(const Comp& comp);
/// Adds 1 to the counter and pushes the job.
FAMILY_EXPORT void submitJob(const Jobs& jobs, Job job);
/// The core of a run: spawns the workers masked, runs action on their ids, then closes the run and
/// waits for the workers' report; kills the workers before it returns or raises. A job's failure
/// (other than the core's own exceptions) is raised as the job raised it.
FAMILY_EXPORT WaitEnd runCore(const Comp& comp, const CoreRun& run,
                              const std::function<void(const std::vector<rt::ThreadId>&)>& action);
/// Ends the current batch: opens the gate, waits for the workers, then resets for the next batch,
/// calling collect at the point where the batch's results are read.
FAMILY_EXPORT WaitEnd waitForBatch(const CoreRun& run, const std::vector<rt::ThreadId>& workers,
                                   const std::function<void()>& collect);
/// Cancels batch `id` when it is current: store() records the early request, then
/// CancelBatchException is raised. False for a stale id.
FAMILY_EXPORT bool cancelBatch(const CoreRun& run, BatchId id, const std::function<void()>& store);
/// Raises TerminateEarlyException after `record` has stored the outcome and the batch advanced.
[[noreturn]] FAMILY_EXPORT void terminateEarly(const CoreRun& run, const std::function<void()>& record);

}  // namespace detail

/// Forks one worker per element of the strategy's capability list, masked, in worker-number order.
FAMILY_EXPORT std::vector<rt::ThreadId> spawnWorkers(const Jobs& jobs, const Comp& comp);
/// The loop of worker w: take a job, run it unmasked, count the jobs it ran down before it waits;
/// report idle or failure.
FAMILY_EXPORT void runWorker(const rt::Restore& unmask, WorkerId w, const JQueue& queue,
                             const rt::AtomicCell<std::int64_t>& count, const rt::MVar<SchedulerStatus>& status);
/// Throws WorkerTerminateException (asynchronously) to each worker in order, waiting for delivery.
FAMILY_EXPORT void terminateWorkers(const std::vector<rt::ThreadId>& ids);

}  // namespace scheduler
