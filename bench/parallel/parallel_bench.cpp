// Evaluation strategies against tbb::parallel_for and an OpenMP parallel for, on the same kernel.
// The capability count is fixed when the spark pool starts, so one run measures one count: set
// PARALLEL_BENCH_CAPABILITIES (default 8) and run again for the others.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "parallel/parallel.hpp"
#include "rt/thread.hpp"

namespace {

using namespace parallel::strategies;
using base::Lazy;

constexpr int kElems = 10'000;

int capabilities() {
  static const int n = [] {
    const char* s = std::getenv("PARALLEL_BENCH_CAPABILITIES");
    int c = s ? std::atoi(s) : 8;
    if (c < 1) c = 1;
    rt::setNumCapabilities(c);
    return c;
  }();
  return n;
}

// About 10 microseconds of dependent arithmetic.
std::uint64_t kernel(std::uint64_t x) {
  for (int i = 0; i < 7000; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    benchmark::DoNotOptimize(x);
  }
  return x;
}

List<std::uint64_t> inputs() {
  std::vector<Lazy<std::uint64_t>> v;
  v.reserve(kElems);
  for (int i = 0; i < kElems; ++i) v.push_back(Lazy<std::uint64_t>::ready(static_cast<std::uint64_t>(i)));
  return List<std::uint64_t>::fromVector(std::move(v));
}

std::uint64_t consume(const List<std::uint64_t>& ys) {
  std::uint64_t sum = 0;
  for (const auto& y : ys) sum += y.force();
  return sum;
}

void BM_KernelAlone(benchmark::State& state) {
  std::uint64_t x = 1;
  for (auto _ : state) x = kernel(x);
  benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_KernelAlone)->Unit(benchmark::kMicrosecond);

// Creating a spark for a fresh deferred value (the value's allocation included), as rpar does.
void BM_SparkCost(benchmark::State& state) {
  state.counters["capabilities"] = capabilities();
  const rt::SparkCounters before = rt::sparkCounters();
  for (auto _ : state) {
    Lazy<int> x([] { return 1; });
    rt::spark(x);
  }
  state.SetItemsProcessed(state.iterations());
  // A spark dropped on a full queue costs far less than one a worker takes: say how many were.
  const rt::SparkCounters after = rt::sparkCounters();
  state.counters["dropped"] =
      static_cast<double>(after.dropped - before.dropped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SparkCost);

// The sparking thread's cost when no spark is dropped: bursts that fit the queue, each taken by the
// workers (outside the timing) before the next.
void BM_SparkBurst(benchmark::State& state) {
  state.counters["capabilities"] = capabilities();
  const auto burst = static_cast<int>(rt::sparkPoolCapacity() / 2);
  const rt::SparkCounters before = rt::sparkCounters();
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) {
      Lazy<int> x([] { return 1; });
      rt::spark(x);
    }
    state.PauseTiming();
    for (;;) {
      rt::SparkCounters c = rt::sparkCounters();
      if (c.converted + c.fizzled >= c.created) break;  // dropped sparks were never created
      std::this_thread::yield();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * burst);
  const rt::SparkCounters after = rt::sparkCounters();
  state.counters["dropped"] =
      static_cast<double>(after.dropped - before.dropped) / static_cast<double>(state.iterations() * burst);
}
BENCHMARK(BM_SparkBurst);

// The comparator: tbb::task_group::run of a task that computes the same fresh deferred value,
// on an arena of as many threads as there are capabilities; the submitting thread's cost. The
// group is made once, outside the timing, as the spark pool is: only the runs are timed.
void BM_SparkBurst_TbbTaskGroup(benchmark::State& state) {
  const int caps = capabilities();
  state.counters["capabilities"] = caps;
  const auto burst = static_cast<int>(rt::sparkPoolCapacity() / 2);
  tbb::task_arena arena(caps);
  arena.execute([&] {
    tbb::task_group g;
    for (auto _ : state) {
      for (int i = 0; i < burst; ++i) {
        Lazy<int> x([] { return 1; });
        g.run([x] { (void)x.force(); });
      }
      state.PauseTiming();
      g.wait();
      state.ResumeTiming();
    }
  });
  state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_SparkBurst_TbbTaskGroup);

// The same without the spark: what the deferred value alone costs.
void BM_LazyAlone(benchmark::State& state) {
  for (auto _ : state) {
    Lazy<int> x([] { return 1; });
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LazyAlone);

// Sparks of values the caller keeps and demands afterwards, as rpar's users do: a batch of fresh
// deferred values is made, each sparked, then all demanded and dropped. The row without sparks is
// the same work; the difference per element is what a spark adds.
template <bool Spark>
void BM_SparkKept(benchmark::State& state) {
  state.counters["capabilities"] = capabilities();
  constexpr int kBatch = 1000;
  std::vector<Lazy<int>> xs;
  xs.reserve(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      xs.emplace_back([i] { return i; });
      if constexpr (Spark) rt::spark(xs.back());
    }
    long sum = 0;
    for (auto& x : xs) sum += x.force();
    benchmark::DoNotOptimize(sum);
    xs.clear();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
// BM_SparkKept with a TBB task in place of each spark (the values are demanded, then the group
// is waited for, then they are dropped).
void BM_SparkKept_TbbTaskGroup(benchmark::State& state) {
  const int caps = capabilities();
  state.counters["capabilities"] = caps;
  constexpr int kBatch = 1000;
  std::vector<Lazy<int>> xs;
  xs.reserve(kBatch);
  tbb::task_arena arena(caps);
  arena.execute([&] {
    for (auto _ : state) {
      tbb::task_group g;
      for (int i = 0; i < kBatch; ++i) {
        xs.emplace_back([i] { return i; });
        g.run([x = xs.back()] { (void)x.force(); });
      }
      long sum = 0;
      for (auto& x : xs) sum += x.force();
      benchmark::DoNotOptimize(sum);
      g.wait();
      xs.clear();
    }
  });
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SparkKept<true>)->Name("BM_SparkKept");
BENCHMARK(BM_SparkKept_TbbTaskGroup);
BENCHMARK(BM_SparkKept<false>)->Name("BM_SparkKept_NoSpark");

void BM_ParMapParList(benchmark::State& state) {
  state.counters["capabilities"] = capabilities();
  const List<std::uint64_t> xs = inputs();
  for (auto _ : state) benchmark::DoNotOptimize(consume(parMap(rdeepseqS<std::uint64_t>(), kernel, xs)));
  state.SetItemsProcessed(state.iterations() * kElems);
}
BENCHMARK(BM_ParMapParList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParListChunk100(benchmark::State& state) {
  state.counters["capabilities"] = capabilities();
  const List<std::uint64_t> xs = inputs();
  for (auto _ : state) {
    List<std::uint64_t> ys =
        xs.map([](const Lazy<std::uint64_t>& x) { return Lazy<std::uint64_t>([x] { return kernel(x.force()); }); });
    benchmark::DoNotOptimize(
        consume(using_(Lazy<List<std::uint64_t>>::ready(ys), parListChunk(100, rdeepseqS<std::uint64_t>())).force()));
  }
  state.SetItemsProcessed(state.iterations() * kElems);
}
BENCHMARK(BM_ParListChunk100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TbbParallelFor(benchmark::State& state) {
  const int caps = capabilities();
  state.counters["capabilities"] = caps;
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(caps));
  std::vector<std::uint64_t> out(kElems);
  for (auto _ : state) {
    tbb::parallel_for(0, kElems,
                      [&out](int i) { out[static_cast<std::size_t>(i)] = kernel(static_cast<std::uint64_t>(i)); });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kElems);
}
BENCHMARK(BM_TbbParallelFor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenMpParallelFor(benchmark::State& state) {
  const int caps = capabilities();
  state.counters["capabilities"] = caps;
  std::vector<std::uint64_t> out(kElems);
  for (auto _ : state) {
#pragma omp parallel for num_threads(caps) schedule(dynamic, 16)
    for (int i = 0; i < kElems; ++i) out[static_cast<std::size_t>(i)] = kernel(static_cast<std::uint64_t>(i));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kElems);
}
BENCHMARK(BM_OpenMpParallelFor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
