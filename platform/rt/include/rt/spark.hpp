#pragma once
// Sparks: hints that a lazy value may be computed in parallel. spark(x) puts x on a bounded pool
// that capabilities-1 worker threads (started on first use) take from; when the pool is full the
// spark is dropped, and a spark whose value is already computed when taken fizzles.
#include <cstdint>
#include <functional>

#include "base/lazy.hpp"

namespace rt {

/// What happened to sparks so far (for tests and tuning).
struct SparkCounters {
  std::uint64_t created = 0;    // put on the pool
  std::uint64_t dropped = 0;    // the pool was full
  std::uint64_t converted = 0;  // computed by a worker
  std::uint64_t fizzled = 0;    // already computed when a worker took it
};
SparkCounters sparkCounters();
/// The pool's capacity.
std::size_t sparkPoolCapacity() noexcept;

namespace detail {
/// Queues the job; it returns whether it computed something. False when the pool is full.
bool pushSpark(std::function<bool()> job);
}  // namespace detail

/// Offers x for computation by an idle capability. Never blocks.
template <class T>
void spark(const base::Lazy<T>& x) {
  if (x.isEvaluated()) return;
  detail::pushSpark([x]() -> bool {
    if (x.isEvaluated()) return false;
    try {
      x.force();
    } catch (...) {
      // the failure stays in the value, raised again where it is demanded
    }
    return true;
  });
}

}  // namespace rt
