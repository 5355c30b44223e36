#include "scheduler/queue.hpp"

namespace scheduler {

namespace {
using JobList = detail::PList<std::shared_ptr<const Job>>;
// The job's function without copying its closure: a shared pointer fits in place.
JobFn functionOf(const std::shared_ptr<const Job>& j) {
  return [j](WorkerId w) { j->fn(w); };
}
}  // namespace

JQueue newJQueue() {
  rt::MVar<base::Unit> gate;
  rt::MVar<base::Unit> baton;
  return JQueue{rt::IORef<Queue>(Queue{{}, {}, {}, baton}), gate};
}

void pushJQueue(const JQueue& q, Job j) {
  rt::MVar<base::Unit> fresh;
  auto job = std::make_shared<const Job>(std::move(j));
  rt::MVar<base::Unit> old = q.jqQueueRef.atomicModify([&](const Queue& s) {
    auto results = job->slot ? detail::PList<detail::SlotP>::cons(job->slot, s.qResults) : s.qResults;
    return std::make_pair(Queue{s.qQueue, JobList::cons(job, s.qStack), std::move(results), fresh}, s.qBaton);
  });
  old.put(base::Unit{});
}

namespace {
// popQueue's step, giving the shared job: copyable, as a compare-and-swap result must be.
std::optional<std::pair<std::shared_ptr<const Job>, Queue>> popShared(const Queue& s) {
  if (!s.qQueue.empty()) return std::make_pair(s.qQueue.head(), Queue{s.qQueue.tail(), s.qStack, s.qResults, s.qBaton});
  if (s.qStack.empty()) return std::nullopt;
  JobList rev = s.qStack.reverse();
  return std::make_pair(rev.head(), Queue{rev.tail(), {}, s.qResults, s.qBaton});
}
}  // namespace

std::optional<std::pair<JobFn, Queue>> popQueue(const Queue& s) {
  auto next = popShared(s);
  if (!next) return std::nullopt;
  return std::make_pair(functionOf(next->first), std::move(next->second));
}

JobFn popJQueue(const JQueue& q) {
  rt::MVar<base::Unit> gate = q.jqLock;  // our own handle: we may block on it
  for (;;) {
    gate.read();
    // Either the job, or the baton of the snapshot we found empty (a later push fills it).
    using Taken = std::pair<std::shared_ptr<const Job>, std::optional<rt::MVar<base::Unit>>>;
    auto [job, baton] = q.jqQueueRef.atomicModify([](const Queue& s) {
      auto next = popShared(s);
      if (next) return std::make_pair(std::move(next->second), Taken{std::move(next->first), std::nullopt});
      return std::make_pair(s, Taken{nullptr, s.qBaton});
    });
    if (!baton) return functionOf(job);
    baton->read();
  }
}

void blockPopJQueue(const JQueue& q) { q.jqLock.take(); }
void unblockPopJQueue(const JQueue& q) { q.jqLock.put(base::Unit{}); }

void clearPendingJQueue(const JQueue& q) {
  q.jqQueueRef.atomicModify([](const Queue& s) { return std::make_pair(Queue{{}, {}, s.qResults, s.qBaton}, 0); });
}

namespace detail {
std::vector<SlotP> takeResultSlots(const JQueue& q) {
  PList<SlotP> r = q.jqQueueRef.atomicModify([](const Queue& s) {
    return std::make_pair(Queue{{}, {}, {}, s.qBaton}, s.qResults);
  });
  std::vector<SlotP> out;
  r.forEach([&](const SlotP& p) { out.push_back(p); });
  return out;
}
}  // namespace detail

}  // namespace scheduler
