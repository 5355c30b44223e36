#pragma once
// Sparks: hints that a lazy value may be computed in parallel. spark(x) puts x on the bounded
// work-stealing deque of the sparking thread; capabilities-1 worker threads (started on first use)
// take from their own deque first and steal from the others. When that deque is full the spark is
// dropped, and a spark whose value is already computed when taken fizzles.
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
  std::uint64_t converted = 0;  // computed by a worker
  std::uint64_t fizzled = 0;    // already computed when a worker took it
};
FAMILY_EXPORT SparkCounters sparkCounters();
/// How many sparks one capability's queue holds.
FAMILY_EXPORT std::size_t sparkPoolCapacity() noexcept;

namespace detail {
/// A queued spark: a handle kept in `storage`, moved by copying its bytes (a handle is one pointer),
/// and the function that computes it, destroys the handle and returns whether it computed something.
struct SparkJob {
  alignas(void*) unsigned char storage[sizeof(void*)];
  bool (*run)(unsigned char* storage) noexcept;
};
/// Queues the job. False when the queue is full (the job is then still the caller's).
FAMILY_EXPORT bool pushSpark(const SparkJob& job) noexcept;

template <class T>
bool runSpark(unsigned char* storage) noexcept {
  auto* x = std::launder(reinterpret_cast<base::Lazy<T>*>(storage));
  bool computed = !x->isEvaluated();
  if (computed) {
    try {
      x->force();
    } catch (...) {
      // the failure stays in the value, raised again where it is demanded
    }
  }
  x->~Lazy();
  return computed;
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
