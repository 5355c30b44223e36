#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gridmath/matrix.hpp"
#include "gridmath/matrix/algorithms.hpp"
#include "support.hpp"

using namespace gridmath;

namespace {

// A deterministic matrix with entries of mixed magnitude and sign.
Matrix scaledRandom(Index r, Index c, std::uint64_t seed) {
  return generate(r, c, [&](Index, Index) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
    return std::ldexp(unit, static_cast<int>((seed >> 3) % 40) - 20);
  });
}

// Element (i, j) summed on its own over k, one compensated sum per element, as defined.
Matrix referenceProduct(const Matrix& a, const Matrix& b) {
  const Index depth = std::min(a.cols(), b.rows());
  return generate(a.rows(), b.cols(), [&](Index i, Index j) {
    KBNSum s;
    for (Index k = 0; k < depth; ++k) s.add(unsafeIndex(a, i, k) * unsafeIndex(b, k, j));
    return s.value();
  });
}

// Equal bit patterns, except that any NaN matches any NaN: which operand's payload an
// addition of two NaNs keeps is up to the instruction order the compiler picks.
::testing::AssertionResult bitIdentical(const Matrix& a, const Matrix& b) {
  if (dimension(a) != dimension(b)) return ::testing::AssertionFailure() << "shapes differ";
  for (Index k = 0; k < a._vector().length(); ++k) {
    const double x = a._vector()[k], y = b._vector()[k];
    if (std::isnan(x) && std::isnan(y)) continue;
    if (std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(y))
      return ::testing::AssertionFailure() << "element " << k << ": " << x << " vs " << y;
  }
  return ::testing::AssertionSuccess();
}

TEST(CompensatedSum, KeepsWhatAPlainSumLoses) {
  KBNSum s;
  for (double x : {1.0, 1.0e100, 1.0, -1.0e100}) s.add(x);
  EXPECT_EQ(s.value(), 2.0);
  EXPECT_EQ(multiplyV(fromList(1, 4, {1.0, 1.0e100, 1.0, -1.0e100}), Vector{1, 1, 1, 1}), (Vector{2.0}));
  KBNSum withNaN;
  for (double x : {1.0, std::nan(""), 2.0}) withNaN.add(x);
  EXPECT_TRUE(std::isnan(withNaN.value()));
}

TEST(Arithmetic, NormAndMatrixVector) {
  EXPECT_EQ(norm(Vector{3, 4}), 5.0);
  EXPECT_EQ(norm(Vector{}), 0.0);
  const Matrix m = fromList(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(errorOf([&] { multiplyV(m, Vector{1, 1}); }), "matrix/vector unconformable (3,2)");
  EXPECT_EQ(multiplyV(m, Vector{1, 0, -1}), (Vector{-2, -2}));
}

TEST(Arithmetic, MultiplyShapes) {
  const Matrix a = fromList(2, 3, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(multiply(a, fromList(3, 2, {1, 0, 0, 1, 1, 1})), fromList(2, 2, {4, 5, 10, 11}));
  // Unequal inner sizes are not rejected: the shorter one decides.
  EXPECT_EQ(multiply(a, fromList(2, 2, {1, 0, 0, 1})), fromList(2, 2, {1, 2, 4, 5}));
  EXPECT_EQ(multiply(fromList(2, 0, {}), fromList(0, 3, {})), fromList(2, 3, {0, 0, 0, 0, 0, 0}));
  // A matrix wrapped around too short a vector is caught instead of read past its end.
  const Matrix broken(3, 3, Vector{1, 2});
  EXPECT_NE(errorOf([&] { multiply(broken, a); }), "");
  EXPECT_NE(errorOf([&] { multiply(fromList(1, 3, {1, 2, 3}), broken); }), "");
  EXPECT_NE(errorOf([&] { qr(broken); }), "");
}

// Every vector path this processor runs, the baseline first.
std::vector<detail::ProductPath> productPaths() {
  std::vector<detail::ProductPath> paths;
  for (auto p : {detail::ProductPath::baseline, detail::ProductPath::avx2, detail::ProductPath::avx512})
    if (p <= detail::widestProductPath()) paths.push_back(p);
  return paths;
}

TEST(Arithmetic, MultiplyIsBitIdenticalToPerElementSums) {
  EXPECT_EQ(multiply(fromList(1, 1, {3}), fromList(1, 1, {5})), fromList(1, 1, {15}));
  // Shapes around the tiles' edges (1 to 4 rows, 2 to 16 columns), and deeper sums.
  for (auto [r, k, c] : {std::tuple{1, 1, 1},
                         {3, 5, 2},
                         {5, 7, 13},
                         {4, 2, 16},
                         {6, 3, 17},
                         {9, 1, 33},
                         {17, 9, 23},
                         {40, 64, 33},
                         {2, 300, 9}}) {
    const Matrix a = scaledRandom(r, k, 11 + r), b = scaledRandom(k, c, 29 + c);
    const Matrix expected = referenceProduct(a, b);
    for (auto path : productPaths())
      EXPECT_TRUE(bitIdentical(detail::multiplyOn(path, a, b), expected))
          << r << "x" << k << "x" << c << " on path " << static_cast<int>(path);
  }
}

TEST(Arithmetic, SpecialValuesFollowTheSameSums) {
  const double inf = INFINITY, nan = std::nan("");
  const Matrix a = fromList(3, 3, {1e308, 1e308, -1e308, inf, 1, -inf, nan, 2, 3});
  const Matrix b = fromList(3, 5, {1, 2, 3, 4, 5, 1e-300, -1, 0, 2, 1e300, 0.5, 0, -0.0, nan, 7});
  for (auto path : productPaths()) {
    EXPECT_TRUE(bitIdentical(detail::multiplyOn(path, a, b), referenceProduct(a, b)));
    EXPECT_TRUE(bitIdentical(detail::multiplyOn(path, b, transpose(b)), referenceProduct(b, transpose(b))));
  }
}

TEST(Arithmetic, PowerSquaresRepeatedly) {
  const Matrix m = fromList(2, 2, {0.5, 0.25, -0.125, 1.5});
  EXPECT_TRUE(power(m, 1)._vector().sharesStoreWith(m._vector()));
  const Matrix m2 = multiply(m, m);
  EXPECT_TRUE(bitIdentical(power(m, 2), m2));
  EXPECT_TRUE(bitIdentical(power(m, 3), multiply(m2, m)));
  EXPECT_TRUE(bitIdentical(power(m, 4), multiply(m2, m2)));
  EXPECT_TRUE(bitIdentical(power(m, 5), multiply(multiply(m2, m2), m)));
  const Matrix m3 = multiply(m2, m);
  EXPECT_TRUE(bitIdentical(power(m, 6), multiply(m3, m3)));
  const Matrix m6 = multiply(m3, m3);
  EXPECT_TRUE(bitIdentical(power(m, 13), multiply(multiply(m6, m6), m)));
  EXPECT_NE(errorOf([&] { power(m, 0); }), "");
  EXPECT_NE(errorOf([&] { power(m, -3); }), "");
}

}  // namespace
