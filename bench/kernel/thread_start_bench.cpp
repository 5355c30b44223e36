// A thread started and waited for: by the C library's pthread_create and join, running nothing or
// making its first allocation (as any thread that does something does, and which base::ownThread
// makes in its reservation); as a library's own (base::ownThread) and joined; and as the runtime's
// bound thread (rt::forkOS, a new OS thread each time), waited for through the cell it fills.
// Arg 1: standard input closed meanwhile, so that each reservation stands a stand-in on 0 and
// closes it again. Real time: most of a start is the kernel's and the new thread's; run with
// --benchmark_enable_random_interleaving, as the machine drifts between rows by more than they
// differ.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

#include "base/own_thread.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"

namespace {

void* nothing(void*) { return nullptr; }

void* allocates(void*) {
  void* volatile first = std::malloc(1);
  std::free(first);
  return nullptr;
}

// Standard input closed for as long as it lives when asked, then put back.
class StandardInput {
 public:
  explicit StandardInput(bool closed) : saved_(closed ? ::fcntl(0, F_DUPFD_CLOEXEC, 3) : -1) {
    if (saved_ >= 0) ::close(0);
  }
  ~StandardInput() {
    if (saved_ >= 0) ::dup2(saved_, 0), ::close(saved_);
  }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

 private:
  int saved_;
};

template <int (*create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*), void* (*body)(void*)>
void startJoined(benchmark::State& state) {
  const StandardInput in(state.range(0) == 1);
  for (auto _ : state) {
    pthread_t t;
    if (create(&t, nullptr, body, nullptr) != 0) {
      state.SkipWithError("no thread");
      break;
    }
    pthread_join(t, nullptr);
  }
}

int ownThread(pthread_t* t, const pthread_attr_t* a, void* (*f)(void*), void* arg) {
  return base::ownThread(t, a, f, arg);
}

void BM_ThreadStart_Libc(benchmark::State& state) { startJoined<&pthread_create, &nothing>(state); }
void BM_ThreadStart_LibcFirstAllocation(benchmark::State& state) { startJoined<&pthread_create, &allocates>(state); }
void BM_ThreadStart_OwnThread(benchmark::State& state) { startJoined<&ownThread, &nothing>(state); }
BENCHMARK(BM_ThreadStart_Libc)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_ThreadStart_LibcFirstAllocation)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_ThreadStart_OwnThread)->Arg(0)->Arg(1)->UseRealTime();

void BM_ThreadStart_ForkOS(benchmark::State& state) {
  const StandardInput in(state.range(0) == 1);
  auto done = rt::newEmptyMVar<int>();
  for (auto _ : state) {
    rt::forkOS([done] { done.put(0); });
    benchmark::DoNotOptimize(done.take());
  }
}
BENCHMARK(BM_ThreadStart_ForkOS)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
