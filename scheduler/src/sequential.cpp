/*
 * Provides one shared scheduler without queue or threads: scheduling a job runs it at once on the
 * caller's thread, as worker 0.
 */
#include "scheduler/internal.hpp"

namespace scheduler {

const Scheduler<base::Unit>& trivialScheduler_() {
  // Built on first use, which the language makes thread-safe, and never deleted, so the returned
  // reference stays valid until the process ends.
  static const Scheduler<base::Unit>* s = [] {
    auto* t = new Scheduler<base::Unit>;
    t->_numWorkers = 1;
    t->_scheduleWorkId = [](std::function<base::Unit(WorkerId)> f) { (void)f(WorkerId{0}); };
    t->_terminate = [](Early<base::Unit>) { return base::Unit{}; };
    // A job has already run when scheduling returns, so there is nothing to wait for.
    t->_waitForCurrentBatch = [] { return Results<base::Unit>(Finished<base::Unit>{}); };
    t->_earlyResults = [] { return std::optional<Results<base::Unit>>(); };
    t->_currentBatchId = [] { return BatchId{0}; };
    t->_cancelBatch = [](BatchId, Early<base::Unit>) { return false; };
    t->_batchEarly = [] { return std::optional<Early<base::Unit>>(); };
    return t;
  }();
  return *s;
}

}  // namespace scheduler
