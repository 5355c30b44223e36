#pragma once
// A pool of workers kept alive between calls, for short bursts of unit-result work.
#include <functional>
#include <memory>
#include <vector>

#include "base/export.hpp"
#include "base/prelude.hpp"
#include "rt/ioref.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"
#include "scheduler/computation.hpp"
#include "scheduler/types.hpp"

namespace scheduler {

/// A reusable pool: its scheduler is parked in the cell while free. Copies share the pool; its
/// workers end when the last copy goes. The workers never hold the pool.
struct GlobalScheduler {
  Comp globalSchedulerComp;
  rt::MVar<Scheduler<base::Unit>> globalSchedulerMVar;
  rt::IORef<std::vector<rt::ThreadId>> globalSchedulerThreadIdsRef;
  /// Ends the workers listed in the reference when the last copy goes.
  std::shared_ptr<const void> owner;
};

/// A new pool for comp with its workers running (one free worker for Seq).
FAMILY_EXPORT GlobalScheduler newGlobalScheduler(const Comp& comp);
/// The process-wide pool for `Par`, made on first use and never destroyed.
FAMILY_EXPORT const GlobalScheduler& globalScheduler();
/// Runs action on the pooled scheduler and waits for its jobs. A caller that finds the pool busy
/// (another thread, or a nested call) runs on a private scheduler of the same strategy instead of
/// waiting. After an early ending or an exception the pool is replaced by a fresh one.
FAMILY_EXPORT void withGlobalScheduler_(const GlobalScheduler& gs,
                                        const std::function<void(Scheduler<base::Unit>&)>& action);

}  // namespace scheduler
