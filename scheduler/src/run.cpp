/*
 * Runs an action whose jobs yield only units, on the trivial scheduler for a sequential strategy
 * and on real workers otherwise.
 */
#include "scheduler/run.hpp"

namespace scheduler::detail {

Results<base::Unit> runResults_(const Comp& comp, const std::function<void(Scheduler<base::Unit>&)>& action) {
  if (comp.isSeq()) return withTrivialSchedulerRIO<base::Unit>(action);
  // The collector ignores the queue and returns an empty list, as units carry nothing worth
  // gathering.
  return withSchedulerInternal<base::Unit>(
      comp, scheduleJobs_<base::Unit>, [](const JQueue&) { return base::LazyList<base::Unit>(); }, action);
}

}  // namespace scheduler::detail
