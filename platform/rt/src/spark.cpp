// The spark pool: one bounded work-stealing deque a capability, worker threads that run their own
// sparks first and steal from every other deque, and a wake-up protocol that keeps the sparking
// thread off any lock while some worker is searching.
//
// A deque has one owner, which pushes and pops at its bottom without a compare-and-swap (except
// for the last element, which a thief may be taking at the same time); thieves take from its top
// with one compare-and-swap (Chase and Lev's deque, bounded, with the orderings of Lê et al.).
// Worker i owns deque i; any other thread that sparks is given a deque of its own for as long as
// it lives, and gives it back, with whatever sparks are left in it, when it ends. The owner reads
// the thieves' end only when its deque looks full.
//
// A value whose last handle is a worker's was allocated by the sparking thread: freed by the
// worker, its cell would go to the worker's allocator cache, and the sparking thread would refill
// its own from the shared arena, contended with every worker that frees there. So such handles go
// back to the deque they came from, and its owner drops them on its next spark; a worker about to
// sleep drops whatever is left in every deque, so nothing outlives a busy spell of the pool.
//
// A thread that would block on a value another thread is computing, while it computes none
// itself, runs sparks meanwhile (its own deque's newest first, then the others' oldest), one at a
// time, looking at its value between them: a consumer demanding the results of its own sparks in
// order keeps its capability busy instead of idling behind the one being computed. Such a spark
// never blocks: where it would (a demand, an MVar, a transaction's retry), it is given up and its
// value left unevaluated, so lending makes no wait that was not there before; and none runs
// inside the thread's transaction. What it cannot see is a plain lock: a thread that waits for a
// value while holding one may run a spark that takes it.
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/own_thread.hpp"
#include "rt/spark.hpp"
#include "rt/thread.hpp"
#include "thread_state.hpp"

namespace rt {

namespace {

constexpr std::size_t kCapacity = 4096;  // a power of two
constexpr std::int64_t kMask = kCapacity - 1;
constexpr int kSearchRounds = 16;
// How long (in pauses) a searching worker waits before its next look after losing the race for a
// deque's oldest spark to another thief: twice as long with each race lost, a sixteenth shorter
// with each spark it takes. Every look reads the owner's bottom index, and the owner's next push
// waits to take that line back: with every worker racing for each spark, that was every push; a
// few thieves taking sparks in turn let the owner push several between two looks.
constexpr unsigned kBackoffMin = 16;
constexpr unsigned kBackoffMax = 1024;
// What one thread writes and others read apart: cache lines are fetched in pairs.
constexpr std::size_t kLine = 128;
// Deques for threads that are not spark workers; a spark from a thread beyond them is dropped.
constexpr std::size_t kMaxDeques = 1024;
// Every kDropEvery-th spark drops up to twice as many given-back handles (a spark is given back at
// most once, so they keep up): one visit reads several cells the workers wrote.
constexpr unsigned kDropEvery = 16;
// How many slots ahead of the owner's end a push claims the line it will write (four slots a line).
constexpr std::int64_t kPrefetchAhead = 8;

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Asks for a line this thread is about to write. x86's PREFETCHW is emitted by hand: the compiler
// drops the write hint unless the target names it, and a plain prefetch of a line another core
// read leaves the store to upgrade it later.
inline void prefetchForWrite(const void* p) noexcept {
#if defined(__x86_64__)
  asm volatile("prefetchw (%0)" : : "r"(p));
#else
  __builtin_prefetch(p, 1);
#endif
}

// A job in a slot: its handle's bytes and its function, each an atomic word, so that a thief that
// reads a slot the owner is rewriting (it then fails its compare-and-swap) reads no torn value.
struct Slot {
  std::atomic<std::uintptr_t> handle{0};
  std::atomic<std::uintptr_t> run{0};
  void store(const detail::SparkJob& job) noexcept {
    std::uintptr_t h;
    std::memcpy(&h, job.storage, sizeof h);
    handle.store(h, std::memory_order_relaxed);
    run.store(reinterpret_cast<std::uintptr_t>(job.run), std::memory_order_relaxed);
  }
  detail::SparkJob load() const noexcept {
    detail::SparkJob job;
    const std::uintptr_t h = handle.load(std::memory_order_relaxed);
    std::memcpy(job.storage, &h, sizeof h);
    job.run = reinterpret_cast<unsigned (*)(unsigned char*, bool) noexcept>(run.load(std::memory_order_relaxed));
    return job;
  }
};

// Handles given back to a deque's owner, to drop: a bounded queue for any number of threads on
// either side (Vyukov's: a turn counter a cell, so each side claims with one compare-and-swap).
class Returns {
 public:
  static constexpr std::uint64_t kSize = 1024;  // a power of two

