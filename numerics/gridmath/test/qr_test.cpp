/*
 * Checks the QR factorisation against hand-worked examples, degenerate shapes and a plain
 * reference version. The reference handles one column at a time with the same sums and divisions,
 * so results are compared bit by bit; multiplying the factors back together is held to a tolerance
 * instead. Inputs come from a seeded generator, which lets a test rebuild the same matrix later.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "gridmath/matrix.hpp"
#include "gridmath/matrix/algorithms.hpp"

using namespace gridmath;

namespace {

// The top 53 bits of the seed, scaled by 2^-53, fall in [0, 1), and the subtraction moves them to
// [-0.5, 0.5). The lambda advances this function's own copy of the seed, so equal arguments give
// equal matrices.
Matrix unitRandom(Index r, Index c, std::uint64_t seed) {
  return generate(r, c, [&](Index, Index) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
  });
}

// Modified Gram-Schmidt one column at a time, straight from the definition.
std::pair<std::vector<double>, std::vector<double>> referenceQR(const Matrix& a) {
  const Index m = a.rows(), n = a.cols();
  // w starts as a copy of the input in row-major order and is turned into Q in place, so element
  // (i, j) is at i * n + j.
  std::vector<double> w = toList(a), r(static_cast<std::size_t>(n * n), 0.0);
  for (Index j = 0; j < n; ++j) {
    std::vector<double> col;
    for (Index k = 0; k < m; ++k) col.push_back(w[k * n + j]);
    const double d = norm(Vector(col));
    r[j * n + j] = d;
    // Divides rather than multiplying by 1 / d, which could round differently and break the
    // bitwise comparison.
    for (Index i = 0; i < m; ++i) w[i * n + j] = w[i * n + j] / d;
    // Later columns lose their share of column j right away, so the next pass projects on columns
    // already reduced.
    for (Index jj = j + 1; jj < n; ++jj) {
      KBNSum p;
      for (Index i = 0; i < m; ++i) p.add(w[i * n + j] * w[i * n + jj]);
      r[j * n + jj] = p.value();
      for (Index i = 0; i < m; ++i) w[i * n + jj] = w[i * n + jj] - p.value() * w[i * n + j];
    }
  }
  return {w, r};
}

// Stricter than ==: 0.0 and -0.0 differ here, while NaNs with the same bits match.
void expectBits(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k])) << "element " << k;
}

void expectNear(const Matrix& got, const std::vector<double>& want, double tol) {
  ASSERT_EQ(got._vector().length(), static_cast<Index>(want.size()));
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got._vector()[static_cast<Index>(k)], want[k], tol) << k;
}

TEST(QR, SmallExamples) {
  auto [q1, r1] = qr(fromList(2, 1, {3, 4}));
  expectNear(r1, {5}, 1e-15);
  expectNear(q1, {0.6, 0.8}, 1e-15);

  // The first column (3, 4) has norm 5 and becomes (0.6, 0.8). Its product with (1, 2) is 2.2,
  // which leaves (-0.32, 0.24) of norm 0.4, hence (-0.8, 0.6).
  auto [q2, r2] = qr(fromList(2, 2, {3, 1, 4, 2}));
  expectNear(r2, {5, 2.2, 0, 0.4}, 4e-15);
  expectNear(q2, {0.6, -0.8, 0.8, 0.6}, 4e-15);
  EXPECT_EQ(unsafeIndex(r2, 1, 0), 0.0);

  auto [qi, ri] = qr(ident(4));
  EXPECT_EQ(qi, ident(4));
  EXPECT_EQ(ri, ident(4));
}

TEST(QR, EmptyShapes) {
  auto [q0, r0] = qr(fromList(0, 0, {}));
  EXPECT_EQ(dimension(q0), std::make_pair(Index{0}, Index{0}));
  EXPECT_EQ(dimension(r0), std::make_pair(Index{0}, Index{0}));
  auto [q1, r1] = qr(fromList(3, 0, {}));
  EXPECT_EQ(dimension(q1), std::make_pair(Index{3}, Index{0}));
  EXPECT_EQ(dimension(r1), std::make_pair(Index{0}, Index{0}));
  auto [q2, r2] = qr(fromList(0, 2, {}));
  EXPECT_EQ(dimension(q2), std::make_pair(Index{0}, Index{2}));
  // Columns without elements have norm 0 and products 0, so R is still 2 by 2, filled with zeros.
  EXPECT_EQ(r2, fromList(2, 2, {0, 0, 0, 0}));
}

// The zero column has norm 0, and 0 / 0 is NaN. That spreads through the projection into the
// second column and its norm, while the entry below the diagonal stays 0.
TEST(QR, ZeroColumnGivesNaNWithoutFailing) {
  auto [q, r] = qr(fromList(2, 2, {0, 1, 0, 2}));
  EXPECT_EQ(unsafeIndex(r, 0, 0), 0.0);
  for (double x : toList(q)) EXPECT_TRUE(std::isnan(x));
  EXPECT_TRUE(std::isnan(unsafeIndex(r, 0, 1)));
  EXPECT_TRUE(std::isnan(unsafeIndex(r, 1, 1)));
  EXPECT_EQ(unsafeIndex(r, 1, 0), 0.0);
}

TEST(QR, MatchesColumnAtATimeBitForBitAndReproducesTheInput) {
  for (auto [m, n] : {std::pair{7, 5}, {30, 12}, {5, 5}, {3, 6}}) {
    const Matrix a = unitRandom(m, n, static_cast<std::uint64_t>(m * 100 + n));
    const auto [q, r] = qr(a);
    const auto [wq, wr] = referenceQR(a);
    expectBits(toList(q), wq);
    expectBits(toList(r), wr);
    // Three rows allow at most three independent columns, so the later ones of the 3 by 6 case are
    // rounding residue; it is checked against the reference alone.
    if (m < n) continue;
    expectNear(multiply(q, r), toList(a), 1e-13);
    for (const Vector& col : toColumns(q)) EXPECT_NEAR(norm(col), 1.0, 1e-14);
    EXPECT_EQ(toList(a), toList(unitRandom(m, n, static_cast<std::uint64_t>(m * 100 + n)))) << "input untouched";
  }
}

}  // namespace
