// Successor, significand agreement and approximate equality over 10^7 values, next to
// std::nextafter and a relative-tolerance comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "floatwise/aeq.hpp"
#include "floatwise/routines.hpp"

namespace {

// Each benchmark passes over one shared list of pseudo-random nonnegative doubles, which values()
// builds on first use. The successor functions take single values, and the comparisons take each
// value with the one before it. The item count turns the time of a pass into a rate per value.
constexpr std::size_t kCount = 10'000'000;

// The static is initialised once, on the first call, and later callers get the same list. Call
// this before the timed loop, or the first benchmark to run would also time the generation of 10^7
// values.
const std::vector<double>& values() {
  static const std::vector<double> xs = [] {
    std::vector<double> v(kCount);
    std::uint64_t s = 12345;
    for (double& x : v) {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      // The top 53 bits give a fraction in [0, 1) and other bits an exponent from -100 to 99, so
      // magnitudes spread widely instead of clustering near one. A fraction of 0.75 with exponent
      // 3 gives 6.
      x = std::ldexp(static_cast<double>(s >> 11) * 0x1p-53, static_cast<int>((s >> 5) % 200) - 100);
    }
    return v;
  }();
  return xs;
}

void BM_ieeesucc(benchmark::State& state) {
  const auto& xs = values();
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(ieeesucc(x));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_ieeesucc)->Unit(benchmark::kMillisecond);

void BM_nextafter(benchmark::State& state) {
  const auto& xs = values();
  // With infinity as the target, nextafter steps each value upwards.
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(std::nextafter(x, INFINITY));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_nextafter)->Unit(benchmark::kMillisecond);

void BM_feqrel(benchmark::State& state) {
  const auto& xs = values();
  for (auto _ : state)
    for (std::size_t i = 1; i < xs.size(); ++i) benchmark::DoNotOptimize(feqrel(xs[i - 1], xs[i]));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_feqrel)->Unit(benchmark::kMillisecond);

void BM_approxEq(benchmark::State& state) {
  const auto& xs = values();
  for (auto _ : state)
    for (std::size_t i = 1; i < xs.size(); ++i) benchmark::DoNotOptimize(floatwise::approxEq(xs[i - 1], xs[i]));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_approxEq)->Unit(benchmark::kMillisecond);

// The usual hand-written comparison: relative tolerance 2^-26 with an absolute floor.
void BM_relativeTolerance(benchmark::State& state) {
  const auto& xs = values();
  for (auto _ : state)
    for (std::size_t i = 1; i < xs.size(); ++i) {
      const double a = xs[i - 1], b = xs[i];
      // The larger magnitude scales the tolerance: 1 and 1 + 2^-27 pass. The second clause accepts
      // pairs such as 2^-60 and 2^-70, whose difference is far too large for the relative test.
      benchmark::DoNotOptimize(std::fabs(a - b) <= 0x1p-26 * std::fmax(std::fabs(a), std::fabs(b)) ||
                               (std::fabs(a) < 0x1p-52 && std::fabs(b) < 0x1p-52));
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
BENCHMARK(BM_relativeTolerance)->Unit(benchmark::kMillisecond);

}  // namespace
