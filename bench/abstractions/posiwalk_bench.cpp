// Indexed mapping and strict indexed left folding of a vector of 10^7 elements, next to the loops
// a user would otherwise write with std::transform and std::accumulate over the same data.
// Counters report ns per element; the ratio of a pair's figures is our overhead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "posiwalk/posiwalk.hpp"

namespace {

constexpr std::size_t kElements = 10'000'000;

const std::vector<std::int64_t>& sample() {
  static const std::vector<std::int64_t> v = [] {
    std::vector<std::int64_t> out(kElements);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::int64_t>((i * 2654435761u) % 1000);
    return out;
  }();
  return v;
}

void perElement(benchmark::State& state) {
  state.counters["ns_per_element"] = benchmark::Counter(static_cast<double>(state.iterations()) * kElements,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same function in both: element times its position plus one.
void BM_Imap_Posiwalk(benchmark::State& state) {
  const auto& v = sample();
  for (auto _ : state) {
    auto out = posiwalk::imap([](std::size_t i, std::int64_t x) { return x * static_cast<std::int64_t>(i) + 1; }, v);
    benchmark::DoNotOptimize(out.data());
  }
  perElement(state);
}
BENCHMARK(BM_Imap_Posiwalk)->Unit(benchmark::kMillisecond);

void BM_Imap_StdTransform(benchmark::State& state) {
  const auto& v = sample();
  for (auto _ : state) {
    std::vector<std::int64_t> out(v.size());
    std::transform(v.begin(), v.end(), out.begin(),
                   [i = std::int64_t{0}](std::int64_t x) mutable { return x * i++ + 1; });
    benchmark::DoNotOptimize(out.data());
  }
  perElement(state);
}
BENCHMARK(BM_Imap_StdTransform)->Unit(benchmark::kMillisecond);

// Sum of element times position.
void BM_IfoldlPrime_Posiwalk(benchmark::State& state) {
  const auto& v = sample();
  for (auto _ : state) {
    auto r = posiwalk::ifoldlPrime(
        [](std::size_t i, std::int64_t acc, std::int64_t x) { return acc + x * static_cast<std::int64_t>(i); },
        std::int64_t{0}, v);
    benchmark::DoNotOptimize(r);
  }
  perElement(state);
}
BENCHMARK(BM_IfoldlPrime_Posiwalk)->Unit(benchmark::kMillisecond);

void BM_IfoldlPrime_StdAccumulate(benchmark::State& state) {
  const auto& v = sample();
  for (auto _ : state) {
    auto r = std::accumulate(v.begin(), v.end(), std::int64_t{0},
                             [i = std::int64_t{0}](std::int64_t acc, std::int64_t x) mutable { return acc + x * i++; });
    benchmark::DoNotOptimize(r);
  }
  perElement(state);
}
BENCHMARK(BM_IfoldlPrime_StdAccumulate)->Unit(benchmark::kMillisecond);

}  // namespace
