#pragma once
// The per-thread record, shared by the runtime's sources.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "rt/detail/block.hpp"
#include "rt/exception.hpp"
#include "rt/thread.hpp"

namespace rt::detail {

/// A throwTo waiting for delivery; lives on the thrower's stack, unless `owned`.
struct PendingThrow {
  explicit PendingThrow(SomeException e) : exception(std::move(e)) {}
  SomeException exception;
  Waiter waiter;  // completed once raised in the target (or the target has ended)
  // Left by a thrower that withdrew the target's wait and did not wait itself: whoever takes it
  // off the queue deletes it instead of completing the waiter.
  bool owned = false;
};

struct ThreadState {
  ThreadState() = default;
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;
  ~ThreadState();

  std::atomic<int> refs{1};
  std::uint64_t number = 0;
  // Bumped by every wake; the owner sleeps on it with futex.
  std::atomic<std::uint32_t> wakeSeq{0};
  // Written by the owner only; read by throwers and wakers.
  std::atomic<int> mask{static_cast<int>(MaskingState::Unmasked)};
  std::atomic<bool> hasPending{false};
  // Inside park or waitFd (read by tests).
  std::atomic<bool> parked{false};
  // An eventfd that wakes the owner out of poll (made on its first fd wait).
  std::atomic<bool> inFdWait{false};
  int wakeFd = -1;
  int capability = 0;
  bool pinned = false;
  // Owner only: the transaction running on this thread, if any.
  void* transaction = nullptr;

  std::mutex lock;                    // guards pending and finished
  std::deque<PendingThrow*> pending;  // in arrival order
  bool finished = false;
  Blockable* blockedOn = nullptr;  // guarded by lock
};

/// A thread record was made (the thread counts as running until it ends)...
void countRunning() noexcept;
/// ... or a thread ended; `quietly`: no blocked thread is to be woken for it (the main thread at
/// exit).
void countStopped(bool quietly) noexcept;

/// The calling OS thread is one rt accounts for until it ends (once: later calls do nothing). Every
/// thread rt starts or makes a record for calls it, before it may act on a cell.
void accountCallingThread() noexcept;

/// park for a cell wait on b (never timed): while it sleeps the thread counts as blocked, and
/// when b is unreachable at that moment and every thread rt knows is blocked in such a wait, the
/// wait is ended with BlockedIndefinitely through b.reportBlocked.
int parkBlocked(Waiter& w, Blockable& b);
/// complete unless w's wait has ended already; true when this call ended it. Callers keep w alive
/// (a lock it is registered under).
bool completeIfWaiting(Waiter& w, int state) noexcept;

/// The calling thread's record, or null when it has none yet (then nothing can be thrown to it).
ThreadState* selfIfAny() noexcept;

/// Wakes t out of park or waitFd.
void wake(ThreadState& t) noexcept;
/// The calling thread has ended: later throwTo calls return at once, waiting throwers are released.
void finish(ThreadState& t) noexcept;

}  // namespace rt::detail
