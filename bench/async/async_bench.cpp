// Asynchronous actions next to std::async and TBB: spawn and wait, a pair of no-ops, a traversal of
// 1,000 items of about 10 us, and how long a cancellation of an action blocked on a cell takes.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

#include "async/async.hpp"
#include "rt/detail/block.hpp"
#include "rt/mvar.hpp"

namespace {

// About 10 us of arithmetic.
int work(int x) {
  auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(10);
  unsigned v = static_cast<unsigned>(x);
  while (std::chrono::steady_clock::now() < end) v = v * 1664525u + 1013904223u;
  return static_cast<int>(v & 1);
}

void BM_AsyncWait(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(async::wait(async::async([] { return 1; })));
}
// The floor under a spawn: one rt thread handing a value back through a cell.
void BM_RtForkAndTake(benchmark::State& st) {
  for (auto _ : st) {
    rt::MVar<int> m;
    rt::rawForkIO([m] { m.put(1); });
    benchmark::DoNotOptimize(m.take());
  }
}
void BM_StdAsyncGet(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(std::async(std::launch::async, [] { return 1; }).get());
}
void BM_Concurrently(benchmark::State& st) {
  for (auto _ : st) async::concurrently_([] {}, [] {});
}
void BM_TwoStdAsync(benchmark::State& st) {
  for (auto _ : st) {
    auto a = std::async(std::launch::async, [] {});
    auto b = std::async(std::launch::async, [] {});
    a.get();
    b.get();
  }
}

std::vector<int> items() {
  std::vector<int> xs(1000);
  for (int i = 0; i < 1000; ++i) xs[i] = i;
  return xs;
}
void BM_MapConcurrently(benchmark::State& st) {
  auto xs = items();
  for (auto _ : st) benchmark::DoNotOptimize(async::mapConcurrently(work, xs));
}
void BM_StdAsyncPerItem(benchmark::State& st) {
  auto xs = items();
  for (auto _ : st) {
    std::vector<std::future<int>> fs;
    fs.reserve(xs.size());
    for (int x : xs) fs.push_back(std::async(std::launch::async, work, x));
    int s = 0;
    for (auto& f : fs) s += f.get();
    benchmark::DoNotOptimize(s);
  }
}
void BM_TbbParallelFor(benchmark::State& st) {
  auto xs = items();
  std::vector<int> out(xs.size());
  for (auto _ : st) {
    tbb::parallel_for(std::size_t(0), xs.size(), [&](std::size_t i) { out[i] = work(xs[i]); });
    benchmark::DoNotOptimize(out.data());
  }
}

// Time from the start of cancel to its return, for an action blocked in a take; the median and
// the 99th percentile of 1,000 cancellations.
void BM_CancelLatency(benchmark::State& st) {
  std::vector<double> us;
  for (auto _ : st) {
    us.clear();
    for (int i = 0; i < 1000; ++i) {
      rt::MVar<int> m, started;
      auto h = async::async([m, started] {
        started.put(1);
        return m.take();
      });
      started.take();
      while (!rt::detail::isBlocked(h.asyncThreadId())) rt::yield();
      auto t0 = std::chrono::steady_clock::now();
      async::cancel(h);
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  std::sort(us.begin(), us.end());
  st.counters["median_us"] = us[us.size() / 2];
  st.counters["p99_us"] = us[us.size() * 99 / 100];
}

BENCHMARK(BM_AsyncWait)->UseRealTime();
BENCHMARK(BM_RtForkAndTake)->UseRealTime();
BENCHMARK(BM_StdAsyncGet)->UseRealTime();
BENCHMARK(BM_Concurrently)->UseRealTime();
BENCHMARK(BM_TwoStdAsync)->UseRealTime();
BENCHMARK(BM_MapConcurrently)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdAsyncPerItem)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TbbParallelFor)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancelLatency)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
