// SplitMix draws next to std::mt19937_64 and PCG64, one value per iteration.
#include <benchmark/benchmark.h>

#include <pcg_random.hpp>
#include <random>

#include "forkrand/splitmix.hpp"

namespace sm = forkrand::splitmix;

namespace {

// Times raw 64-bit words, doubles and bounded integers from three generators, all seeded with 42.
// A SplitMix draw returns its value together with the next generator, so each of its loops must
// store that generator back or it would repeat the same draw. The other two generators advance in
// place.
void BM_SplitMix_nextWord64(benchmark::State& state) {
  sm::SMGen g = sm::mkSMGen(42);
  for (auto _ : state) {
    auto [w, next] = sm::nextWord64(g);
    benchmark::DoNotOptimize(w);
    g = next;
  }
}
BENCHMARK(BM_SplitMix_nextWord64);

void BM_MT19937_64_word(benchmark::State& state) {
  std::mt19937_64 rng(42);
  for (auto _ : state) benchmark::DoNotOptimize(rng());
}
BENCHMARK(BM_MT19937_64_word);

void BM_PCG64_word(benchmark::State& state) {
  pcg64 rng(42);
  for (auto _ : state) benchmark::DoNotOptimize(rng());
}
BENCHMARK(BM_PCG64_word);

void BM_SplitMix_nextDouble(benchmark::State& state) {
  sm::SMGen g = sm::mkSMGen(42);
  for (auto _ : state) {
    auto [x, next] = sm::nextDouble(g);
    benchmark::DoNotOptimize(x);
    g = next;
  }
}
BENCHMARK(BM_SplitMix_nextDouble);

// The same 53-bit construction on the comparators' words, so only the generators differ.
void BM_MT19937_64_double(benchmark::State& state) {
  std::mt19937_64 rng(42);
  // The shift keeps the top 53 bits, which a double holds exactly, so the result is a multiple of
  // 2^-53 in [0, 1).
  for (auto _ : state) benchmark::DoNotOptimize(static_cast<double>(rng() >> 11) * 0x1p-53);
}
BENCHMARK(BM_MT19937_64_double);

void BM_PCG64_double(benchmark::State& state) {
  pcg64 rng(42);
  for (auto _ : state) benchmark::DoNotOptimize(static_cast<double>(rng() >> 11) * 0x1p-53);
}
BENCHMARK(BM_PCG64_double);

// Bounded draws in [0, n) with n = 1000 and n = 2^63 + 1 (about half the draws rejected).
void BM_SplitMix_bounded(benchmark::State& state) {
  // Argument 0 selects 1000 and 1 selects 2^63 + 1. The large bound needs all 64 bits and just
  // over half of the words fall below it, while 1000 needs 10 bits and 1000 of the 1024 patterns
  // fit.
  const auto n = static_cast<std::uint64_t>(state.range(0) == 0 ? 1000 : (1ULL << 63) + 1);
  sm::SMGen g = sm::mkSMGen(42);
  for (auto _ : state) {
    auto [x, next] = sm::bitmaskWithRejection64(n, g);
    benchmark::DoNotOptimize(x);
    g = next;
  }
}
BENCHMARK(BM_SplitMix_bounded)->Arg(0)->Arg(1);

void BM_MT19937_64_bounded(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0) == 0 ? 1000 : (1ULL << 63) + 1);
  std::mt19937_64 rng(42);
  // This distribution includes both ends, so the upper end is n - 1: for n = 1000 it draws 0 to
  // 999.
  std::uniform_int_distribution<std::uint64_t> dist(0, n - 1);
  for (auto _ : state) benchmark::DoNotOptimize(dist(rng));
}
BENCHMARK(BM_MT19937_64_bounded)->Arg(0)->Arg(1);

void BM_PCG64_bounded(benchmark::State& state) {
  const auto n = static_cast<std::uint64_t>(state.range(0) == 0 ? 1000 : (1ULL << 63) + 1);
  pcg64 rng(42);
  // Called with a bound, the PCG engine draws from [0, n) itself, so n is passed without
  // subtracting one.
  for (auto _ : state) benchmark::DoNotOptimize(rng(n));
}
BENCHMARK(BM_PCG64_bounded)->Arg(0)->Arg(1);

}  // namespace
