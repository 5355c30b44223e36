#pragma once
// The calling thread's bytes in use through operator new, and their peak since the last reset,
// for the rows that report what a phase holds at most.
#include <cstddef>

namespace bench_live {
/// Bytes allocated and not yet freed by this thread (frees of other threads' memory count here).
std::ptrdiff_t live();
/// Starts a phase: its peak is measured from here.
void resetPeak();
/// The most in use since the last reset, less what was in use then.
std::ptrdiff_t peakSinceReset();
}  // namespace bench_live
