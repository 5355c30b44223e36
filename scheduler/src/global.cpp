/*
 * Keeps a pool of workers alive between uses. Its scheduler sits in an MVar while idle;
 * withGlobalScheduler_ takes it, runs the action and puts it back, so one caller holds it at a
 * time. After an exception or an early ending the pool is swapped for a fresh one, and the IORef
 * of thread ids is updated to match.
 */
#include "scheduler/global.hpp"

#include <cxxabi.h>

#include "scheduler/run.hpp"

namespace scheduler {

namespace {

struct Pool {
  Scheduler<base::Unit> scheduler;
  std::vector<rt::ThreadId> tids;
};

Pool startPool(const Comp& comp) {
  detail::CoreRun run = detail::initCore(comp);
  detail::TypedCells<base::Unit> cells;
  std::vector<rt::ThreadId> tids = rt::mask_([&] { return spawnWorkers(run.jobs, comp); });
  try {
    Scheduler<base::Unit> s = detail::buildScheduler<base::Unit>(
        run, cells, scheduleJobs_<base::Unit>, [](const JQueue&) { return base::LazyList<base::Unit>(); }, tids);
    return Pool{std::move(s), std::move(tids)};
  } catch (...) {
    rt::uninterruptibleMask_([&] { terminateWorkers(tids); });
    throw;
  }
}

// Starts the new workers before ending the old ones, then parks the new scheduler.
void replacePool(const GlobalScheduler& gs) {
  Pool p = startPool(gs.globalSchedulerComp);
  std::vector<rt::ThreadId> old = gs.globalSchedulerThreadIdsRef.atomicModify(
      [&](const std::vector<rt::ThreadId>& o) { return std::make_pair(p.tids, o); });
  terminateWorkers(old);
  // The cell is empty here, because withGlobalScheduler_ took the old scheduler out.
  gs.globalSchedulerMVar.put(std::move(p.scheduler));
}

}  // namespace

GlobalScheduler newGlobalScheduler(const Comp& comp) {
  Pool p = startPool(comp);
  rt::IORef<std::vector<rt::ThreadId>> ref(p.tids);
  rt::MVar<Scheduler<base::Unit>> cell(std::move(p.scheduler));
  // A shared_ptr to null still runs its deleter when the last copy goes. It reads ref at that
  // moment, so after a replacement it ends the new workers, not the first ones.
  auto owner = std::shared_ptr<const void>(
      nullptr, [ref](const void*) { rt::uninterruptibleMask_([&] { terminateWorkers(ref.read()); }); });
  return GlobalScheduler{comp, std::move(cell), std::move(ref), std::move(owner)};
}

const GlobalScheduler& globalScheduler() {
  static const GlobalScheduler* gs = new GlobalScheduler(newGlobalScheduler(Par()));
  return *gs;
}

void withGlobalScheduler_(const GlobalScheduler& gs, const std::function<void(Scheduler<base::Unit>&)>& action) {
  rt::mask([&](rt::Restore restore) {
    // Does not block: a nested or concurrent call finds the cell empty and goes through
    // withScheduler_ instead, where waiting would hang a nested call.
    std::optional<Scheduler<base::Unit>> s = gs.globalSchedulerMVar.tryTake();
    if (!s) {
      restore([&] { withScheduler_(gs.globalSchedulerComp, action); });
      return;
    }
    std::optional<Results<base::Unit>> early;
    try {
      restore([&] {
        // An early ending (by the action or a job) is not the caller's failure: it only retires the
        // pool.
        try {
          action(*s);
          early = s->_earlyResults();
          // The batch is waited for before the scheduler goes back to the cell for the next
          // caller.
          if (!early) (void)s->_waitForCurrentBatch();
        } catch (const TerminateEarlyException&) {
          early = s->_earlyResults();
          if (!early) throw;
        }
      });
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      replacePool(gs);
      throw;
    }
    if (early)
      replacePool(gs);
    else
      gs.globalSchedulerMVar.put(std::move(*s));
  });
}

}  // namespace scheduler
