// Updates of one shared variable through mutcell (an rt::IORef and an rt::TVar), next to what a
// user would otherwise write: std::atomic<int>::fetch_add and an increment under a mutex. Run at
// 1 and 8 threads on one variable; the ratio of a pair's times is our overhead. A last benchmark
// reports the bytes allocated per deferred update while 10^6 of them wait to be forced (each
// update also frees the previous link's cell, so what stays held is the list: one step each).
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "allocation_count.hpp"
#include "mutcell/mutcell.hpp"

namespace {

int plusOne(int x) { return x + 1; }

const rt::IORef<int>& sharedRef() {
  static const rt::IORef<int> r(0);
  return r;
}
const rt::TVar<int>& sharedTVar() {
  static const rt::TVar<int> t(0);
  return t;
}

void BM_ModifyStrict_IORef(benchmark::State& state) {
  const auto& r = sharedRef();
  for (auto _ : state) mutcell::modifyStrict(r, plusOne);
}
// The runtime's own atomic modification, called directly: the floor under modifyStrict.
void BM_AtomicModifyIORef_Direct(benchmark::State& state) {
  const auto& r = sharedRef();
  for (auto _ : state) r.atomicModify([](int x) { return std::pair(x + 1, x + 1); });
}
void BM_Modify_IORef(benchmark::State& state) {
  const auto& r = sharedRef();
  for (auto _ : state) mutcell::modify(r, plusOne);
}
void BM_ModifyStrict_TVar(benchmark::State& state) {
  const auto& t = sharedTVar();
  for (auto _ : state) mutcell::modifyStrict(t, plusOne);
}
void BM_Modify_TVar(benchmark::State& state) {
  const auto& t = sharedTVar();
  for (auto _ : state) mutcell::modify(t, plusOne);
}
void BM_AtomicFetchAdd(benchmark::State& state) {
  static std::atomic<int> a{0};
  for (auto _ : state) benchmark::DoNotOptimize(a.fetch_add(1));
}
void BM_MutexIncrement(benchmark::State& state) {
  static std::mutex m;
  static int n = 0;
  for (auto _ : state) {
    std::lock_guard<std::mutex> g(m);
    benchmark::DoNotOptimize(++n);
  }
}

BENCHMARK(BM_ModifyStrict_IORef)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_AtomicModifyIORef_Direct)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Modify_IORef)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_ModifyStrict_TVar)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Modify_TVar)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_AtomicFetchAdd)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_MutexIncrement)->Threads(1)->Threads(8)->UseRealTime();

// Bytes held by 10^6 deferred updates of an rt::IORef<base::Lazy<long>>, per update.
void BM_PendingModifyMemory(benchmark::State& state) {
  constexpr int kUpdates = 1'000'000;
  double perUpdate = 0;
  for (auto _ : state) {
    auto ref = rt::newIORef(base::Lazy<long>::ready(0));
    auto before = bench_alloc::current();
    for (int i = 0; i < kUpdates; ++i) mutcell::modify(ref, [](long x) { return x + 1; });
    auto after = bench_alloc::current();
    perUpdate = static_cast<double>(after.bytes - before.bytes) / kUpdates;
    benchmark::DoNotOptimize(mutcell::get(ref).force());
  }
  state.counters["bytes_per_pending_update"] = perUpdate;
}
BENCHMARK(BM_PendingModifyMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
