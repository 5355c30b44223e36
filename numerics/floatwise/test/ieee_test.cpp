/*
 * Checks the templates of floatwise/ieee.hpp against fixed bit patterns and against one another.
 * The constants are compared as raw bits for double and float separately, while a typed suite runs
 * the same stepping, sign, bisection and NaN payload checks for both types. A final table pins
 * which argument the minimum and maximum functions return when one is NaN or both compare equal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bits.hpp"
#include "floatwise/ieee.hpp"

using namespace floatwise;
using namespace floatwise_test;

namespace {

TEST(IEEEConstants, Binary64Patterns) {
  EXPECT_EQ(bits(infinity<double>()), 0x7FF0000000000000u);
  EXPECT_EQ(bits(minDenormal<double>()), 0x0000000000000001u);
  EXPECT_EQ(bits(minNormal<double>()), 0x0010000000000000u);
  EXPECT_EQ(bits(maxFinite<double>()), 0x7FEFFFFFFFFFFFFFu);
  // The exponent field 0x3CB is 971, and 971 - 1023 = -52, so this is 2^-52, the gap between 1 and
  // the next double.
  EXPECT_EQ(bits(epsilon<double>()), 0x3CB0000000000000u);
  EXPECT_EQ(bits(nan<double>()), 0xFFF8000000000000u);
  EXPECT_EQ(maxNaNPayload(0.0), 0x0007FFFFFFFFFFFFu);
  // CDouble is the same type and gives the same results.
  EXPECT_EQ(bits(maxFinite<CDouble>()), 0x7FEFFFFFFFFFFFFFu);
}

TEST(IEEEConstants, Binary32Patterns) {
  EXPECT_EQ(bits(infinity<float>()), 0x7F800000u);
  EXPECT_EQ(bits(minDenormal<float>()), 0x00000001u);
  EXPECT_EQ(bits(minNormal<float>()), 0x00800000u);
  EXPECT_EQ(bits(maxFinite<float>()), 0x7F7FFFFFu);
  EXPECT_EQ(bits(epsilon<float>()), 0x34000000u);
  EXPECT_EQ(bits(nan<float>()), 0xFFC00000u);
  EXPECT_EQ(maxNaNPayload(0.0f), 0x3FFFFFu);
  EXPECT_EQ(bits(epsilon<CFloat>()), 0x34000000u);
}

template <class T>
class IEEEOps : public ::testing::Test {};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(IEEEOps, FloatTypes);

TYPED_TEST(IEEEOps, StepsAndConstantsAgree) {
  using T = TypeParam;
  EXPECT_EQ(succIEEE(T(1)) - T(1), epsilon<T>());
  EXPECT_EQ(succIEEE(maxFinite<T>()), infinity<T>());
  EXPECT_EQ(predIEEE(infinity<T>()), maxFinite<T>());
  EXPECT_EQ(succIEEE(-infinity<T>()), -maxFinite<T>());
  EXPECT_TRUE(identicalIEEE(succIEEE(T(0)), minDenormal<T>()));
  // A plain == would also accept -0 here, so checking the sign of zero needs the bitwise
  // comparison.
  EXPECT_TRUE(identicalIEEE(predIEEE(minDenormal<T>()), T(0)));
  EXPECT_TRUE(identicalIEEE(copySign(T(2), T(-0.0)), T(-2)));
  EXPECT_FALSE(identicalIEEE(T(0), T(-0.0)));
  EXPECT_EQ(bisectIEEE(T(1), T(2)), T(1.5));
  EXPECT_TRUE(std::signbit(bisectIEEE(T(-0.0), T(2))));
  // Significand width including the implicit leading bit, the count expected for equal values.
  const std::int64_t precision = std::is_same_v<T, float> ? 24 : 53;
  EXPECT_EQ(sameSignificandBits(T(3), T(3)), precision);
  EXPECT_EQ(sameSignificandBits(nan<T>(), T(3)), 0);
}

TYPED_TEST(IEEEOps, NaNPayloads) {
  using T = TypeParam;
  EXPECT_EQ(nanPayload(nan<T>()), 0u);
  EXPECT_TRUE(identicalIEEE(nan<T>(), nan<T>()));
  EXPECT_FALSE(identicalIEEE(nan<T>(), nanWithPayload<T>(0))) << "the processor's NaN is negative";
  EXPECT_TRUE(std::isnan(nanWithPayload<T>(0)));
  // maxNaNPayload never looks at its argument.
  EXPECT_EQ(maxNaNPayload(nan<T>()), maxNaNPayload(T(1)));
  const T full = nanWithPayload<T>(maxNaNPayload(T(0)));
  using Bits = std::conditional_t<std::is_same_v<T, float>, std::uint32_t, std::uint64_t>;
  // The largest payload fills every bit below the sign: exponent, quiet bit and payload are all
  // ones, and the sign stays clear.
  EXPECT_EQ(std::bit_cast<Bits>(full), Bits(~Bits(0) >> 1));
  // For float, 0x400001 reads back as 1 because bit 22 is the quiet bit, not payload; for double
  // the same value survives whole.
  for (std::uint64_t p : {0ull, 1ull, 0x3FFFFFull, 0x400001ull, 0x100000001ull, 0xFFFFFFFFFFFFFFFFull})
    EXPECT_EQ(nanPayload(nanWithPayload<T>(p)), p & maxNaNPayload(T(0))) << p;
}

TEST(IEEEOps, Binary32PayloadUsesTheLow32BitsOnly) {
  EXPECT_EQ(nanPayload(nanWithPayload<float>((1ull << 32) + 1)), 1u);
  EXPECT_EQ(nanPayload(nanWithPayload<float>((1ull << 22) + 1)), 1u);
}

TEST(MinMax, NaNRules) {
  // The payload 0x99 lets the bit comparison show that m itself came back, not just some NaN.
  const double n = std::nan(""), m = d(0x7FF8000000000099);
  struct Case {
    double (*op)(double, double);
    double x, y;
    std::uint64_t expected;
    const char* what;
  };
  const Case cases[] = {
      {maxNum<double>, n, 1, bits(1.0), "maxNum NaN 1"},
      {maxNum<double>, 1, n, bits(1.0), "maxNum 1 NaN"},
      {minNum<double>, n, 1, bits(1.0), "minNum NaN 1"},
      {minNum<double>, 1, n, bits(1.0), "minNum 1 NaN"},
      {maxNaN<double>, n, 1, bits(n), "maxNaN NaN 1"},
      {maxNaN<double>, 1, m, bits(m), "maxNaN 1 NaN"},
      {minNaN<double>, 1, m, bits(m), "minNaN 1 NaN"},
      {maxNum<double>, m, n, bits(m), "maxNum of two NaNs: the first"},
      {maxNum<double>, -0.0, 0.0, bits(-0.0), "equal: the first"},
      {maxNum<double>, 0.0, -0.0, bits(0.0), "equal: the first"},
      {minNum<double>, 2, 3, bits(2.0), "minNum 2 3"},
      {maxNaN<double>, 2, 3, bits(3.0), "maxNaN 2 3"},
  };
  // Results are compared as bits because NaN is unequal to itself and -0.0 == 0.0 would hide which
  // argument was returned.
  for (const auto& c : cases) EXPECT_EQ(bits(c.op(c.x, c.y)), c.expected) << c.what;
}

}  // namespace
