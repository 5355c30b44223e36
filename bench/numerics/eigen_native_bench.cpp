// Eigen as many of its users build it: -O2 -march=native, so with the machine's widest vectors
// and fused multiply-adds. Only this file is compiled so; the library never is.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cstdint>

namespace {

Eigen::MatrixXd nativePseudoRandom(Eigen::Index n, std::uint64_t seed) {
  Eigen::MatrixXd e(n, n);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < n; ++j) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      e(i, j) = static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
    }
  return e;
}

void BM_eigen_native_multiply(benchmark::State& state) {
  const Eigen::Index n = state.range(0);
  const Eigen::MatrixXd a = nativePseudoRandom(n, 1), b = nativePseudoRandom(n, 2);
  Eigen::MatrixXd c(n, n);
  for (auto _ : state) {
    c.noalias() = a * b;
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_eigen_native_multiply)->RangeMultiplier(2)->Range(64, 512)->Unit(benchmark::kMillisecond);

}  // namespace
