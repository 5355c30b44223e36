/*
 * Tests the routines of floatwise/routines.hpp in their double and float forms. Tables of chosen
 * inputs fix the results at zeros, subnormals, infinities and NaNs; loops over PatternStream then
 * check general properties, such as symmetry, strict order and round trips, on the same inputs in
 * every run. Many results are compared as bit patterns, since == cannot tell -0 from +0 or match a
 * NaN. The last test goes through the dynamic loader to confirm that the library itself provides
 * the routines.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bits.hpp"
#include "floatwise/routines.hpp"

using namespace floatwise_test;

namespace {

constexpr double kMinSub = 4.9406564584124654e-324;

struct FeqrelCase {
  double x, y;
  int expected;
};

TEST(Feqrel, Binary64Vectors) {
  // An offset of 2^-k above 1 leaves k bits in agreement: 1 + 2^-26 gives 26. Just below 1 the
  // doubles lie twice as close, so 1 - 2^-53 still counts as 53; a full score therefore does not
  // prove equality. Zeros of opposite sign score 53 as well, while 1 against -1, or infinity
  // against a finite value, scores 0.
  const FeqrelCase cases[] = {
      {1, 1, 53},
      {1, 1 + 0x1p-52, 52},
      {1, 1 - 0x1p-53, 53},
      {1, 1 + 0x1p-26, 26},
      {1, 1 + 0x1p-27, 27},
      {1, 1.5, 1},
      {1, 2, 0},
      {1, -1, 0},
      {0.0, -0.0, 53},
      {0, kMinSub, 51},
      {kMinSub, 2 * kMinSub, 51},
      {kInf, kInf, 53},
      {kInf, -kInf, 0},
      {kInf, 1e308, 0},
      {std::nan(""), 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(feqrel(c.x, c.y), c.expected) << c.x << " vs " << c.y;
    EXPECT_EQ(feqrel(c.y, c.x), c.expected) << "symmetric: " << c.x << " vs " << c.y;
  }
  const double n = d(0x7FF8000000000123ULL);
  EXPECT_EQ(feqrel(n, n), 0) << "identical NaNs still agree in no bit";
}

TEST(Feqrel, Binary32Vectors) {
  EXPECT_EQ(feqrelf(1, 1), 24);
  EXPECT_EQ(feqrelf(1, 1 + 0x1p-12f), 12);
  EXPECT_EQ(feqrelf(1, 1 + 0x1p-11f), 11);
  EXPECT_EQ(feqrelf(1, 1 - 0x1p-24f), 24);
  EXPECT_EQ(feqrelf(0, 1.401298464324817e-45f), 22);
  EXPECT_EQ(feqrelf(1, 2), 0);
  EXPECT_EQ(feqrelf(std::nanf(""), std::nanf("")), 0);
  EXPECT_EQ(feqrelf(0.0f, -0.0f), 24);
}

TEST(Feqrel, StaysWithinPrecisionForArbitraryPatterns) {
  PatternStream s;
  for (int i = 0; i < 20000; ++i) {
    const double x = d(s.next()), y = d(s.next());
    const int r = feqrel(x, y);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 53);
    ASSERT_EQ(r, feqrel(y, x));
    // A neighbour agrees in nearly all bits.
    if (std::isfinite(x) && x != 0 && std::isfinite(ieeesucc(x))) {
      // The bound is 51 and not 52 because the smallest subnormals reach only that: patterns 1 and
      // 2 give 51 in the table above.
      ASSERT_GE(feqrel(x, ieeesucc(x)), 51) << bits(x);
    }
    const float fx = f(static_cast<std::uint32_t>(s.next())), fy = f(static_cast<std::uint32_t>(s.next()));
    const int rf = feqrelf(fx, fy);
    ASSERT_GE(rf, 0);
    ASSERT_LE(rf, 24);
  }
}

// A NaN matches itself here, but a different sign or payload makes two NaNs distinct, and so does
// the sign of zero for two zeros.
TEST(Identical, ComparesWholePatterns) {
  EXPECT_EQ(identical(0.0, -0.0), 0);
  const double n = d(0x7FF8000000000005ULL);
  EXPECT_EQ(identical(n, n), 1);
  EXPECT_EQ(identical(n, d(0xFFF8000000000005ULL)), 0);
  EXPECT_EQ(identical(n, d(0x7FF8000000000006ULL)), 0);
  EXPECT_EQ(identical(1.5, 1.5), 1);
  EXPECT_EQ(identicalf(0.0f, -0.0f), 0);
  EXPECT_EQ(identicalf(f(0x7FC00001), f(0x7FC00001)), 1);
  EXPECT_EQ(identicalf(f(0x7FC00001), f(0x7FC00002)), 0);
}

struct StepCase {
  std::uint64_t in, succ, pred;
};

TEST(Step, Binary64Neighbours) {
  // Away from the special cases, a step up adds one to the pattern of a positive value and
  // subtracts one from that of a negative value: 0x7FEFFFFFFFFFFFFF + 1 is the pattern of
  // +infinity. Both zeros step straight to the smallest subnormal on either side, stepping
  // outwards from an infinity stays there, and NaNs come back unchanged, the signalling one
  // included.
  const StepCase cases[] = {
      {0x0000000000000000, 0x0000000000000001, 0x8000000000000001},  // +0
      {0x8000000000000000, 0x0000000000000001, 0x8000000000000001},  // -0
      {0x0000000000000001, 0x0000000000000002, 0x0000000000000000},  // +min subnormal
      {0x8000000000000001, 0x8000000000000000, 0x8000000000000002},  // -min subnormal
      {0x3FF0000000000000, 0x3FF0000000000001, 0x3FEFFFFFFFFFFFFF},  // 1
      {0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000, 0x7FEFFFFFFFFFFFFE},  // max finite
      {0xFFEFFFFFFFFFFFFF, 0xFFEFFFFFFFFFFFFE, 0xFFF0000000000000},  // -max finite
      {0x7FF0000000000000, 0x7FF0000000000000, 0x7FEFFFFFFFFFFFFF},  // +inf
      {0xFFF0000000000000, 0xFFEFFFFFFFFFFFFF, 0xFFF0000000000000},  // -inf
      {0x7FF8000000000000, 0x7FF8000000000000, 0x7FF8000000000000},  // quiet NaN
      {0xFFF8000000000000, 0xFFF8000000000000, 0xFFF8000000000000},  // negative quiet NaN
      {0x7FF0000000000001, 0x7FF0000000000001, 0x7FF0000000000001},  // signalling NaN
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(ieeesucc(d(c.in))), c.succ) << std::hex << c.in;
    EXPECT_EQ(bits(ieeepred(d(c.in))), c.pred) << std::hex << c.in;
  }
}

TEST(Step, Binary32Neighbours) {
  struct Case {
    std::uint32_t in, succ, pred;
  };
  const Case cases[] = {
      {0x00000000, 0x00000001, 0x80000001}, {0x80000000, 0x00000001, 0x80000001}, {0x3F800000, 0x3F800001, 0x3F7FFFFF},
      {0x7F7FFFFF, 0x7F800000, 0x7F7FFFFE}, {0xFF800000, 0xFF7FFFFF, 0xFF800000}, {0x7F800000, 0x7F800000, 0x7F7FFFFF},
      {0x80000001, 0x80000000, 0x80000002}, {0x7F800001, 0x7F800001, 0x7F800001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(ieeesuccf(f(c.in))), c.succ) << std::hex << c.in;
    EXPECT_EQ(bits(ieeepredf(f(c.in))), c.pred) << std::hex << c.in;
  }
}

TEST(Step, WalksAcrossZeroThroughTheSignedZeroOfTheSide) {
  // Upwards from the negatives reaches -0, never +0; downwards from the positives +0.
  EXPECT_EQ(bits(ieeesucc(d(0x8000000000000001))), 0x8000000000000000u);
  EXPECT_EQ(bits(ieeepred(d(0x0000000000000001))), 0x0000000000000000u);
  PatternStream s;
  for (int i = 0; i < 20000; ++i) {
    const double x = d(s.next());
    // These values break the properties below: NaN is unordered, +infinity has no greater
    // successor, and -0 steps up to the smallest subnormal, whose predecessor is +0, so the round
    // trip would lose the sign.
    if (std::isnan(x) || std::isinf(x) || x == 0) continue;
    ASSERT_GT(ieeesucc(x), x);
    ASSERT_LT(ieeepred(x), x);
    ASSERT_EQ(bits(ieeepred(ieeesucc(x))), bits(x));
  }
}

struct MeanCase {
  std::uint64_t x, y, expected;
};

TEST(Mean, Binary64Bisection) {
  // The expected mean lies halfway between the two patterns, not the two values: for 1 and 4,
  // whose top 16 bits are 0x3FF0 and 0x4010, the middle is 0x4000, which is 2. Between 0 and
  // infinity the same rule gives 1.5. Nonzero arguments of opposite sign, or a NaN, give the
  // positive quiet NaN without payload. A zero as first argument passes on its sign, so -0 and 2
  // give 0xA000000000000000.
  const MeanCase cases[] = {
      {bits(1.0), bits(2.0), bits(1.5)},
      {bits(1.0), bits(4.0), bits(2.0)},
      {bits(-1.0), bits(-2.0), bits(-1.5)},
      {bits(0.0), bits(1.0), 0x1FF8000000000000},
      {bits(0.0), bits(kInf), bits(1.5)},
      {bits(kInf), bits(kInf), bits(kInf)},
      {bits(-1.0), bits(2.0), 0x7FF8000000000000},
      {bits(1.0), 0x7FF8000000000000, 0x7FF8000000000000},
      {0xFFF8000000000000, 0xFFF8000000000000, 0x7FF8000000000000},
      {bits(-0.0), bits(2.0), 0xA000000000000000},
      {bits(0.0), bits(-2.0), 0x2000000000000000},
      {bits(0.0), bits(-0.0), bits(0.0)},
      {bits(-0.0), bits(0.0), bits(-0.0)},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(ieeemean(d(c.x), d(c.y))), c.expected) << std::hex << c.x << " " << c.y;

  EXPECT_EQ(bits(ieeemeanf(1.0f, 2.0f)), bits(1.5f));
  EXPECT_EQ(bits(ieeemeanf(-1.0f, 2.0f)), 0x7FC00000u);
  EXPECT_EQ(bits(ieeemeanf(-0.0f, 2.0f)) >> 31, 1u);
}

TEST(Mean, LiesBetweenArgumentsOfOneSign) {
  PatternStream s;
  for (int i = 0; i < 20000; ++i) {
    // Taking fabs gives both arguments one sign, since opposite signs would yield NaN and fail the
    // ordering checks.
    const double x = std::fabs(d(s.next())), y = std::fabs(d(s.next()));
    if (std::isnan(x) || std::isnan(y)) continue;
    const double m = ieeemean(x, y);
    ASSERT_LE(std::min(x, y), m);
    ASSERT_GE(std::max(x, y), m);
    ASSERT_EQ(bits(ieeemean(-x, -y)), bits(-m));
  }
}

TEST(NaNPayload, MakesAndReadsPayloads) {
  EXPECT_EQ(bits(mknan(0)), 0x7FF8000000000000u);
  EXPECT_EQ(bits(mknan(0xFFFFFFFFFFFFFFFF)), 0x7FFFFFFFFFFFFFFFu);
  EXPECT_EQ(bits(mknanf(0xFFFFFFFF)), 0x7FFFFFFFu);
  EXPECT_EQ(bits(mknanf(0)), 0x7FC00000u);
  EXPECT_EQ(getnan(1.0), 0u);
  // The argument need not be a NaN: getnan returns the low significand bits, and 1 + 2^-52 has
  // only the last one set.
  EXPECT_EQ(getnan(1 + 0x1p-52), 1u);
  EXPECT_EQ(getnan(d(0x7FF0000000000007)), 7u) << "signalling NaN: quiet bit is not payload";
  PatternStream s;
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t p = s.next();
    ASSERT_EQ(getnan(mknan(p)), p & 0x0007FFFFFFFFFFFF);
    const auto p32 = static_cast<std::uint32_t>(p);
    ASSERT_EQ(getnanf(mknanf(p32)), p32 & 0x003FFFFFu);
  }
}

// The sixteen routines are exported from the library under their C names; copysign and
// copysignf are looked up there too, because the C library has functions of those names.
TEST(Exports, AllSixteenRoutinesAreExportedByTheLibrary) {
  Dl_info self{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&feqrel), &self), 0);
  // RTLD_NOLOAD yields a handle only when the library is already in the process, so the test
  // examines the loaded copy and does not bring in another.
  void* lib = dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr) << dlerror();
  const char* names[] = {"feqrel",    "identical", "copysign", "ieeesucc",   "ieeepred",  "ieeemean",
                         "mknan",     "getnan",    "feqrelf",  "identicalf", "copysignf", "ieeesuccf",
                         "ieeepredf", "ieeemeanf", "mknanf",   "getnanf"};
  for (const char* name : names) {
    void* sym = dlsym(lib, name);
    ASSERT_NE(sym, nullptr) << name;
    Dl_info info{};
    ASSERT_NE(dladdr(sym, &info), 0) << name;
    // A dlsym lookup on a handle also searches the library's dependencies, so a non-null copysign
    // could come from the C library; the file name of the object that holds the symbol settles it.
    EXPECT_NE(std::string(info.dli_fname).find("libfloatwise"), std::string::npos)
        << name << " resolved in " << info.dli_fname;
  }

  auto ours = reinterpret_cast<double (*)(double, double)>(dlsym(lib, "copysign"));
  auto oursf = reinterpret_cast<float (*)(float, float)>(dlsym(lib, "copysignf"));
  EXPECT_EQ(bits(ours(3, -0.0)), bits(-3.0));
  EXPECT_EQ(bits(ours(-3, 0.0)), bits(3.0));
  // Only the sign bit changes: the quiet NaN keeps its payload 0x42.
  EXPECT_EQ(bits(ours(d(0x7FF8000000000042), -1.0)), 0xFFF8000000000042u);
  EXPECT_EQ(bits(ours(1.0, d(0xFFF8000000000000))), bits(-1.0));
  EXPECT_EQ(bits(oursf(2.0f, -0.0f)), bits(-2.0f));
  EXPECT_EQ(bits(oursf(f(0xFFC00009), 1.0f)), 0x7FC00009u);
  dlclose(lib);
}

}  // namespace