  Returns() : cells_(new Cell[kSize]) {
    for (std::uint64_t i = 0; i < kSize; ++i) cells_[i].turn.store(i, std::memory_order_relaxed);
  }

  // False when full: the caller drops the handle itself.
  bool put(const detail::SparkJob& job) noexcept {
    std::uint64_t pos = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& c = cells_[pos & (kSize - 1)];
      const auto ahead = static_cast<std::int64_t>(c.turn.load(std::memory_order_acquire) - pos);
      if (ahead == 0) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          c.slot.store(job);
          c.turn.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (ahead < 0) {
        return false;
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // Drops up to `most` handles; how many it dropped.
  std::size_t drop(std::size_t most) noexcept {
    std::uint64_t pos = head_.load(std::memory_order_relaxed);
    std::uint64_t n = 0;
    for (;;) {
      n = 0;
      while (n < most && cells_[(pos + n) & (kSize - 1)].turn.load(std::memory_order_acquire) == pos + n + 1) ++n;
      if (n == 0) return 0;
      if (head_.compare_exchange_weak(pos, pos + n, std::memory_order_relaxed)) break;
    }
    // Every value's cell was last written by a worker: fetch them all at once rather than miss on
    // each in turn as it is dropped (a handle is the cell's address).
    for (std::uint64_t i = 0; i < n; ++i)
      prefetchForWrite(
          reinterpret_cast<const void*>(cells_[(pos + i) & (kSize - 1)].slot.handle.load(std::memory_order_relaxed)));
    for (std::uint64_t i = 0; i < n; ++i) {
      Cell& c = cells_[(pos + i) & (kSize - 1)];
      detail::SparkJob job = c.slot.load();
      c.turn.store(pos + i + kSize, std::memory_order_release);
      job.run(job.storage, true);
    }
    return static_cast<std::size_t>(n);
  }

 private:
  struct alignas(32) Cell {
    std::atomic<std::uint64_t> turn{0};
    Slot slot;
  };
  std::unique_ptr<Cell[]> cells_;
  alignas(kLine) std::atomic<std::uint64_t> tail_{0};  // the givers' end
  alignas(kLine) std::atomic<std::uint64_t> head_{0};  // the droppers' end
};

class alignas(kLine) Deque {
 public:
  Deque() : ring_(new Slot[kCapacity]) {}

  // Owner only. False when full.
  bool push(const detail::SparkJob& job) noexcept {
    const std::int64_t b = bottomMine_;
    // The thieves' end is read only when the deque looks full by the last reading: each steal
    // writes its line, and reading it on every push would fetch it every time.
    if (b - topSeen_ >= static_cast<std::int64_t>(kCapacity)) {
      topSeen_ = top_.load(std::memory_order_acquire);
      if (b - topSeen_ >= static_cast<std::int64_t>(kCapacity)) {
        dropped_.store(dropped_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return false;
      }
    }
    ring_[b & kMask].store(job);
    // A slot's line was last read by the thief that took its spark: claim the line a few pushes
    // ahead, which no thief reads before then, so that this store's upgrade is not paid later.
    prefetchForWrite(&ring_[(b + kPrefetchAhead) & kMask]);
    bottom_.store(b + 1, std::memory_order_release);
    bottomMine_ = b + 1;
    created_.store(created_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
  }
  // Owner only: the most recent spark.
  bool pop(detail::SparkJob& out) noexcept {
    const std::int64_t b = bottomMine_ - 1;
    bottom_.store(b, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::int64_t t = top_.load(std::memory_order_relaxed);
    if (t > b) {
      bottom_.store(b + 1, std::memory_order_relaxed);
      return false;
    }
    out = ring_[b & kMask].load();
    if (t == b) {  // the last one: a thief may be taking it too
      const bool won = top_.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_relaxed);
      bottom_.store(b + 1, std::memory_order_relaxed);
      return won;
    }
    bottomMine_ = b;
    return true;
  }
  enum class Steal { taken, empty, lost };
  // Any thread: the oldest spark. `lost` when another thread took it first.
  Steal steal(detail::SparkJob& out) noexcept {
    std::int64_t t = top_.load(std::memory_order_acquire);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const std::int64_t b = bottom_.load(std::memory_order_acquire);
    if (t >= b) return Steal::empty;
    out = ring_[t & kMask].load();
    return top_.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_relaxed) ? Steal::taken
                                                                                                        : Steal::lost;
  }

  std::uint64_t created() const noexcept { return created_.load(std::memory_order_relaxed); }
  std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

  Returns returns;
  std::size_t index = 0;  // in the pool's array: where a steal from its owner starts
  // Some live thread owns it and drops what is given back (a spare deque's returns would wait for
  // the workers' next sleep).
  std::atomic<bool> owned{false};

 private:
  std::unique_ptr<Slot[]> ring_;
  alignas(kLine) std::atomic<std::int64_t> top_{0};     // the thieves' end
  alignas(kLine) std::atomic<std::int64_t> bottom_{0};  // the owner's end
  // The owner's own words, apart from the lines the thieves read: its copy of bottom_ (reading
  // bottom_ itself would miss after every thief's look) and its last reading of top_.
  alignas(kLine) std::int64_t bottomMine_ = 0;
  std::int64_t topSeen_ = 0;
  std::atomic<std::uint64_t> created_{0};  // written by the owner only
  std::atomic<std::uint64_t> dropped_{0};
};

struct alignas(kLine) WorkerCounts {
  std::atomic<std::uint64_t> converted{0};  // written by its worker only
  std::atomic<std::uint64_t> fizzled{0};
};

// Workers are searching (spinning over the deques), running a job, or asleep. A new spark wakes a
// sleeper only when no worker is searching; a searcher that finds a job wakes the next one only
// when it was the last searcher, so a burst of sparks brings the workers up one after another.
//
// A worker's searching share moves with a wake-up token: `wakeOne` raises `searching` for the
// worker it wakes, which takes the token and starts searching without raising it again.
struct Pool {
  explicit Pool(int caps)
      : workers(caps - 1),
        deques(new std::atomic<Deque*>[static_cast<std::size_t>(workers) + kMaxDeques]),
        counts(static_cast<std::size_t>(caps)) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(workers) + kMaxDeques; ++i)
      deques[i].store(nullptr, std::memory_order_relaxed);
    for (int i = 0; i < workers; ++i) {
      auto* d = new Deque();
      d->owned.store(true, std::memory_order_relaxed);
      d->index = static_cast<std::size_t>(i);
      deques[static_cast<std::size_t>(i)].store(d, std::memory_order_relaxed);
    }
    count.store(static_cast<std::size_t>(workers), std::memory_order_release);
  }

  int workers;
  // The sparking side's half of the sleep handshake is a compiler barrier only: a worker about to
  // sleep makes every running thread of the process pass a full barrier instead (the kernel's
  // membarrier), so a spark pays no store-buffer drain. Without that call both sides fence.
  bool asymmetric = false;
  // Deques 0 .. workers - 1 are the workers'; the rest were made for other sparking threads. The
  // array only grows, and a deque is never freed (the pool lives for ever).
  std::unique_ptr<std::atomic<Deque*>[]> deques;
  std::atomic<std::uint64_t> droppedUnqueued{0};  // sparks no deque could take
  std::atomic<std::size_t> count{0};
  std::mutex spareLock;
  std::vector<Deque*> spare;                     // guarded by spareLock: deques whose thread has ended
  std::vector<WorkerCounts> counts;              // indexed by worker; entry workers unused
  WorkerCounts helped;                           // sparks run by waiting threads
  alignas(kLine) std::atomic<int> searching{0};  // changes with every job a worker takes
  // Changes only when a worker falls asleep or wakes: how many sleep (the low half), and how many
  // times one fell asleep (the high half; see `pushSpark`).
  alignas(kLine) std::atomic<std::uint64_t> sleepers{0};
  std::mutex m;
  std::condition_variable cv;
  int tokens = 0;  // guarded by m

  Deque* at(std::size_t i) const noexcept { return deques[i].load(std::memory_order_acquire); }
  std::size_t size() const noexcept { return count.load(std::memory_order_acquire); }
};

constexpr std::uint64_t kFellAsleep = std::uint64_t{1} << 32;
constexpr int asleep(std::uint64_t sleepers) noexcept { return static_cast<int>(sleepers & (kFellAsleep - 1)); }

std::atomic<Pool*> thePool{nullptr};

bool registerBarrier() noexcept {
  return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

// The sleeper's half: what any thread stored before its light barrier is visible after this, or
// that thread's loads after its light barrier see what this thread stored before.
void heavyBarrier(const Pool& p) noexcept {
  // It cannot fail once registered. If it did, a fence here alone could miss one spark pushed
  // meanwhile: that value would still be computed by whoever demands it.
  if (p.asymmetric && syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void lightBarrier(const Pool& p) noexcept {
  if (p.asymmetric)
    std::atomic_signal_fence(std::memory_order_seq_cst);
  else
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The calling thread's deque, and whether it belongs to a worker. Plain data, so that reaching it
// takes no call (the library is loaded with the program: its thread-locals sit in the static
// block) and no first-use check: giving the deque back at thread exit is `MineExit`'s.
struct Mine {
  Deque* deque;
  bool worker;
  bool none;                 // no deque could be had: this thread's sparks are dropped
  bool dropping;             // dropping given-back handles (whose destructors might spark)
  unsigned sparks;           // counts to the next drop of given-back handles
  std::uint32_t sleepsSeen;  // how many times a worker had fallen asleep when this thread last looked
};
[[gnu::tls_model("initial-exec")]] constinit thread_local Mine mine{nullptr, false, false, false, 0, 0};

// Made when a thread other than a worker is given a deque; gives it back when the thread ends.
struct MineExit {
  bool armed = false;
  ~MineExit();
};
thread_local MineExit mineExit;

MineExit::~MineExit() {
  Pool* p = thePool.load(std::memory_order_acquire);
  if (!armed || !mine.deque || mine.worker || !p) return;
  Deque* deque = mine.deque;
  // Sparks still in it stay there for thieves; what is given back from now on waits for the
  // workers (a worker that read `owned` before this store may still give one back).
  deque->owned.store(false, std::memory_order_release);
  mine.dropping = true;
  while (deque->returns.drop(Returns::kSize) > 0) {
  }
  mine.dropping = false;
  {
    std::lock_guard<std::mutex> g(p->spareLock);
    p->spare.push_back(deque);
  }
  // Another thread may own it from now on: a spark made later in this thread's teardown (by a
  // thread_local destroyed after this one) is dropped instead.
  mine.deque = nullptr;
  mine.none = true;
}

void wakeOne(Pool& p) noexcept {
  int none = 0;
  if (!p.searching.compare_exchange_strong(none, 1)) return;  // somebody searches already
  {
    std::lock_guard<std::mutex> g(p.m);
    if (p.tokens < asleep(p.sleepers.load(std::memory_order_relaxed))) {
      ++p.tokens;
      p.cv.notify_one();
      return;
    }
  }
  p.searching.fetch_sub(1);  // every worker is busy: they look again when they finish
}

// A spark from some deque other than the worker's own, and the deque it came from; `lost` is set
// when another thread took a spark this one saw.
Deque* steal(Pool& p, std::size_t own, detail::SparkJob& job, bool& lost) noexcept {
  const std::size_t n = p.size();
  for (std::size_t k = 1; k <= n; ++k) {
    Deque* d = p.at((own + k) % n);
    if (!d) continue;
    const Deque::Steal r = d->steal(job);
    if (r == Deque::Steal::taken) return d;
    if (r == Deque::Steal::lost) lost = true;
  }
  return nullptr;
}

Deque* steal(Pool& p, std::size_t own, detail::SparkJob& job) noexcept {
  bool lost = false;
  return steal(p, own, job, lost);
}

// Before a worker sleeps: nothing given back waits for an owner that may not spark again soon.
void dropReturns(Pool& p) noexcept {
  mine.dropping = true;
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Deque* d = p.at(i))
      while (d->returns.drop(Returns::kSize) > 0) {
      }
  mine.dropping = false;
}

void work(Pool& p, std::size_t own) {
  detail::accountCallingThread();
  mine.deque = p.at(own);
  mine.worker = true;
  WorkerCounts& counts = p.counts[own];
  detail::SparkJob job;
  unsigned backoff = kBackoffMin;
  for (;;) {
    // searching: own sparks first (most recent), then the other deques' (oldest)
    Deque* from = mine.deque->pop(job) ? mine.deque : nullptr;
    for (int round = 0; round < kSearchRounds && !from; ++round) {
      bool lost = false;
      from = steal(p, own, job, lost);
      if (!from) {
        const unsigned pauses = lost ? backoff : 64;
        for (unsigned i = 0; i < pauses; ++i) cpuRelax();
        if (lost) backoff = std::min(2 * backoff, kBackoffMax);
      }
    }
    if (from) backoff = std::max(backoff - backoff / 16, kBackoffMin);
    if (!from) {
      // Announce the sleep, then look once more: a spark pushed meanwhile either shows up here or
      // sees this worker among the sleepers with nobody searching, and wakes it.
      p.sleepers.fetch_add(kFellAsleep + 1);
      p.searching.fetch_sub(1);
      heavyBarrier(p);
      from = steal(p, own, job);
      if (from) {
        p.sleepers.fetch_sub(1);
        p.searching.fetch_add(1);
      } else {
        dropReturns(p);
        std::unique_lock<std::mutex> g(p.m);
        p.cv.wait(g, [&] { return p.tokens > 0; });
        --p.tokens;
        p.sleepers.fetch_sub(1);
        continue;  // searching again, on the token's share
      }
    }
    if (p.searching.fetch_sub(1) == 1 && asleep(p.sleepers.load()) > 0) wakeOne(p);
    const unsigned done = job.run(job.storage, false);
    if ((done & detail::kSparkKept) != 0 &&
        (from == mine.deque || !from->owned.load(std::memory_order_acquire) || !from->returns.put(job)))
      job.run(job.storage, true);
    auto& n = (done & detail::kSparkComputed) != 0 ? counts.converted : counts.fizzled;
    n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    p.searching.fetch_add(1);
  }
}

// The work of a waiting thread (see the top of the file): one spark, if there is any.
bool runWhileWaiting() noexcept {
  Pool* p = thePool.load(std::memory_order_acquire);
  if (!p || mine.worker) return false;
  // A spark would run inside this thread's transaction: its own would be nested, its TVar reads
  // and writes the waiter's.
  detail::ThreadState* self = detail::selfIfAny();
  if (self && self->transaction) return false;
  detail::SparkJob job;
  Deque* from = mine.deque && mine.deque->pop(job) ? mine.deque : steal(*p, mine.deque ? mine.deque->index : 0, job);
  if (!from) return false;
  // The thread's asynchronous exceptions wait until it is back in its own code: a spark keeps
  // whatever it raises, and would swallow one meant for the thread.
  const int mask = self ? self->mask.load(std::memory_order_relaxed) : 0;
  if (self) self->mask.store(static_cast<int>(MaskingState::MaskedUninterruptible), std::memory_order_relaxed);
  const unsigned done = job.run(job.storage, false);
  if (self) self->mask.store(mask, std::memory_order_relaxed);
  if ((done & detail::kSparkKept) != 0 &&
      (from == mine.deque || !from->owned.load(std::memory_order_acquire) || !from->returns.put(job)))
    job.run(job.storage, true);
  ((done & detail::kSparkComputed) != 0 ? p->helped.converted : p->helped.fizzled)
      .fetch_add(1, std::memory_order_relaxed);
  return true;
}

Pool& pool() {
  static Pool* p = [] {
    int caps = getNumCapabilities();
    if (caps < 1) caps = 1;
    auto* made = new Pool(caps);  // workers outlive static destruction: never destroyed
    made->asymmetric = caps > 1 && registerBarrier();
    made->searching.store(caps - 1);
    thePool.store(made, std::memory_order_release);
    if (caps > 1) base::detail::setWaitWork(&runWhileWaiting);
    for (int i = 0; i < caps - 1; ++i) base::ownDetachedThread([made, i] { work(*made, static_cast<std::size_t>(i)); });
    return made;
  }();
  return *p;
}

// A deque for a thread that is no worker: a spare one, or a new one.
Deque* dequeFor(Pool& p) noexcept {
  {
    std::lock_guard<std::mutex> g(p.spareLock);
    if (!p.spare.empty()) {
      Deque* d = p.spare.back();
      p.spare.pop_back();
      d->owned.store(true, std::memory_order_relaxed);
      return d;
    }
    const std::size_t n = p.count.load(std::memory_order_relaxed);
    if (n >= static_cast<std::size_t>(p.workers) + kMaxDeques) return nullptr;
    Deque* d = new (std::nothrow) Deque();
    if (!d) return nullptr;
    d->owned.store(true, std::memory_order_relaxed);
    d->index = n;
    p.deques[n].store(d, std::memory_order_release);
    p.count.store(n + 1, std::memory_order_release);
    return d;
  }
}

}  // namespace

SparkCounters sparkCounters() {
  SparkCounters c;
  Pool* p = thePool.load(std::memory_order_acquire);
  if (!p) return c;
  for (std::size_t i = 0; i < p->size(); ++i) {
    if (Deque* d = p->at(i)) {
      c.created += d->created();
      c.dropped += d->dropped();
    }
  }
  c.dropped += p->droppedUnqueued.load(std::memory_order_relaxed);
  c.converted += p->helped.converted.load(std::memory_order_relaxed);
  c.fizzled += p->helped.fizzled.load(std::memory_order_relaxed);
  for (int i = 0; i < p->workers; ++i) {
    c.converted += p->counts[static_cast<std::size_t>(i)].converted.load(std::memory_order_relaxed);
    c.fizzled += p->counts[static_cast<std::size_t>(i)].fizzled.load(std::memory_order_relaxed);
  }
  return c;
}

std::size_t sparkPoolCapacity() noexcept { return kCapacity; }

bool detail::pushSpark(const SparkJob& job) noexcept {
  Pool& p = pool();
  if (!mine.deque && !mine.none) [[unlikely]] {
    mine.deque = p.workers > 0 ? dequeFor(p) : nullptr;  // with no worker nobody would run it
    mine.none = mine.deque == nullptr;
    if (mine.deque) mineExit.armed = true;
  }
  if (mine.none) {
    p.droppedUnqueued.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  if (!mine.deque->push(job)) return false;
  lightBarrier(p);
  // Sleepers first: their line changes only when a worker falls asleep or wakes, while `searching`
  // changes with every job taken. And `searching` is looked at only when a worker fell asleep
  // since this thread last looked: until then some worker searches, or the last searcher found a
  // job and woke the next, or this thread woke one; a worker that falls asleep after this push
  // without this thread seeing it had its last look after it (the barriers), and takes the spark.
  const std::uint64_t sleep = p.sleepers.load(std::memory_order_relaxed);
  if (asleep(sleep) > 0 && (sleep >> 32) != mine.sleepsSeen) {
    mine.sleepsSeen = static_cast<std::uint32_t>(sleep >> 32);
    if (p.searching.load(std::memory_order_relaxed) == 0) wakeOne(p);
  }
  // A few at a time, so that one spark never pays for a whole backlog.
  if (++mine.sparks == kDropEvery && !mine.dropping) {
    mine.sparks = 0;
    mine.dropping = true;
    mine.deque->returns.drop(2 * kDropEvery);
    mine.dropping = false;
  }
  return true;
}

}  // namespace rt
