#pragma once
// Counts of the calling thread's allocations through operator new, for the benchmarks that
// report what an operation allocates.
#include <cstddef>

namespace bench_alloc {
struct Counts {
  std::size_t calls = 0;
  std::size_t bytes = 0;
};
/// The calling thread's totals since it started.
Counts current();
}  // namespace bench_alloc
