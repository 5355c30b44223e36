#pragma once
// Sparks: hints that a lazy value may be computed in parallel. spark(x) puts x on the bounded
// work-stealing deque of the sparking thread; capabilities-1 worker threads (started on first use)
// take from their own deque first and steal from the others. When that deque is full the spark is
// dropped, and a spark whose value is already computed when taken fizzles. A thread that would
// block on a value another thread is computing runs sparks meanwhile, one at a time, with its
// asynchronous exceptions held back until it is back in its own code, and none inside its
// transaction. Such a spark never waits: one whose value would wait for another thread's (or needs
// one this thread is computing), or that would block on an MVar or in retry, is given up, its
// values left unevaluated and computed again when demanded (as an interrupted value is). What it
// cannot see is a plain lock or a catch (...) that keeps what it catches: do not demand a value
// while holding a lock a spark's value may take.
#include <cstdint>
#include <new>
#include <type_traits>

#include "base/export.hpp"
#include "base/lazy.hpp"

namespace rt {

/// What happened to sparks so far (for tests and tuning).
struct SparkCounters {
  std::uint64_t created = 0;    // put on the pool
  std::uint64_t dropped = 0;    // the pool was full
  std::uint64_t converted = 0;  // computed by a worker or a waiting thread
  std::uint64_t fizzled = 0;    // already computed when taken
};
FAMILY_EXPORT SparkCounters sparkCounters();
/// How many sparks one capability's queue holds.
FAMILY_EXPORT std::size_t sparkPoolCapacity() noexcept;

namespace detail {
/// What running a queued spark did.
enum : unsigned {
  kSparkComputed = 1,  // it computed the value (rather than finding it computed)
  kSparkKept = 2,      // its handle is the value's last and is left in place, for the pool to free
};
/// A queued spark: a handle kept in `storage`, moved by copying its bytes (a handle is one pointer),
/// and the function that works on it. run(storage, false) computes the value unless it is computed
/// already and destroys the handle, except that the value's last handle is kept (kSparkKept): the
/// cell was allocated by the sparking thread, and freeing it there keeps that thread's allocator
/// fed. run(storage, true) destroys the handle.
struct SparkJob {
  alignas(void*) unsigned char storage[sizeof(void*)];
  unsigned (*run)(unsigned char* storage, bool drop) noexcept;
};
/// Queues the job. False when the queue is full (the job is then still the caller's).
FAMILY_EXPORT bool pushSpark(const SparkJob& job) noexcept;

template <class T>
unsigned runSpark(unsigned char* storage, bool drop) noexcept {
  auto* x = std::launder(reinterpret_cast<base::Lazy<T>*>(storage));
  unsigned done = 0;
  if (!drop) {
    if (!x->isEvaluated()) {
      done = kSparkComputed;
      try {
        x->force();
      } catch (...) {
        // the failure stays in the value, raised again where it is demanded
      }
    }
    if (x->uniqueValue() != nullptr) return done | kSparkKept;
  }
  x->~Lazy();
  return done;
}
}  // namespace detail

/// Offers x for computation by an idle capability. Never blocks.
template <class T>
void spark(const base::Lazy<T>& x) {
  static_assert(sizeof(base::Lazy<T>) == sizeof(void*) && alignof(base::Lazy<T>) <= alignof(void*));
  if (x.isEvaluated()) return;
  detail::SparkJob job;
  job.run = &detail::runSpark<T>;
  auto* held = ::new (static_cast<void*>(job.storage)) base::Lazy<T>(x);
  if (!detail::pushSpark(job)) held->~Lazy();
}

}  // namespace rt
