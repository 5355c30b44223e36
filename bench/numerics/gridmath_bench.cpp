// Matrix products and QR next to a naive triple loop and Eigen.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cstdint>

#include "gridmath/matrix.hpp"
#include "gridmath/matrix/algorithms.hpp"

using gridmath::Index;
using gridmath::Matrix;

namespace {

// Times square matrix products from 64 to 512 and the QR of a 1000 by 100 matrix, built before the
// timed loops. The seed fixes every entry, so the library, the naive loop and Eigen work on equal
// inputs at each size, with toEigen copying them across. The lambda advances the seed by
// reference, so the order in which generate fills the matrix decides where each value lands.
Matrix pseudoRandom(Index r, Index c, std::uint64_t seed) {
  return gridmath::generate(r, c, [&](Index, Index) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits fit a double exactly; scaling and shifting put the entry in [-0.5, 0.5), so
    // the signs are mixed.
    return static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
  });
}

// Copies by index because the layouts differ: MatrixXd stores columns together, while Matrix
// stores rows together, as the naive loop's indexing shows. Copying the raw buffer would give the
// transpose.
Eigen::MatrixXd toEigen(const Matrix& m) {
  Eigen::MatrixXd e(m.rows(), m.cols());
  for (Index i = 0; i < m.rows(); ++i)
    for (Index j = 0; j < m.cols(); ++j) e(i, j) = gridmath::unsafeIndex(m, i, j);
  return e;
}

void BM_gridmath_multiply(benchmark::State& state) {
  const Index n = state.range(0);
  const Matrix a = pseudoRandom(n, n, 1), b = pseudoRandom(n, n, 2);
  // The product is returned, so making and releasing the result is timed too; the Eigen row writes
  // into one matrix made beforehand.
  for (auto _ : state) benchmark::DoNotOptimize(gridmath::multiply(a, b));
}
BENCHMARK(BM_gridmath_multiply)->RangeMultiplier(2)->Range(64, 512)->Unit(benchmark::kMillisecond);

// The same on each narrower vector path (0: 128-bit, 1: 256-bit, 2: 512-bit), as on processors
// without the wider ones.
void BM_gridmath_multiply_on(benchmark::State& state) {
  const auto path = static_cast<gridmath::detail::ProductPath>(state.range(1));
  // Relies on the enumerators growing with vector width. SkipWithError does not leave the
  // function, so the return is needed to keep unsupported instructions from being executed.
  if (path > gridmath::detail::widestProductPath()) {
    state.SkipWithError("the processor lacks this path");
    return;
  }
  const Index n = state.range(0);
  const Matrix a = pseudoRandom(n, n, 1), b = pseudoRandom(n, n, 2);
  for (auto _ : state) benchmark::DoNotOptimize(gridmath::detail::multiplyOn(path, a, b));
}
BENCHMARK(BM_gridmath_multiply_on)->ArgsProduct({{512}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// Plain sums, i-j-k order, as one writes it first.
void BM_naive_multiply(benchmark::State& state) {
  const Index n = state.range(0);
  const Matrix a = pseudoRandom(n, n, 1), b = pseudoRandom(n, n, 2);
  const double* A = a._vector().data();
  const double* B = b._vector().data();
  std::vector<double> c(static_cast<std::size_t>(n * n));
  for (auto _ : state) {
    for (Index i = 0; i < n; ++i)
      for (Index j = 0; j < n; ++j) {
        double s = 0;
        // k walks along a row of A but down a column of B, jumping n doubles a step: 4096 bytes at
        // n = 512, so each read of B touches another cache line.
        for (Index k = 0; k < n; ++k) s += A[i * n + k] * B[k * n + j];
        c[static_cast<std::size_t>(i * n + j)] = s;
      }
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_naive_multiply)->RangeMultiplier(2)->Range(64, 512)->Unit(benchmark::kMillisecond);

void BM_eigen_multiply(benchmark::State& state) {
  const Index n = state.range(0);
  const Eigen::MatrixXd a = toEigen(pseudoRandom(n, n, 1)), b = toEigen(pseudoRandom(n, n, 2));
  Eigen::MatrixXd c(n, n);
  for (auto _ : state) {
    // Tells Eigen that c is neither operand, so it can write the product straight into c without a
    // temporary. This holds only while c stays distinct from a and b.
    c.noalias() = a * b;
    benchmark::DoNotOptimize(c.data());
  }
}
BENCHMARK(BM_eigen_multiply)->RangeMultiplier(2)->Range(64, 512)->Unit(benchmark::kMillisecond);

void BM_gridmath_qr(benchmark::State& state) {
  const Matrix a = pseudoRandom(1000, 100, 3);
  for (auto _ : state) benchmark::DoNotOptimize(gridmath::qr(a));
}
BENCHMARK(BM_gridmath_qr)->Unit(benchmark::kMillisecond);

void BM_eigen_householder_qr(benchmark::State& state) {
  const Eigen::MatrixXd a = toEigen(pseudoRandom(1000, 100, 3));
  for (auto _ : state) {
    Eigen::HouseholderQR<Eigen::MatrixXd> qr(a);
    // householderQ() is a sequence of reflectors; applying it to a 1000 by 100 identity forms the
    // first 100 columns of Q explicitly. R stays in the upper triangle of matrixQR().
    Eigen::MatrixXd q = qr.householderQ() * Eigen::MatrixXd::Identity(1000, 100);
    benchmark::DoNotOptimize(q.data());
    benchmark::DoNotOptimize(qr.matrixQR().data());
  }
}
BENCHMARK(BM_eigen_householder_qr)->Unit(benchmark::kMillisecond);

}  // namespace
