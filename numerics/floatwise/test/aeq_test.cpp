/*
 * Exercises identicalTo and approxEq from scalars through complex numbers to containers, together
 * with the modulus and phase that the complex comparison rests on. Values are picked just either
 * side of a tolerance, so a shifted threshold makes a case fail. To see where container walks
 * stop, Counted tallies its equality calls in a static counter, which a test must reset before
 * each measurement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <optional>
#include <tuple>
#include <vector>

#include "bits.hpp"
#include "floatwise/aeq.hpp"

using namespace floatwise;
using namespace floatwise_test;

namespace {

const double kNaN = std::nan("");

TEST(ApproxEq, Binary64) {
  struct Case {
    double x, y;
    bool expected;
  };
  // Agreement needs 27 significand bits: 1 + 2^-27 shares exactly 27 with 1, and 1 + 2^-26 only
  // 26. Near zero few bits agree, so 1e-300 passes because both sides are below epsilon (2^-52,
  // about 2.2e-16), which 1e-15 is not.
  const Case cases[] = {
      {1, 1 + 0x1p-27, true},
      {1, 1 + 0x1p-26, false},
      {0.0, -0.0, true},
      {0, 4.9406564584124654e-324, true},
      {0, 1e-300, true},
      {0, 1e-15, false},
      {kNaN, d(0xFFF8000000000123), true},
      {kNaN, 1, false},
      {kInf, kInf, true},
      {kInf, -kInf, false},
      {kInf, maxFinite<double>(), false},
      {-2e-16, 2e-16, true},  // both just below epsilon
  };
  for (const auto& c : cases) {
    EXPECT_EQ(approxEq(c.x, c.y), c.expected) << c.x << " ~== " << c.y;
    // The swapped call checks that the relation is symmetric.
    EXPECT_EQ(approxEq(c.y, c.x), c.expected) << c.y << " ~== " << c.x;
  }
}

TEST(ApproxEq, Binary32) {
  // For float the limit is 12 bits, and these two neighbours of 1 share 12 and 11.
  EXPECT_TRUE(approxEq(1.0f, 1 + 0x1p-12f));
  EXPECT_FALSE(approxEq(1.0f, 1 + 0x1p-11f));
  EXPECT_TRUE(approxEq(0.0f, 1e-8f));
  EXPECT_TRUE(approxEq(std::nanf(""), -std::nanf("")));
}

TEST(Identity, FloatingPointComparesBitPatterns) {
  EXPECT_FALSE(identicalTo(0.0, -0.0));
  EXPECT_TRUE(0.0 == -0.0);
  EXPECT_TRUE(identicalTo(kNaN, kNaN));
  // Two NaNs with different payloads are approximately equal but not identical.
  EXPECT_FALSE(identicalTo(d(0x7FF8000000000001), d(0x7FF8000000000002)));
}

using C = std::complex<double>;

TEST(ApproxEq, ComplexPolarForms) {
  struct Case {
    C a, b;
    bool expected;
    const char* what;
  };
  // The angle tolerance is 32 * 2^-52 = 2^-47, between the 2^-50 and 2^-40 used here. Across the
  // negative axis the phases are near pi and -pi, so their difference is near 2*pi and must count
  // as close.
  const Case cases[] = {
      {{1, 0}, {1, 0x1p-50}, true, "angles differ below 32 eps"},
      {{1, 0}, {1, 0x1p-40}, false, "angles differ too much"},
      {{-1, 0x1p-60}, {-1, -0x1p-60}, true, "either side of the negative axis"},
      {{1e-17, 0}, {0, 1e-17}, true, "both moduli below eps"},
      {{0, 0}, {0, 0}, true, "zeros"},
      {{kNaN, 0}, {kNaN, 0}, true, "NaN moduli"},
      {{0, 0}, {-0.0, 0}, true, "signed zeros"},
      {{1, 0}, {2, 0}, false, "moduli differ"},
      {{1e300, 1e300}, {1e300, 1e300}, true, "no overflow in the modulus"},
  };
  for (const auto& c : cases) EXPECT_EQ(approxEq(c.a, c.b), c.expected) << c.what;
  EXPECT_FALSE(identicalTo(C(0, 0), C(-0.0, 0)));
  EXPECT_TRUE(identicalTo(C(kNaN, 1), C(kNaN, 1)));
  EXPECT_FALSE(identicalTo(C(1, 0.0), C(1, -0.0)));
  // In float the angle tolerance is 32 * 2^-23 = 2^-18.
  EXPECT_TRUE(approxEq(std::complex<float>(1, 0), std::complex<float>(1, 0x1p-20f)));
  EXPECT_FALSE(approxEq(std::complex<float>(1, 0), std::complex<float>(1, 0x1p-10f)));
}

TEST(Magnitude, ScalesInsteadOfOverflowing) {
  EXPECT_EQ(magnitude(C(3, 4)), 5.0);
  // Squaring 3e300 directly would overflow to infinity, and squaring 3e-320 below would underflow
  // to zero.
  EXPECT_EQ(magnitude(C(3e300, 4e300)), 5e300);
  EXPECT_EQ(magnitude(C(3e-320, 4e-320)), 5e-320);
  // atan2 alone would return -pi for two negative zeros, hence the special case in phase.
  EXPECT_EQ(phase(C(-0.0, -0.0)), 0.0);
  EXPECT_EQ(phase(C(-1, 0)), M_PI);
}

// Counts how often its comparisons run, to show where the walks stop.
struct Counted {
  int v;
  static inline int calls = 0;
  bool operator==(const Counted& o) const {
    ++calls;
    return v == o.v;
  }
};

}  // namespace

// A specialization has to be declared in a namespace enclosing the template, so the unnamed
// namespace is closed around it. It must also precede the first comparison of Counted values.
template <>
struct floatwise::AEq<Counted> : floatwise::AEqByEquality<Counted> {};

namespace {

TEST(ApproxEq, ListsStopAtTheFirstDifference) {
  using V = std::vector<double>;
  EXPECT_TRUE(approxEq(V{}, V{}));
  EXPECT_FALSE(approxEq(V{1}, V{}));
  EXPECT_FALSE(approxEq(V{1, 2}, V{1, 3, 4}));
  EXPECT_TRUE(identicalTo(V{kNaN}, V{kNaN}));
  // The vector's own == compares elements with ==, which is false for NaN, unlike identicalTo
  // above.
  EXPECT_FALSE(V{kNaN} == V{kNaN});
  EXPECT_TRUE(approxEq(V{1, 1 + 0x1p-30}, V{1, 1}));

  Counted::calls = 0;
  using W = std::vector<Counted>;
  EXPECT_FALSE(approxEq(W{{1}, {2}, {3}}, W{{1}, {5}, {3}}));
  // The second pair differs, so the third is never compared.
  EXPECT_EQ(Counted::calls, 2);
  Counted::calls = 0;
  EXPECT_FALSE(approxEq(W{{1}, {2}}, W{{1}}));
  // The shorter list ends after one equal pair, and the length mismatch is found without another
  // comparison.
  EXPECT_EQ(Counted::calls, 1);
}

TEST(ApproxEq, OptionalEitherAndTuples) {
  using O = std::optional<double>;
  EXPECT_FALSE(approxEq(O{}, O{0.0}));
  EXPECT_TRUE(approxEq(O{}, O{}));
  EXPECT_TRUE(approxEq(O{kNaN}, O{kNaN}));

  using E = base::Either<int, double>;
  EXPECT_FALSE(approxEq(E(base::Left(1)), E(base::Right(1.0))));
  EXPECT_TRUE(approxEq(E(base::Right(kNaN)), E(base::Right(kNaN))));
  EXPECT_FALSE(identicalTo(E(base::Right(0.0)), E(base::Right(-0.0))));

  EXPECT_TRUE(approxEq(std::tuple<int, double>{1, kNaN}, std::tuple<int, double>{1, kNaN}));
  EXPECT_TRUE(approxEq(std::pair<int, double>{1, kNaN}, std::pair<int, double>{1, kNaN}));
  Counted::calls = 0;
  using T3 = std::tuple<Counted, Counted, Counted>;
  EXPECT_FALSE(identicalTo(T3{{1}, {2}, {3}}, T3{{0}, {2}, {3}}));
  EXPECT_EQ(Counted::calls, 1);

  using T15 = std::tuple<int, int, int, int, int, int, int, int, int, int, int, int, int, int, double>;
  // Fifteen components is the largest tuple supported. Only the last differs, by 2^-40, so the
  // result holds only if the walk reaches it and compares it approximately.
  EXPECT_TRUE(approxEq(T15{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0},
                       T15{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 + 0x1p-40}));
}

TEST(ApproxEq, ScalarsUseTheirEquality) {
  EXPECT_FALSE(approxEq(3, 4));
  EXPECT_TRUE(identicalTo(std::uint8_t{7}, std::uint8_t{7}));
  EXPECT_TRUE(approxEq(base::Integer(12), base::Integer(12)));
  EXPECT_FALSE(approxEq(base::Integer(12), base::Integer(13)));
  EXPECT_TRUE(approxEq(base::unit, base::unit));
  EXPECT_FALSE(approxEq(base::LT, base::GT));
  EXPECT_TRUE(approxEq(U'x', U'x'));
  int a = 0, b = 0;
  // Pointers compare by address, so equal pointees do not make them identical.
  EXPECT_FALSE(identicalTo(&a, &b));
}

}  // namespace
