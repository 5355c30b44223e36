// Lazy<T> create + force against the plain std::function call a user would otherwise write,
// plus the cost of a demand on an evaluated value and of walking a LazyList.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "base/lazy.hpp"
#include "base/lazy_list.hpp"

namespace {

// The comparator: make a deferred computation as std::function and call it once.
void BM_StdFunction_CreateCall(benchmark::State& state) {
  int x = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    std::function<int()> f = [x] { return x + 1; };
    benchmark::DoNotOptimize(f());
  }
}
BENCHMARK(BM_StdFunction_CreateCall);

// Ours: make a Lazy (one allocation: cell and closure together) and demand it once.
void BM_Lazy_CreateForce(benchmark::State& state) {
  int x = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    base::Lazy<int> l([x] { return x + 1; });
    benchmark::DoNotOptimize(l.force());
  }
}
BENCHMARK(BM_Lazy_CreateForce);

// A closure too big for std::function's small buffer: both allocate.
void BM_StdFunction_CreateCall_BigClosure(benchmark::State& state) {
  std::int64_t a = 1, b = 2, c = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    std::function<std::int64_t()> f = [a, b, c] { return a + b + c; };
    benchmark::DoNotOptimize(f());
  }
}
BENCHMARK(BM_StdFunction_CreateCall_BigClosure);

void BM_Lazy_CreateForce_BigClosure(benchmark::State& state) {
  std::int64_t a = 1, b = 2, c = 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    base::Lazy<std::int64_t> l([a, b, c] { return a + b + c; });
    benchmark::DoNotOptimize(l.force());
  }
}
BENCHMARK(BM_Lazy_CreateForce_BigClosure);

// Repeated demand: the memoised value against calling the function again.
void BM_StdFunction_CallAgain(benchmark::State& state) {
  int x = 1;
  std::function<int()> f = [x] { return x + 1; };
  for (auto _ : state) benchmark::DoNotOptimize(f());
}
BENCHMARK(BM_StdFunction_CallAgain);

void BM_Lazy_ForceEvaluated(benchmark::State& state) {
  int x = 1;
  base::Lazy<int> l([x] { return x + 1; });
  l.force();
  for (auto _ : state) {
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(l.force());
  }
}
BENCHMARK(BM_Lazy_ForceEvaluated);

// Walking n produced elements: an endless LazyList against filling a std::vector.
void BM_Vector_Fill(benchmark::State& state) {
  const auto n = static_cast<std::int64_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::int64_t> v;
    for (std::int64_t i = 0; i < n; ++i) v.push_back(i);
    std::int64_t s = 0;
    for (auto x : v) s += x;
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Vector_Fill)->Arg(1 << 12)->Arg(1 << 20);

void BM_LazyList_IterateTake(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    auto xs = base::LazyList<std::int64_t>::iterate([](std::int64_t i) { return i + 1; }, 0);
    std::int64_t s = 0;
    for (auto it = xs.take(n).begin(); it != xs.end(); ++it) s += *it;
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_LazyList_IterateTake)->Arg(1 << 12)->Arg(1 << 20);

// A list made at once from a vector (every tail evaluated), walked while held, then dropped.
void BM_LazyList_FromVectorWalk(benchmark::State& state) {
  const auto n = static_cast<std::int64_t>(state.range(0));
  std::vector<std::int64_t> v;
  for (std::int64_t i = 0; i < n; ++i) v.push_back(i);
  for (auto _ : state) {
    const auto xs = base::LazyList<std::int64_t>::fromVector(v);
    std::int64_t s = 0;
    for (auto x : xs) s += x;
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LazyList_FromVectorWalk)->Arg(1 << 12)->Arg(1 << 20);

}  // namespace
