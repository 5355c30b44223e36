#pragma once
// The compiled core of async: values travel erased (a shared pointer to the typed value), so the
// forking, the slot, the pair protocol and the watchers are compiled once.
#include <functional>
#include <memory>
#include <optional>

#include "base/export.hpp"
#include "base/prelude.hpp"
#include "rt/exception.hpp"
#include "rt/stm.hpp"
#include "rt/thread.hpp"

namespace async::detail {

/// A typed value behind an erased pointer.
using Value = std::shared_ptr<const void>;
/// An outcome with its value erased.
using RawOutcome = base::Either<rt::SomeException, Value>;
/// The one-shot result slot.
using Slot = rt::TVar<std::optional<RawOutcome>>;
/// A fork operation: starts the child's body, returns its thread.
using Fork = std::function<rt::ThreadId(rt::detail::Task)>;
/// An action; the argument is the unmask operation (ignored by plain actions).
using RawAction = std::function<Value(rt::Restore)>;

struct Spawned {
  rt::ThreadId tid;
  Slot slot;
};

/// Forks (masked) a child that runs `action` in the masking state `caller` and stores its outcome
/// in a fresh slot; `fork` null means the plain fork primitive.
FAMILY_EXPORT Spawned asyncUsing(const Fork& fork, RawAction action, rt::MaskingState caller);
/// Inside a transaction: the slot's outcome, retrying while there is none.
FAMILY_EXPORT RawOutcome readSlot(const Slot& slot);

/// The one AsyncCancelled exception, made once.
FAMILY_EXPORT const rt::SomeException& cancelledException();
/// Whether e is a wrapped AsyncCancelled.
FAMILY_EXPORT bool isCancel(const rt::SomeException& e);

/// Starts a thread that runs `action` until a run returns without an exception.
FAMILY_EXPORT rt::ThreadId forkRepeat(std::function<void()> action);

/// What a pair's child reports: failure, or success from the left (true) or right side.
struct PairOutcome {
  std::optional<rt::SomeException> failure;
  bool left = false;
  Value value;
};
/// Blocks for the next outcome of a pair.
using NextOutcome = std::function<PairOutcome()>;
/// Runs left and right as a concurrent pair and `collect` on the next-outcome action; returns or
/// raises only after both children have reported.
FAMILY_EXPORT void concurrentlyPrime(std::function<Value()> left, std::function<Value()> right,
                                     const std::function<void(const NextOutcome&)>& collect);

/// Sleeps for ever, in steps of 2^63-1 microseconds.
[[noreturn]] FAMILY_EXPORT void sleepForever();

}  // namespace async::detail
