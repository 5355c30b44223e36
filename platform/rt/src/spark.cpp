// The spark pool: one bounded queue a capability, worker threads that steal from every queue, and
// a wake-up protocol that keeps the sparking thread off any lock while some worker is searching.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "rt/spark.hpp"
#include "rt/thread.hpp"

namespace rt {

namespace {

constexpr std::size_t kCapacity = 4096;  // a power of two
constexpr std::uint64_t kMask = kCapacity - 1;
constexpr int kSearchRounds = 16;

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A bounded multi-producer multi-consumer queue: each slot's sequence number says whose turn it
// is, so a slot's job is only touched by the one thread that claimed the slot.
class SparkQueue {
 public:
  SparkQueue() : slots_(new Slot[kCapacity]) {
    for (std::uint64_t i = 0; i < kCapacity; ++i) slots_[i].seq.store(i, std::memory_order_relaxed);
  }

  bool push(const detail::SparkJob& job) noexcept {
    std::uint64_t pos = tail_.load(std::memory_order_relaxed);
    Slot* s;
    for (;;) {
      s = &slots_[pos & kMask];
      std::uint64_t seq = s->seq.load(std::memory_order_acquire);
      auto dif = static_cast<std::int64_t>(seq - pos);
      if (dif == 0) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
      } else if (dif < 0) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
    std::memcpy(&s->job, &job, sizeof job);
    s->seq.store(pos + 1, std::memory_order_release);
    return true;
  }

  bool pop(detail::SparkJob& out) noexcept {
    std::uint64_t pos = head_.load(std::memory_order_relaxed);
    Slot* s;
    for (;;) {
      s = &slots_[pos & kMask];
      std::uint64_t seq = s->seq.load(std::memory_order_acquire);
      auto dif = static_cast<std::int64_t>(seq - (pos + 1));
      if (dif == 0) {
        if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
      } else if (dif < 0) {
        return false;
      } else {
        pos = head_.load(std::memory_order_relaxed);
      }
    }
    std::memcpy(&out, &s->job, sizeof out);
    s->seq.store(pos + kCapacity, std::memory_order_release);
    return true;
  }

  // Every claimed position holds a spark: no count of its own on the producers' path.
  std::uint64_t created() const noexcept { return tail_.load(std::memory_order_relaxed); }
  std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    std::atomic<std::uint64_t> seq;
    detail::SparkJob job;
  };
  std::unique_ptr<Slot[]> slots_;
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // the producers' line
  std::atomic<std::uint64_t> dropped_{0};
  alignas(64) std::atomic<std::uint64_t> head_{0};  // the workers' line
};

struct alignas(64) WorkerCounts {
  std::atomic<std::uint64_t> converted{0};  // written by its worker only
  std::atomic<std::uint64_t> fizzled{0};
};

// Workers are searching (spinning over the queues), running a job, or asleep. A new spark wakes a
// sleeper only when no worker is searching; a searcher that finds a job wakes the next one only
// when it was the last searcher, so a burst of sparks brings the workers up one after another.
//
// A worker's searching share moves with a wake-up token: `wakeOne` raises `searching` for the
// worker it wakes, which takes the token and starts searching without raising it again.
struct Pool {
  explicit Pool(int caps) : queues(static_cast<std::size_t>(caps)), counts(static_cast<std::size_t>(caps)) {}

  std::vector<SparkQueue> queues;    // one a capability; worker i owns queue i (1 <= i < caps)
  std::vector<WorkerCounts> counts;  // indexed like queues; entry 0 unused
  std::atomic<unsigned> nextQueue{0};
  alignas(64) std::atomic<int> searching{0};  // changes with every job a worker takes
  alignas(64) std::atomic<int> sleepers{0};   // changes only when a worker falls asleep or wakes
  std::mutex m;
  std::condition_variable cv;
  int tokens = 0;  // guarded by m
};

std::atomic<Pool*> thePool{nullptr};

thread_local int myQueue = -1;

void wakeOne(Pool& p) noexcept {
  int none = 0;
  if (!p.searching.compare_exchange_strong(none, 1)) return;  // somebody searches already
  {
    std::lock_guard<std::mutex> g(p.m);
    if (p.tokens < p.sleepers.load(std::memory_order_relaxed)) {
      ++p.tokens;
      p.cv.notify_one();
      return;
    }
  }
  p.searching.fetch_sub(1);  // every worker is busy: they look again when they finish
}

bool steal(Pool& p, std::size_t own, detail::SparkJob& job) noexcept {
  std::size_t n = p.queues.size();
  for (std::size_t k = 0; k < n; ++k)
    if (p.queues[(own + k) % n].pop(job)) return true;
  return false;
}

void work(Pool& p, std::size_t own) {
  myQueue = static_cast<int>(own);
  WorkerCounts& counts = p.counts[own];
  detail::SparkJob job;
  for (;;) {
    // searching
    bool found = false;
    for (int round = 0; round < kSearchRounds && !found; ++round) {
      found = steal(p, own, job);
      if (!found)
        for (int i = 0; i < 64; ++i) cpuRelax();
    }
    if (!found) {
      // Announce the sleep, then look once more: a spark pushed meanwhile either shows up here or
      // sees this worker among the sleepers with nobody searching, and wakes it.
      p.sleepers.fetch_add(1);
      p.searching.fetch_sub(1);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      found = steal(p, own, job);
      if (found) {
        p.sleepers.fetch_sub(1);
        p.searching.fetch_add(1);
      } else {
        std::unique_lock<std::mutex> g(p.m);
        p.cv.wait(g, [&] { return p.tokens > 0; });
        --p.tokens;
        p.sleepers.fetch_sub(1);
        continue;  // searching again, on the token's share
      }
    }
    if (p.searching.fetch_sub(1) == 1 && p.sleepers.load() > 0) wakeOne(p);
    auto& n = job.run(job.storage) ? counts.converted : counts.fizzled;
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    p.searching.fetch_add(1);
  }
}

Pool& pool() {
  static Pool* p = [] {
    int caps = getNumCapabilities();
    if (caps < 1) caps = 1;
    auto* made = new Pool(caps);  // workers outlive static destruction: never destroyed
    made->searching.store(caps - 1);
    for (int i = 1; i < caps; ++i) std::thread([made, i] { work(*made, static_cast<std::size_t>(i)); }).detach();
    thePool.store(made, std::memory_order_release);
    return made;
  }();
  return *p;
}

}  // namespace

SparkCounters sparkCounters() {
  SparkCounters c;
  Pool* p = thePool.load(std::memory_order_acquire);
  if (!p) return c;
  for (std::size_t i = 0; i < p->queues.size(); ++i) {
    c.created += p->queues[i].created();
    c.dropped += p->queues[i].dropped();
    c.converted += p->counts[i].converted.load(std::memory_order_relaxed);
    c.fizzled += p->counts[i].fizzled.load(std::memory_order_relaxed);
  }
  return c;
}

std::size_t sparkPoolCapacity() noexcept { return kCapacity; }

bool detail::pushSpark(const SparkJob& job) noexcept {
  Pool& p = pool();
  if (myQueue < 0)  // a thread that is no worker: its queue is chosen round-robin, once
    myQueue = static_cast<int>(p.nextQueue.fetch_add(1, std::memory_order_relaxed) % p.queues.size());
  if (!p.queues[static_cast<std::size_t>(myQueue)].push(job)) return false;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // sleepers first: while every worker is up its line stays in this core's cache
  if (p.sleepers.load(std::memory_order_relaxed) > 0 && p.searching.load(std::memory_order_relaxed) == 0) wakeOne(p);
  return true;
}

}  // namespace rt
