// The MVar cell: queues of waiters and the handing over of values.
#include "rt/mvar.hpp"

#include "base/exception.hpp"
#include "base/lazy.hpp"

#include "thread_state.hpp"

namespace rt {
namespace detail {

MVarCore::~MVarCore() = default;

// Queues are circular doubly linked lists; head is the oldest waiter.
void MVarCore::push(Waiter*& head, Waiter& w) noexcept {
  if (!head) {
    head = w.next = w.prev = &w;
  } else {
    w.next = head;
    w.prev = head->prev;
    head->prev->next = &w;
    head->prev = &w;
  }
  waiters_.fetch_add(1, std::memory_order_relaxed);
}

void MVarCore::unlink(Waiter*& head, Waiter& w) noexcept {
  if (w.next == &w) {
    head = nullptr;
  } else {
    w.prev->next = w.next;
    w.next->prev = w.prev;
    if (head == &w) head = w.next;
  }
  w.next = w.prev = nullptr;
  waiters_.fetch_sub(1, std::memory_order_relaxed);
}

void MVarCore::release() noexcept {
  int waiting = waiters_.load(std::memory_order_relaxed);
  if (waiting > 0 && refs_.load(std::memory_order_relaxed) - 1 <= waiting) {
    // Perhaps the last handle besides the blocked threads' own: decide under the lock, while this
    // handle still keeps the cell alive.
    int left;
    {
      std::lock_guard<std::mutex> g(lock_);
      left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
      if (left > 0 && left <= waiters_.load(std::memory_order_relaxed)) reportAllLocked();
    }
    if (left == 0) delete this;
    return;
  }
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // A releaser on the slow path may still hold the lock.
    lock_.lock();
    lock_.unlock();
    delete this;
  }
}

void MVarCore::reportAllLocked() noexcept {
  for (Waiter** q : {&takers_, &putters_})
    while (*q) {
      Waiter& w = **q;
      unlink(*q, w);
      complete(w, BlockedIndefinitely);
    }
}

// Completes t's waiter with `how`, if t waits here.
bool MVarCore::completeWaiterOf(ThreadState& t, int how) noexcept {
  std::lock_guard<std::mutex> g(lock_);
  for (Waiter** q : {&takers_, &putters_}) {
    Waiter* w = *q;
    if (!w) continue;
    do {
      if (w->thread == &t) {
        unlink(*q, *w);
        complete(*w, how);
        return true;
      }
      w = w->next;
    } while (w != *q);
  }
  return false;
}

void MVarCore::reportBlocked(ThreadState& t) noexcept { completeWaiterOf(t, BlockedIndefinitely); }

bool MVarCore::withdraw(ThreadState& t) noexcept { return completeWaiterOf(t, Raised); }

bool MVarCore::unreachable() const noexcept {
  return refs_.load(std::memory_order_relaxed) <= waiters_.load(std::memory_order_relaxed);
}

// Blocks on w (already queued, lock released) until completed; withdraws it when interrupted.
void MVarCore::wait(Waiter& w) {
  if (base::detail::lentNow()) {
    // Doing wait work: blocking here could hold up the thread's own wait for ever (what it waits
    // for may be what fills this MVar), so the work is given up, as a demand would give it up.
    std::lock_guard<std::mutex> g(lock_);
    if (w.state.load(std::memory_order_acquire) == Waiting) {
      unlink(w.kind == Put ? putters_ : takers_, w);
      throw base::detail::GiveUp();
    }
  }
  setBlockedOn(this);
  for (;;) {
    int r = parkBlocked(w, *this);
    if (r == Interrupted) {
      {
        std::lock_guard<std::mutex> g(lock_);
        r = w.state.load(std::memory_order_acquire);
        if (r == Waiting) unlink(w.kind == Put ? putters_ : takers_, w);
      }
      if (r == Waiting) {
        setBlockedOn(nullptr);
        deliverPending(true);
        // Only this thread takes its exceptions, so the one seen is raised; requeue regardless.
        std::lock_guard<std::mutex> g(lock_);
        push(w.kind == Put ? putters_ : takers_, w);
        continue;
      }
    }
    setBlockedOn(nullptr);
    if (r == Raised) {
      // A thrower withdrew the wait; its exception is the first pending, so this raises.
      deliverPending(true);
      {
        std::lock_guard<std::mutex> g(lock_);
        w.state.store(Waiting, std::memory_order_relaxed);
        push(w.kind == Put ? putters_ : takers_, w);
      }
      setBlockedOn(this);
      continue;
    }
    if (r == BlockedIndefinitely) throwIO(BlockedIndefinitelyOnMVar());
    return;
  }
}

void MVarCore::giveToWaiters(void* src) {
  // Every reader sees the value; the first taker gets it.
  Waiter* taker = nullptr;
  if (Waiter* w = takers_) {
    Waiter* end = w->prev;
    for (;;) {
      Waiter* next = w->next;
      bool last = w == end;
      if (w->kind == Read) {
        copyAcross(src, w->slot);
        unlink(takers_, *w);
        complete(*w, Completed);
      } else if (!taker) {
        taker = w;
      }
      if (last) break;
      w = next;
    }
  }
  if (taker) {
    moveAcross(src, taker->slot);
    unlink(takers_, *taker);
    complete(*taker, Completed);
  } else {
    moveIn(src);
    full_ = true;
  }
}

void MVarCore::refillFromPutter() {
  full_ = false;
  if (Waiter* p = putters_) {
    unlink(putters_, *p);
    giveToWaiters(p->slot);  // no takers wait while it was full: the value stays here
    complete(*p, Completed);
  }
}

void MVarCore::take(void* dst) {
  Waiter w;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (full_) {
      moveOut(dst);
      refillFromPutter();
      return;
    }
    w.slot = dst;
    w.kind = Take;
    push(takers_, w);
  }
  wait(w);
}

bool MVarCore::tryTake(void* dst) {
  std::lock_guard<std::mutex> g(lock_);
  if (!full_) return false;
  moveOut(dst);
  refillFromPutter();
  return true;
}

void MVarCore::read(void* dst) {
  Waiter w;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (full_) {
      copyOut(dst);
      return;
    }
    w.slot = dst;
    w.kind = Read;
    push(takers_, w);
  }
  wait(w);
}

bool MVarCore::tryRead(void* dst) {
  std::lock_guard<std::mutex> g(lock_);
  if (!full_) return false;
  copyOut(dst);
  return true;
}

void MVarCore::put(void* src) {
  Waiter w;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!full_) {
      giveToWaiters(src);
      return;
    }
    w.slot = src;
    w.kind = Put;
    push(putters_, w);
  }
  wait(w);
}

bool MVarCore::tryPut(void* src) {
  std::lock_guard<std::mutex> g(lock_);
  if (full_) return false;
  giveToWaiters(src);
  return true;
}

bool MVarCore::isEmpty() {
  std::lock_guard<std::mutex> g(lock_);
  return !full_;
}

bool isBlocked(const ThreadId& t) { return t.state()->parked.load(std::memory_order_relaxed); }

}  // namespace detail

bool debugReportBlocked(const ThreadId& t) {
  detail::ThreadState& s = *t.state();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.blockedOn) return false;
  s.blockedOn->reportBlocked(s);
  return true;
}

}  // namespace rt
