/*
 * Runs an action in a forked thread and keeps its outcome, or runs two actions as a pair that ends
 * together. asyncUsing returns the thread id with a slot that the child fills in a transaction,
 * and readSlot makes a transaction wait until that slot is full. In concurrentlyPrime both
 * children report through one shared cell, from which the collector takes outcomes one by one.
 * Children are forked under a mask, while the action itself runs in the state restored for it.
 */
#include <cstdint>
#include <limits>

#include "async/detail/core.hpp"
#include "async/internal.hpp"
#include "rt/mvar.hpp"

namespace async::detail {
namespace {

// The masking state to fork in: interruptible masking when the caller is unmasked, the caller's
// own state otherwise. The child inherits it, so nothing can interrupt it before its handler.
rt::MaskingState forkState(rt::MaskingState caller) {
  return caller == rt::MaskingState::Unmasked ? rt::MaskingState::MaskedInterruptible : caller;
}

// One take of a pair's cell; the blocked-indefinitely report is retried once.
PairOutcome takeOnce(const rt::MVar<PairOutcome>& cell) {
  try {
    return cell.take();
  } catch (const rt::BlockedIndefinitelyOnMVar&) {
  }
  // This take stands outside the try, so a second report goes on to the caller.
  return cell.take();
}

}  // namespace

Spawned asyncUsing(const Fork& fork, RawAction action, rt::MaskingState caller) {
  Slot slot(std::optional<RawOutcome>{});
  rt::Restore restore(caller);
  rt::detail::Task body([slot, restore, action = std::move(action)] {
    // tryAll turns a throw into a value, so a failure fills the slot as well; a slot left empty
    // would keep readSlot retrying.
    RawOutcome r = rt::tryAll([&] { return restore([&] { return action(rt::Restore(rt::MaskingState::Unmasked)); }); });
    rt::atomically([&] {
      if (rt::readTVar(slot)) rt::retry();
      rt::writeTVar(slot, std::optional<RawOutcome>(r));
    });
  });
  rt::detail::MaskScope scope(forkState(rt::getMaskingState()));
  rt::ThreadId tid = fork ? fork(std::move(body)) : rt::rawForkIO(std::move(body));
  return Spawned{std::move(tid), std::move(slot)};
}

RawOutcome readSlot(const Slot& slot) {
  std::optional<RawOutcome> r = rt::readTVar(slot);
  if (!r) rt::retry();
  return std::move(*r);
}

const rt::SomeException& cancelledException() {
  static const rt::SomeException e = rt::toException(AsyncCancelled());
  return e;
}

bool isCancel(const rt::SomeException& e) { return rt::fromException<AsyncCancelled>(e).has_value(); }

rt::ThreadId forkRepeat(std::function<void()> action) {
  rt::MaskingState caller = rt::getMaskingState();
  rt::Restore restore(caller);
  rt::detail::MaskScope scope(forkState(caller));
  return rt::forkIO([restore, action = std::move(action)] {
    for (;;) {
      auto r = rt::tryAll([&] { restore(action); });
      // A run that ended in an exception is followed by another; the first normal return ends the
      // thread.
      if (r.isRight()) return;
    }
  });
}

void concurrentlyPrime(std::function<Value()> left, std::function<Value()> right,
                       const std::function<void(const NextOutcome&)>& collect) {
  rt::MVar<PairOutcome> cell;
  rt::MaskingState caller = rt::getMaskingState();
  rt::Restore restore(caller);
  rt::detail::MaskScope scope(forkState(caller));
  auto child = [&](std::function<Value()> action, bool isLeft) {
    return rt::forkIO([cell, restore, action = std::move(action), isLeft] {
      // Masked so that a cancellation cannot cut in between the action's end and the put: stop
      // counts on one outcome from each child.
      rt::uninterruptibleMask_([&] {
        PairOutcome o;
        try {
          o.value = restore(action);
          o.left = isLeft;
        } catch (abi::__forced_unwind&) {
          throw;
        } catch (...) {
          o.failure.emplace(rt::SomeException::current());
        }
        cell.put(std::move(o));
      });
    });
  };
  rt::ThreadId lid = child(std::move(left), true);
  rt::ThreadId rid = child(std::move(right), false);
  int outstanding = 2;
  NextOutcome next = [&] {
    PairOutcome o = takeOnce(cell);
    // Counted after the take, so a wait that throws leaves the outcome for stop to collect. After
    // one successful take the count is 1, and stop takes one more.
    --outstanding;
    return o;
  };
  auto stop = [&] {
    rt::uninterruptibleMask_([&] {
      int n = outstanding;
      if (n <= 0) return;
      // The throws come from a thread of their own, so this one goes straight on to emptying the
      // cell.
      rt::forkIO([lid, rid] {
        rt::throwTo(rid, cancelledException());
        rt::throwTo(lid, cancelledException());
      });
      // Returning only after these takes means both actions have ended before the caller goes on.
      for (int i = 0; i < n; ++i) takeOnce(cell);
    });
  };
  try {
    collect(next);
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    stop();
    throw;
  }
  stop();
}

void sleepForever() {
  for (;;) rt::threadDelay(std::numeric_limits<std::int64_t>::max());
}

}  // namespace async::detail
