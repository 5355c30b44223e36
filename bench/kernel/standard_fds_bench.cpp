// What a program pays once the family is linked in: its close of a descriptor above 2 and its
// dup2 and close on a standard number (which take the reservations' turn), and a descriptor a
// library makes for itself, with the standard numbers open and with standard input closed. The
// comparator is libc's own entry point, as a program without the family reaches it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "base/standard_fds.hpp"

extern "C" int __close(int fd);
extern "C" int __dup2(int fd, int fd2) noexcept;

namespace {

int devNull() {
  static const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd;
}

// close(dup(fd)): a descriptor above 2 closed again.
void BM_CloseAbove2_Family(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(::close(::dup(devNull())));
}
BENCHMARK(BM_CloseAbove2_Family);

void BM_CloseAbove2_Libc(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(__close(::dup(devNull())));
}
BENCHMARK(BM_CloseAbove2_Libc);

// Standard input replaced by a file and closed again, as a program that redirects it does.
template <bool family>
void standardInput(benchmark::State& state) {
  const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  for (auto _ : state) {
    if (family) {
      benchmark::DoNotOptimize(::dup2(devNull(), 0));
      benchmark::DoNotOptimize(::close(0));
    } else {
      benchmark::DoNotOptimize(__dup2(devNull(), 0));
      benchmark::DoNotOptimize(__close(0));
    }
  }
  if (saved >= 0) __dup2(saved, 0), __close(saved);
}
void BM_Dup2CloseStandard_Family(benchmark::State& state) { standardInput<true>(state); }
void BM_Dup2CloseStandard_Libc(benchmark::State& state) { standardInput<false>(state); }
BENCHMARK(BM_Dup2CloseStandard_Family);
BENCHMARK(BM_Dup2CloseStandard_Libc);

// An eventfd made and closed: by a library, in a reservation, or plainly. Arg 1: standard input
// closed meanwhile (a stand-in per reservation; the plain one then lands on 0).
template <bool family>
void eventfdMade(benchmark::State& state) {
  const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  if (state.range(0) == 1) __close(0);
  for (auto _ : state) {
    if (family)
      benchmark::DoNotOptimize(::close(base::ownFd([] { return ::eventfd(0, EFD_CLOEXEC); })));
    else
      benchmark::DoNotOptimize(__close(::eventfd(0, EFD_CLOEXEC)));
  }
  if (saved >= 0) __dup2(saved, 0), __close(saved);
}
void BM_EventfdMade_Family(benchmark::State& state) { eventfdMade<true>(state); }
void BM_EventfdMade_Libc(benchmark::State& state) { eventfdMade<false>(state); }
BENCHMARK(BM_EventfdMade_Family)->Arg(0)->Arg(1);
BENCHMARK(BM_EventfdMade_Libc)->Arg(0)->Arg(1);

}  // namespace
