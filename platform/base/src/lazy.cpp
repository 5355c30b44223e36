// The slow paths of Lazy: evaluation, waiting for another thread, and the detection of
// self-demand and of cycles of threads waiting for each other.
#include "base/lazy.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/standard_fds.hpp"

namespace base::detail {

namespace {
// Which cell each waiting thread waits for. Only touched on the waiting path.
struct WaitRegistry {
  std::mutex mutex;
  std::unordered_map<std::thread::id, const LazyCore*> waits;
};
WaitRegistry& registry() {
  // Never destroyed: threads may still wait while the process exits.
  static WaitRegistry* r = new WaitRegistry;
  return *r;
}

bool isRunning(int s) { return s == LazyCore::Running || s == LazyCore::RunningWaited; }

// The lowest address a demand may start evaluating at: a quarter of the thread's stack (at most
// 256 KiB) is kept for the evaluation itself and for unwinding and the caller's handler.
struct StackRoom {
  const char* low = nullptr;
  const char* high = nullptr;
  const char* floor = nullptr;
};
[[gnu::tls_model("initial-exec")]] thread_local StackRoom stackRoom;
[[gnu::tls_model("initial-exec")]] thread_local bool stackRoomKnown = false;

void learnStackRoom() noexcept {
  stackRoomKnown = true;
  pthread_attr_t attr;
  int got;
  {
    StandardFdsReserved reserved;  // on the initial thread the C library reads a file of the system's
    got = pthread_getattr_np(pthread_self(), &attr);
  }
  if (got != 0) return;
  void* addr = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr != nullptr) {
    const std::size_t reserve = std::min<std::size_t>(size / 4, std::size_t{256} << 10);
    stackRoom.low = static_cast<const char*>(addr);
    stackRoom.high = stackRoom.low + size;
    stackRoom.floor = stackRoom.low + reserve;
  }
  pthread_attr_destroy(&attr);
}

constinit std::atomic<WaitWork> waitWork{nullptr};
// Set while this thread does wait work. The work never waits: a demand in it that would (or that
// finds a value this thread is computing, perhaps further down its stack) gives the work up with
// `GiveUp`, which leaves the values it was computing unevaluated. So a lent thread is never a
// link of a chain of waiting threads, and lending it makes no wait that was not there before.
[[gnu::tls_model("initial-exec")]] constinit thread_local bool lent = false;

// Raised instead of overflowing the stack; like an interruption, not a property of the value.
class DeepDemand final : public ErrorCall {
 public:
  DeepDemand() : ErrorCall("Lazy.force: demands nested too deep for this thread's stack") {}
};
}  // namespace

[[gnu::noinline]] bool stackNearlyFull() noexcept {
  // A frame outside the known stack (an alternate signal stack, a coroutine's) is not judged.
  if (!stackRoomKnown) learnStackRoom();
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  return here >= stackRoom.low && here < stackRoom.floor;
}

LazyCore::~LazyCore() = default;

void setWaitWork(WaitWork w) noexcept { waitWork.store(w, std::memory_order_release); }
bool lentNow() noexcept { return lent; }
GiveUp::~GiveUp() = default;

void throwEmptyLazy() { throw ErrorCall("Lazy.force: moved-from Lazy"); }

void LazyCore::finish(State next) noexcept {
  int prev = state_.exchange(next, std::memory_order_acq_rel);
  if (prev == RunningWaited) state_.notify_all();
}

