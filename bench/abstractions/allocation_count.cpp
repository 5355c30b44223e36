// operator new replaced for the whole benchmark program: a thread-local count in front of
// malloc, cheap enough not to move the other figures.
#include "allocation_count.hpp"

#include <cstdlib>
#include <new>

namespace bench_alloc {
thread_local Counts counts;
Counts current() { return counts; }
}  // namespace bench_alloc

void* operator new(std::size_t n) {
  bench_alloc::counts.calls += 1;
  bench_alloc::counts.bytes += n;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
