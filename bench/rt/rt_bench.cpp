// Each runtime operation next to the standard-library way of doing the same.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "rt/ioref.hpp"
#include "rt/mvar.hpp"
#include "rt/stm.hpp"
#include "rt/thread.hpp"

namespace {

// One round trip is two handoffs, one each way. The count is high so that starting and ending the
// second thread, which happens inside each timed iteration, adds little to the cost per trip.
constexpr int kRoundTrips = 100000;

// Two threads hand a token back and forth kRoundTrips times.
void BM_PingPong_MVar(benchmark::State& state) {
  for (auto _ : state) {
    auto ping = rt::newEmptyMVar<int>(), pong = rt::newEmptyMVar<int>();
    auto done = rt::newEmptyMVar<int>();
    // Capturing by value gives the new thread its own handles to the same three boxes, so they do
    // not depend on the parent's locals.
    rt::forkIO([=] {
      // Each trip adds 1, so x ends at 100000 and every value depends on the one before.
      for (int i = 0; i < kRoundTrips; ++i) rt::putMVar(pong, rt::takeMVar(ping) + 1);
      rt::putMVar(done, 0);
    });
    int x = 0;
    for (int i = 0; i < kRoundTrips; ++i) {
      rt::putMVar(ping, x);
      x = rt::takeMVar(pong);
    }
    // There is no join here. This take is what holds the iteration open until the other thread has
    // finished its loop.
    rt::takeMVar(done);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
BENCHMARK(BM_PingPong_MVar)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with a one-slot box guarded by std::mutex and std::condition_variable.
struct Slot {
  std::mutex m;
  std::condition_variable cv;
  // The flag decides whose turn it is: put waits until it is false and take until it is true, so
  // no value is overwritten unread or read twice.
  bool full = false;
  int value = 0;
  void put(int v) {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return !full; });
    value = v;
    full = true;
    // Putters and takers wait on the same condition variable, so all are woken and each rechecks
    // its predicate. Waking just one could pick a thread that still cannot proceed.
    cv.notify_all();
  }
  int take() {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return full; });
    full = false;
    cv.notify_all();
    // The return value is copied before the lock is released, so a put that follows cannot change
    // it.
    return value;
  }
};
void BM_PingPong_MutexCondvar(benchmark::State& state) {
  for (auto _ : state) {
    Slot ping, pong;
    std::thread t([&] {
      for (int i = 0; i < kRoundTrips; ++i) pong.put(ping.take() + 1);
    });
    int x = 0;
    for (int i = 0; i < kRoundTrips; ++i) {
      ping.put(x);
      x = pong.take();
    }
    // The thread uses ping and pong by reference, so it must end before they go out of scope.
    t.join();
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
BENCHMARK(BM_PingPong_MutexCondvar)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counters: every thread adds 1 to a shared counter kAdds times.
constexpr int kAdds = 200000;

// Starts n threads, each with its own copy of body, and returns after all have been joined.
// Callers can therefore capture locals by reference and read the total afterwards without further
// synchronization.
template <class Body>
void runThreads(int n, Body body) {
  std::vector<std::thread> ts;
  for (int i = 0; i < n; ++i) ts.emplace_back(body);
  for (auto& t : ts) t.join();
}

void BM_Counter_TVar(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto tv = rt::newTVarIO(0);
    runThreads(n, [&] {
      // Read and write share one transaction, so no other thread's addition can slip between them
      // and be lost. Each addition is its own transaction, just as the mutex row locks once per
      // addition.
      for (int i = 0; i < kAdds; ++i) rt::atomically([&] { rt::writeTVar(tv, rt::readTVar(tv) + 1); });
    });
    benchmark::DoNotOptimize(rt::readTVarIO(tv));
  }
  // The iteration count is 64 bits wide and comes first, so the whole product is computed in 64
  // bits.
  state.SetItemsProcessed(state.iterations() * n * kAdds);
}
void BM_Counter_IORef(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto r = rt::newIORef(0);
    runThreads(n, [&] {
      // The function returns the new value paired with a 0 that this benchmark has no use for.
      for (int i = 0; i < kAdds; ++i) rt::atomicModifyIORefCAS(r, [](int x) { return std::make_pair(x + 1, 0); });
    });
    benchmark::DoNotOptimize(rt::readIORef(r));
  }
  state.SetItemsProcessed(state.iterations() * n * kAdds);
}
void BM_Counter_Mutex(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::mutex m;
    int c = 0;
    runThreads(n, [&] {
      for (int i = 0; i < kAdds; ++i) {
        std::lock_guard<std::mutex> g(m);
        ++c;
      }
    });
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * n * kAdds);
}
void BM_Counter_StdAtomic(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::atomic<int> c{0};
    runThreads(n, [&] {
      for (int i = 0; i < kAdds; ++i) c.fetch_add(1);
    });
    benchmark::DoNotOptimize(c.load());
  }
  state.SetItemsProcessed(state.iterations() * n * kAdds);
}
// One thread shows the cost without contention, and 2, 4 and 8 show how it grows. The additions
// run on the worker threads while the caller waits in join, so wall-clock time is what counts.
BENCHMARK(BM_Counter_TVar)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Counter_Mutex)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Counter_IORef)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Counter_StdAtomic)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Start a thread that does nothing and wait for it.
void BM_Spawn_ForkIO(benchmark::State& state) {
  for (auto _ : state) {
    auto done = rt::newEmptyMVar<int>();
    rt::forkIO([done] { rt::putMVar(done, 1); });
    // The take returns once the value has been put, which may be before the thread has fully
    // ended. The join in the next benchmark waits for the end itself.
    benchmark::DoNotOptimize(rt::takeMVar(done));
  }
}
void BM_Spawn_StdThread(benchmark::State& state) {
  for (auto _ : state) {
    int x = 0;
    std::thread t([&] { x = 1; });
    // The join also makes the plain write to x visible here, so x needs no atomic.
    t.join();
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_Spawn_ForkIO)->UseRealTime();
BENCHMARK(BM_Spawn_StdThread)->UseRealTime();

}  // namespace
