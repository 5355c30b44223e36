#pragma once
// The runtime's one blocking primitive, for code inside the family that must wait (cells,
// transactions, throwTo, sleeps, fd readiness). Not for users.
//
// Contract of a wait:
//  1. The waiter makes a `Waiter` (usually on its stack), publishes it where a waker finds it
//     (a cell's queue, under the cell's lock), then calls park(w, deadline).
//  2. A waker finishes the wait with complete(w, state), state != Waiting; after that call the
//     waker must not touch w again (the waiter may already have returned and destroyed it).
//  3. park returns the state the waker stored, or Interrupted when an asynchronous exception may
//     be delivered (the thread is not masked uninterruptibly and one is pending), or TimedOut.
//  4. On Interrupted or TimedOut the waiter withdraws w under the same lock that wakers take. A
//     waker may have completed w just before: the withdrawal then finds w.state != Waiting and the
//     waiter must honour the completion (keep the value it was given). Otherwise it calls
//     deliverPending(), which raises the exception.
//  The runtime's own cell waits park through an internal variant that counts the thread as
//  blocked meanwhile (see docs/ARCHITECTURE.md on blocked indefinitely); wakers see no difference.
//
// waitFd is the same contract for file descriptors: it returns once fd is ready for `events`
// (poll(2) flags), the deadline passes (0 returned) or raises a pending asynchronous exception.
// Waking a thread in waitFd uses an eventfd that the thread creates on its first fd wait.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "base/export.hpp"

namespace rt::detail {

struct ThreadState;

/// The calling thread's record (created on first use for threads rt did not start).
FAMILY_EXPORT ThreadState& self();

using Clock = std::chrono::steady_clock;
/// A deadline `us` microseconds from now; none when it lies beyond what the clock can hold.
FAMILY_EXPORT std::optional<Clock::time_point> deadlineAfter(std::int64_t us) noexcept;

enum WaitState : int {
  Waiting = 0,
  Completed = 1,            // the waker did what the waiter asked for
  BlockedIndefinitely = 2,  // no other thread can ever complete the wait
  Interrupted = 3,          // park only: an asynchronous exception is deliverable
  TimedOut = 4,             // park only: the deadline passed
  Raised = 5,               // a thrower withdrew the wait: the first pending exception is raised
};

/// One thread waiting for one thing.
struct Waiter {
  ThreadState* thread = &self();
  std::atomic<int> state{Waiting};
  void* slot = nullptr;  // where a waker puts or finds the value (the waiting code's choice)
  int kind = 0;          // what the waiter waits for (the waiting code's choice)
  Waiter* next = nullptr;
  Waiter* prev = nullptr;
};

/// What a thread can be blocked on, so that debugReportBlocked can end the wait.
class Blockable {
 public:
  /// Completes t's wait here with BlockedIndefinitely (when t still waits). Called with t's record
  /// locked; must not take a thread record's lock.
  virtual void reportBlocked(ThreadState& t) noexcept = 0;
  /// Withdraws t's wait here, completing it with Raised, when t still waits; true when it did.
  /// Called with t's record locked; must not take a thread record's lock.
  virtual bool withdraw(ThreadState&) noexcept { return false; }
  /// Whether no handle is left besides those of the threads blocked here, so that only a thread
  /// holding no handle (one that uses another's by reference) could still end the wait.
  virtual bool unreachable() const noexcept { return false; }

 protected:
  ~Blockable() = default;
};
/// Marks the calling thread as blocked on b, or (nullptr) no longer blocked. Clear it before the
/// thing blocked on can go away.
FAMILY_EXPORT void setBlockedOn(Blockable* b) noexcept;

/// Blocks until w is completed, an asynchronous exception is deliverable, or the deadline passes.
FAMILY_EXPORT int park(Waiter& w, std::optional<Clock::time_point> deadline = std::nullopt);
/// Finishes w's wait with `state` and wakes its thread.
FAMILY_EXPORT void complete(Waiter& w, int state) noexcept;
/// Raises the first pending asynchronous exception of the calling thread when the masking state
/// allows it (`blocked`: the thread is in a blocking call, so interruptible masking allows it).
FAMILY_EXPORT void deliverPending(bool blocked);
/// True when the calling thread has an exception that a blocking call would deliver now.
FAMILY_EXPORT bool interruptible() noexcept;

/// Waits for fd to become ready for `events`; returns the revents (0 on timeout). An interruption
/// point. Raises IOError("waitFd") when poll fails for another reason than EINTR.
FAMILY_EXPORT short waitFd(int fd, short events, std::optional<Clock::time_point> deadline = std::nullopt);

/// The calling thread, one rt does not know, never acts on a cell (a test's watchdog): while it
/// lives, waits on cells that cannot be reached may still be reported as blocked for ever, which
/// any thread rt cannot account for prevents.
FAMILY_EXPORT void countAsBystander() noexcept;

/// rt threads (started by fork*) still running; tests wait for it to fall back.
FAMILY_EXPORT int liveThreads() noexcept;
/// Blocks (uninterruptibly) until at most n rt threads run.
FAMILY_EXPORT void awaitLiveThreadsAtMost(int n);

}  // namespace rt::detail
