#include "scheduler/detail/core.hpp"

#include <cxxabi.h>

#include <exception>
#include <optional>

namespace scheduler {

namespace {

template <class E>
bool isAsync(const rt::SomeException& e) {
  return rt::asyncExceptionFromException<E>(e).has_value();
}

// What a worker does with a failed status report: end quietly, go on, or end with it.
enum class Next { Loop, Stop };
Next afterFailedReport(const rt::SomeException& e2) {
  if (isAsync<WorkerTerminateException>(e2)) return Next::Stop;
  if (isAsync<CancelBatchException>(e2)) return Next::Loop;
  e2.rethrow();
}

std::optional<rt::SomeException> report(const rt::MVar<SchedulerStatus>& status, SchedulerStatus s) {
  try {
    status.put(std::move(s));
    return std::nullopt;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return rt::SomeException::current();
  }
}

detail::WaitEnd fromStatus(const SchedulerStatus& s) {
  if (s.isIdle()) return detail::WaitEnd::Idle;
  const rt::SomeException& e = s.failure->exception();
  if (e.exactly<TerminateEarlyException>()) return detail::WaitEnd::TerminateEarly;
  if (e.exactly<CancelBatchException>()) return detail::WaitEnd::Cancelled;
  e.rethrow();
}

// The closing job: its own decrement and the worker's remove the unit the waiting thread held.
void pushClosingJob(const Jobs& jobs) {
  detail::submitJob(jobs, Job{nullptr, [count = jobs.jobsQueueCount](WorkerId) { count.fetchSub(1); }});
}

}  // namespace

namespace detail {

CoreRun initCore(const Comp& comp) {
  std::int64_t n = getCompWorkers(comp);
  return CoreRun{Jobs{n, newJQueue(), rt::AtomicCell<std::int64_t>(1), rt::MVar<SchedulerStatus>()},
                 rt::AtomicCell<std::int64_t>(0)};
}

void submitJob(const Jobs& jobs, Job job) {
  jobs.jobsQueueCount.fetchAdd(1);
  pushJQueue(jobs.jobsQueue, std::move(job));
}

WaitEnd runCore(const Comp& comp, const CoreRun& run,
                const std::function<void(const std::vector<rt::ThreadId>&)>& action) {
  return rt::mask([&](rt::Restore restore) {
    std::vector<rt::ThreadId> tids = spawnWorkers(run.jobs, comp);
    auto use = [&] {
      try {
        action(tids);
      } catch (const TerminateEarlyException&) {
        return WaitEnd::TerminateEarly;
      }
      pushClosingJob(run.jobs);
      unblockPopJQueue(run.jobs.jobsQueue);
      SchedulerStatus s = run.jobs.jobsSchedulerStatus.take();
      return fromStatus(s);
    };
    WaitEnd end;
    try {
      end = restore(use);
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      rt::uninterruptibleMask_([&] { terminateWorkers(tids); });
      throw;
    }
    rt::uninterruptibleMask_([&] { terminateWorkers(tids); });
    return end;
  });
}

WaitEnd waitForBatch(const CoreRun& run, const std::vector<rt::ThreadId>& workers,
                     const std::function<void()>& collect) {
  const Jobs& jobs = run.jobs;
  pushClosingJob(jobs);
  unblockPopJQueue(jobs.jobsQueue);
  SchedulerStatus s = jobs.jobsSchedulerStatus.take();
  WaitEnd end = fromStatus(s);
  if (end == WaitEnd::Idle) {
    blockPopJQueue(jobs.jobsQueue);
    run.batch.fetchAdd(1);
  } else if (end == WaitEnd::Cancelled) {
    clearPendingJQueue(jobs.jobsQueue);
    for (const auto& w : workers) rt::throwTo(w, rt::asyncExceptionToException(CancelBatchException()));
  } else {
    rt::throwIO(TerminateEarlyException());
  }
  collect();
  jobs.jobsQueueCount.write(1);
  return end;
}

bool cancelBatch(const CoreRun& run, BatchId id, const std::function<void()>& store) {
  if (run.batch.compareAndSwap(id.getBatchId, id.getBatchId + 1) != id.getBatchId) return false;
  // Outside a batch wait the gate is closed already: there is nothing to take, and waiting for
  // someone to open it would hang the caller.
  (void)tryBlockPopJQueue(run.jobs.jobsQueue);
  store();
  rt::throwIO(CancelBatchException());
}

void terminateEarly(const CoreRun& run, const std::function<void()>& record) {
  run.batch.fetchAdd(1);
  record();
  rt::throwIO(TerminateEarlyException());
}

}  // namespace detail

std::vector<rt::ThreadId> spawnWorkers(const Jobs& jobs, const Comp& comp) {
  std::int64_t n = jobs.jobsNumWorkers;
  std::vector<std::int64_t> caps;
  bool pinned = comp.kind() == Comp::Kind::ParOn;
  if (comp.isSeq())
    caps = {1};
  else if (pinned && !comp.isPar())
    caps = comp.capabilities();
  else
    for (std::int64_t i = 1; i <= n; ++i) caps.push_back(i);
  std::int64_t ncap = rt::getNumCapabilities();
  std::vector<rt::ThreadId> tids;
  tids.reserve(caps.size());
  try {
    for (std::size_t k = 0; k < caps.size(); ++k) {
      // Each worker holds its own handles of the cells it waits on.
      auto body = [q = jobs.jobsQueue, c = jobs.jobsQueueCount, s = jobs.jobsSchedulerStatus,
                   w = WorkerId{static_cast<std::int64_t>(k)}](rt::Restore unmask) { runWorker(unmask, w, q, c, s); };
      if (pinned)
        tids.push_back(rt::forkOnWithUnmask(static_cast<int>(((caps[k] % ncap) + ncap) % ncap), body));
      else
        tids.push_back(rt::forkIOWithUnmask(body));
    }
  } catch (...) {
    rt::uninterruptibleMask_([&] { terminateWorkers(tids); });
    throw;
  }
  return tids;
}

void runWorker(const rt::Restore& unmask, WorkerId w, const JQueue& queue, const rt::AtomicCell<std::int64_t>& count,
               const rt::MVar<SchedulerStatus>& status) {
  struct Held {
    void* p = nullptr;
    ~Held() { detail::letGoHeld(p); }
  } held;
  // The jobs this worker has finished and not yet counted down. They are counted down together
  // when it finds no job to take, before it waits: the counter then reaches zero only once every
  // worker has, which is when the last job has finished, and the workers do not all contend on
  // it for every job. A batch cancellation resets the counter, so what was not counted is dropped.
  std::int64_t done = 0;
  for (;;) {
    std::optional<rt::SomeException> err;
    bool last = false;
    try {
      if (JobFn f = detail::popJQueueHeld(queue, held.p, done == 0)) {
        unmask([&] { f(w); });
        ++done;
      } else {
        last = count.fetchSub(done) == done;
        done = 0;
      }
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      err = rt::SomeException::current();
    }
    if (!err) {
      if (!last) continue;
      if (auto e2 = report(status, SchedulerStatus{})) {
        if (afterFailedReport(*e2) == Next::Stop) return;
        done = 0;
      }
      continue;
    }
    if (isAsync<WorkerTerminateException>(*err)) return;
    if (isAsync<CancelBatchException>(*err)) {
      done = 0;
      continue;
    }
    auto e2 = report(status, SchedulerStatus{WorkerException(*err)});
    if (err->exactly<rt::SomeAsyncException>()) err->rethrow();
    if (e2) {
      if (afterFailedReport(*e2) == Next::Stop) return;
      done = 0;
    }
  }
}

void terminateWorkers(const std::vector<rt::ThreadId>& ids) {
  for (const auto& id : ids) rt::throwTo(id, rt::asyncExceptionToException(WorkerTerminateException()));
}

}  // namespace scheduler