void LazyCore::forceSlow() {
  const std::thread::id me = std::this_thread::get_id();
  for (;;) {
    int s = state_.load(std::memory_order_acquire);
    switch (s) {
      case Done:
        return;
      case Failed:
        rethrowError();
        return;  // not reached
      case Pending: {
        if (!state_.compare_exchange_strong(s, Running, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
        owner_.store(me, std::memory_order_relaxed);
        if (pendingInput() != nullptr) {
          evaluateChain(me);
          continue;  // evaluated or failed: the loop answers
        }
        if (stackNearlyFull()) refuseTooDeep();
        try {
          evaluate();
        } catch (const AsyncException&) {
          // Interrupted from outside: not a property of the value. Back to unevaluated.
          owner_.store(std::thread::id{}, std::memory_order_relaxed);
          finish(Pending);
          throw;
        } catch (const DeepDemand&) {
          owner_.store(std::thread::id{}, std::memory_order_relaxed);
          finish(Pending);
          throw;
        } catch (const GiveUp&) {
          owner_.store(std::thread::id{}, std::memory_order_relaxed);
          finish(Pending);
          throw;
        } catch (...) {
          dropThunk();
          storeError(std::current_exception());
          finish(Failed);
          throw;
        }
        finish(Done);
        return;
      }
      default:  // Running or RunningWaited
        if (lent) throw GiveUp();
        if (owner_.load(std::memory_order_relaxed) == me) throw NonTermination();
        waitFor(s, me);
    }
  }
}

void LazyCore::refuseTooDeep() {
  owner_.store(std::thread::id{}, std::memory_order_relaxed);
  finish(Pending);
  throw DeepDemand();
}

void LazyCore::evaluateChain(std::thread::id me) {
  // The cells taken for evaluation, each waiting for the one above it. Each is kept alive by the
  // thunk of the one below it (the bottom one by the caller) until that thunk has run.
  std::vector<LazyCore*> chain{this};
  auto giveBack = [&chain] {
    // Interrupted: every cell taken goes back to unevaluated, as an interrupted recursion would.
    for (LazyCore* c : chain) {
      c->owner_.store(std::thread::id{}, std::memory_order_relaxed);
      c->finish(Pending);
    }
  };
  while (!chain.empty()) {
    LazyCore* c = chain.back();
    if (LazyCore* in = c->pendingInput()) {
      int s = in->state_.load(std::memory_order_acquire);
      if (s == Pending &&
          in->state_.compare_exchange_strong(s, Running, std::memory_order_acq_rel, std::memory_order_acquire)) {
        in->owner_.store(me, std::memory_order_relaxed);
        try {
          chain.push_back(in);
        } catch (...) {
          in->owner_.store(std::thread::id{}, std::memory_order_relaxed);
          in->finish(Pending);
          giveBack();
          throw;
        }
        continue;
      }
      // Taken by another thread, by this one (a cycle), or just evaluated: c's own demand of it
      // waits for it, raises NonTermination or finds the value, as it would without the loop.
    }
    try {
      c->evaluate();
    } catch (const AsyncException&) {
      giveBack();
      throw;
    } catch (const DeepDemand&) {
      giveBack();
      throw;
    } catch (const GiveUp&) {
      giveBack();
      throw;
    } catch (...) {
      // The cells waiting for this one see the failure when their thunks demand it.
      c->dropThunk();
      c->storeError(std::current_exception());
      c->finish(Failed);
      chain.pop_back();
      continue;
    }
    c->finish(Done);
    chain.pop_back();
  }
}

namespace {
// The cells waiting to be freed on this thread, linked through their `nextDead_`; plain data, so
// that it is reached without a call and is usable at any point of the thread's exit.
struct DeadCells {
  LazyCore* head;
  bool draining;
};
[[gnu::tls_model("initial-exec")]] constinit thread_local DeadCells deadCells{nullptr, false};
}  // namespace

void LazyCore::dispose() noexcept {
  DeadCells& d = deadCells;
  if (d.draining) {
    nextDead_ = d.head;
    d.head = this;
    return;
  }
  d.draining = true;
  destroy();
  while (d.head != nullptr) {
    LazyCore* c = d.head;
    d.head = c->nextDead_;
    c->destroy();
  }
  d.draining = false;
}

void LazyCore::waitFor(int seen, std::thread::id me) {
  if (WaitWork work = waitWork.load(std::memory_order_acquire)) {
    // Not registered as waiting meanwhile: the owner of this cell may demand what the work
    // computes, and this thread is no link of a cycle while it works.
    bool worked = false;
    lent = true;
    while (isRunning(state_.load(std::memory_order_acquire)) && work()) worked = true;
    lent = false;
    if (worked) return;  // look again
  }
  if (seen == Running &&
      !state_.compare_exchange_strong(seen, RunningWaited, std::memory_order_acq_rel, std::memory_order_acquire))
    return;  // the state moved on: look again
  WaitRegistry& reg = registry();
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    // Follow owner -> the cell that owner waits for -> its owner ...; reaching this thread
    // means every thread of the chain waits for the next one: a cycle that would never end.
    // The graph is kept acyclic (whoever would close a cycle raises instead), so the walk ends.
    const LazyCore* cell = this;
    for (;;) {
      if (!isRunning(cell->state_.load(std::memory_order_acquire))) break;  // stale edge
      std::thread::id owner = cell->owner_.load(std::memory_order_relaxed);
      if (owner == me) throw NonTermination();
      if (owner == std::thread::id{}) break;
      auto it = reg.waits.find(owner);
      if (it == reg.waits.end()) break;
      cell = it->second;
    }
    reg.waits[me] = this;
  }
  state_.wait(RunningWaited, std::memory_order_acquire);
  std::lock_guard<std::mutex> lock(reg.mutex);
  reg.waits.erase(me);
}

namespace {
// Set once this thread's list is gone (thread exit): later releases just drop normally. Both are
// reached on every release of a shared node: the library is loaded with the program, so they sit
// in the static thread-local block, reached without a call.
[[gnu::tls_model("initial-exec")]] thread_local bool pendingGone = false;

struct Pending {
  std::vector<std::shared_ptr<const void>> items;
  bool draining = false;
  ~Pending() { pendingGone = true; }
};
}  // namespace

void releaseShared(std::shared_ptr<const void> p) noexcept {
  // Objects whose destructors release further links push them here; the outermost call drains
  // the list, so destruction depth stays constant however long the chain is.
  if (pendingGone) {
    // The thread's list is gone (objects held by statics or by thread-locals made before it are
    // dropped after it): the outermost call drains a list of its own.
    static thread_local std::vector<std::shared_ptr<const void>>* late = nullptr;
    if (late != nullptr) {
      late->push_back(std::move(p));
      return;
    }
    std::vector<std::shared_ptr<const void>> items;
    items.push_back(std::move(p));
    late = &items;
    while (!items.empty()) {
      std::shared_ptr<const void> q = std::move(items.back());
      items.pop_back();
      q.reset();
    }
    late = nullptr;
    return;
  }
  [[gnu::tls_model("initial-exec")]] static thread_local Pending pending;
  pending.items.push_back(std::move(p));
  if (pending.draining) return;
  pending.draining = true;
  while (!pending.items.empty()) {
    std::shared_ptr<const void> q = std::move(pending.items.back());
    pending.items.pop_back();
    q.reset();
  }
  pending.draining = false;
}

}  // namespace base::detail
