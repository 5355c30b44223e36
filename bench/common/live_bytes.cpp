// operator new replaced for the whole benchmark program: each block is counted at its usable
// size when made and when freed, so frees need no size of their own.
#include "live_bytes.hpp"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace bench_live {
namespace {
thread_local std::ptrdiff_t inUse = 0, peak = 0, base = 0;
}
std::ptrdiff_t live() { return inUse; }
void resetPeak() { peak = base = inUse; }
std::ptrdiff_t peakSinceReset() { return peak - base; }
}  // namespace bench_live

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  using namespace bench_live;
  inUse += static_cast<std::ptrdiff_t>(malloc_usable_size(p));
  if (inUse > peak) peak = inUse;
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  bench_live::inUse -= static_cast<std::ptrdiff_t>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
