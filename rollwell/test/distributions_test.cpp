/*
 * Pins the distribution samplers to exact results by feeding them scripted generators: a ScriptGen
 * holds a list of 64-bit words and a list of 32-bit words, and wordFor picks the word that becomes
 * a chosen uniform value. The expected result is worked out from those words, and exhausted() then
 * shows that the whole script was used. The order of a script is thus the order of a sampler's
 * draws, and changing it breaks these tests even if the distribution stays right. Other tests
 * start the real generator from a fixed state to compare two routes or check averages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <list>
#include <numeric>
#include "rollwell/zez/distributions.hpp"

#include "support.hpp"

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace distributions_test {
using namespace rollwell;
using namespace rollwell::distributions;
using rollwell_test::expectError;
using rollwell_test::ScriptGen;
using rollwell_test::wordFor;

namespace {
// A word of all ones, which unitDoublePositive01 rounds to exactly 1.0; logarithms of it are 0 and
// strict comparisons with 1 fail.
constexpr std::uint64_t kMax = ~std::uint64_t{0};
// Where the base layer stops and the tail begins. It must equal normalBlocks()[1] exactly, since
// the tail tests expect this very value back.
constexpr double kR = 3.442619855899;
const std::string kDistributionsPrefix = "Rerizo.Ruvaze.ZEZ.Distributions.";
}  // namespace

// Both conversions scale the word by 2^-64, and the positive one adds 2^-65, so word 0 gives 2^-65
// and its logarithm stays finite.
TEST(UnitInterval, ConversionsOfChosenWords) {
  struct Case {
    std::uint64_t w;
    double d01, positive;
  };
  // Doubles just below 2^64 lie 2048 apart. The word 2^64 - 1024 is halfway between two of them
  // and rounds to the even one, 2^64, giving 1.0; the word one lower rounds to 2^64 - 2048, giving
  // 1 - 2^-53.
  const Case cases[] = {
      {0, 0.0, 2.710505431213761e-20},     {1, 5.421010862427522e-20, 8.131516293641283e-20},
      {18446744073709550592ull, 1.0, 1.0}, {18446744073709550591ull, 0.9999999999999999, 0.9999999999999999},
      {9223372036854775808ull, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    ScriptGen a{{c.w}, {}}, b{{c.w}, {}};
    EXPECT_EQ(unitDouble01(a), c.d01) << c.w;
    EXPECT_EQ(unitDoublePositive01(b), c.positive) << c.w;
  }
}

// Floating-point products depend on their grouping, so exact comparison fixes the sequence of
// squarings and multiplications, not just the mathematical value.
TEST(PowImpl, FixedOrderOfProducts) {
  EXPECT_EQ(powImpl(3.7, 1), 3.7);
  EXPECT_EQ(powImpl(2.0, 10), 1024.0);
  const double x = 1.1;
  EXPECT_EQ(powImpl(x, 3), (x * x) * x);
  EXPECT_EQ(powImpl(x, 6), ((x * x) * (x * x)) * (x * x));
  // 2^-1100 lies below the smallest subnormal, 2^-1074, so the product underflows to 0.
  EXPECT_EQ(powImpl(0.5, 1100), 0.0);
}

TEST(ErrorText, CarriesTheModuleAndFunction) {
  expectError([] { pkgError("uniformPermutation", "size must be >=0"); },
              kDistributionsPrefix + "uniformPermutation: size must be >=0");
}

// The edges b[0] to b[127] strictly decrease towards b[128] = 0. r[k] is b[k + 1] / b[k], the
// share of layer k that needs no further test: 3.442620 / 3.713086 = 0.927159 for k = 0.
TEST(Normal, Tables) {
  const double* b = normalBlocks();
  const double* r = normalRatios();
  EXPECT_EQ(b[1], kR);
  EXPECT_EQ(b[128], 0.0);
  // b[0] is the common layer area divided by f(kR), 0.0099126 / 0.0026696 = 3.7131: a width that
  // lets one rectangle stand for the base strip and the tail together.
  EXPECT_NEAR(b[0], 3.71308624674, 1e-10);
  EXPECT_NEAR(b[2], 3.22308498458, 1e-10);
  EXPECT_NEAR(b[127], 0.272320864814, 1e-11);
  const auto f = [](double x) { return std::exp(-0.5 * x * x); };
  // The layers must have equal areas, because seven random bits choose among them uniformly.
  for (int k = 1; k <= 126; ++k) EXPECT_NEAR(b[k] * (f(b[k + 1]) - f(b[k])), 0.00991256303526217, 1e-11) << k;
  for (int k = 0; k < 128; ++k) {
    ASSERT_GT(b[k], b[k + 1]);
    ASSERT_LT(r[k], 1.0);
  }
  EXPECT_NEAR(r[0], 0.92715860261, 1e-10);
  // No |u| is below a ratio of 0, so layer 127 goes to the wedge test every time.
  EXPECT_EQ(r[127], 0.0);
}

TEST(Normal, FastPathUsesTheLowSevenBitsOfTheLayerWord) {
  for (std::uint32_t layer : {5u, 5u | (0x1ABCDu << 7)}) {
    ScriptGen g{{wordFor(0.875)}, {layer}};  // u = 2 * 0.875 - 1 = 0.75
    EXPECT_EQ(standard(g), 0.75 * normalBlocks()[5]);
    EXPECT_TRUE(g.exhausted());
  }
}

TEST(Normal, TailBeyondTheBaseLayer) {
  // u = +1 or -1 on layer 0; p1 = 1 gives x = 0 and the tail value is exactly r.
  ScriptGen pos{{kMax, kMax, wordFor(0.5)}, {0}};
  EXPECT_EQ(standard(pos), kR);
  EXPECT_TRUE(pos.exhausted());
  // Layer word 128 has its low seven bits clear and so selects layer 0. Word 0 gives u = 2 * 2^-65
  // - 1, which rounds to -1.
  ScriptGen neg{{0, kMax, wordFor(0.5)}, {128}};
  EXPECT_EQ(standard(neg), -kR);
  EXPECT_TRUE(neg.exhausted());
  // A rejected tail pair redraws only the pair, with the same sign.
  ScriptGen again{{0, wordFor(0x1p-10), kMax, kMax, wordFor(0.5)}, {0}};
  // In the first pair x = ln(2^-10) / r is about -2.01, and x * x = 4.05 exceeds -2 ln 1 = 0, so
  // the pair is refused.
  EXPECT_EQ(standard(again), -kR);
  EXPECT_TRUE(again.exhausted());
}

TEST(Normal, WedgeOfTheTopLayer) {
  // Layer 127 never takes the fast path. A tiny c rejects (the edge value there exceeds 1),
  // c = 1 accepts.
  const double x = 0.75 * normalBlocks()[127];
  ScriptGen accept{{wordFor(0.875), kMax}, {127}};
  EXPECT_EQ(standard(accept), x);
  EXPECT_TRUE(accept.exhausted());
  // Unlike the tail, a refused wedge starts over completely, with a new word for u and a new layer
  // word, here 5.
  ScriptGen reject{{wordFor(0.875), 0, wordFor(0.875)}, {127, 5}};
  EXPECT_EQ(standard(reject), 0.75 * normalBlocks()[5]);
  EXPECT_TRUE(reject.exhausted());
}

TEST(Normal, ScaleAndShift) {
  ScriptGen g{{wordFor(0.875)}, {5}};
  EXPECT_EQ(normal(10.0, 0.0, g), 10.0);
  ScriptGen h{{wordFor(0.875)}, {5}};
  // A negative deviation is accepted and mirrors the draw about the mean.
  EXPECT_EQ(normal(1.0, -2.0, h), 1.0 + -2.0 * (0.75 * normalBlocks()[5]));
}

// Over 200000 draws the standard error is about 0.0022 for the mean and 0.0032 for the mean
// square, so both bounds allow between four and five standard errors. The starting state is fixed,
// so the outcome repeats from run to run.
TEST(Normal, MomentsOfManyDraws) {
  Gen g = create();
  double sum = 0, sq = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double z = standard(g);
    sum += z;
    sq += z * z;
  }
  EXPECT_NEAR(sum / n, 0.0, 0.01);
  EXPECT_NEAR(sq / n, 1.0, 0.015);
}

// The library's own generator takes a path of its own into the compiled samplers; any other
// generator with the same words must give the same draws and leave the same state.
TEST(Samplers, TheLibrarysGeneratorDrawsAsAnyOther) {
  Gen direct = create();
  Gen wrapped = create();
  rollwell_test::OtherGen other{&wrapped};
  // A generic lambda, instantiated for each generator type, so the same calls go down both routes.
  // Shapes 0.5 and 7.5 cover gamma with and without its boost.
  auto draws = [](auto& g) {
    std::vector<double> out;
    for (int k = 0; k < 2000; ++k) {
      out.push_back(standard(g));
      out.push_back(normal(3.0, 0.5, g));
      out.push_back(gamma(0.5, 2.0, g));
      out.push_back(gamma(7.5, 1.0, g));
      out.push_back(exponential(1.5, g));
      out.push_back(truncatedExp(2.0, {0.25, 1.0}, g));
      out.push_back(static_cast<double>(geometric0(0.3, g)));
      out.push_back(static_cast<double>(binomial(1000, 0.3, g)));
    }
    return out;
  };
  const std::vector<double> a = draws(direct);
  const std::vector<double> b = draws(other);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Bits are compared because == would let 0.0 pass for -0.0 and would reject identical NaNs.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i])) << "draw " << i;
  }
  // Equal values alone would not reveal an extra word taken after the last draw; equal states do.
  EXPECT_EQ(rollwell_test::wordsOf(direct), rollwell_test::wordsOf(wrapped));
}

namespace {
// Words for one standard normal value of 0 (u = 0 on layer 5).
constexpr std::uint64_t kZeroU = 9223372036854775808ull;
}  // namespace

// The scripts are empty, so the error has to come before a word is needed. Zero of either sign is
// refused like a negative shape.
TEST(Gamma, ShapeCheckComesBeforeAnyDraw) {
  for (double a : {0.0, -0.0, -1.0}) {
    ScriptGen g;
    expectError([&] { gamma(a, 1.0, g); }, kDistributionsPrefix + "gamma: negative alpha parameter");
  }
  for (std::int64_t n : {0, -3}) {
    ScriptGen g;
    expectError([&] { chiSquare(n, g); },
                kDistributionsPrefix + "chiSquare: number of degrees of freedom must be positive");
  }
}

TEST(Gamma, WordsPerTrialAndBoost) {
  // Shape 1: no boost; z = 0 gives v = 1 and the squeeze accepts.
  ScriptGen one{{kZeroU, wordFor(0.5)}, {5}};
  // a1 is the shape less 1/3, here 2/3, and the result is a1 * v * scale = 2/3 * 1 * 3 = 2. The
  // trial costs one normal value and one uniform word.
  EXPECT_EQ(gamma(1.0, 3.0, one), (0.6666666666666667 * 1.0) * 3.0);
  EXPECT_TRUE(one.exhausted());
  // Shape 0.5: the boost draws y after the accepted trial.
  ScriptGen half{{kZeroU, wordFor(0.5), wordFor(0.5)}, {5}};
  // A shape below 1 is sampled at shape + 1, so a1 = 1.5 - 1/3 = 1.1667. The boost multiplies by
  // y^(1 / 0.5) = 0.5^2 = 0.25, giving about 0.2917.
  const double a1 = 1.5 - 0.3333333333333333;
  EXPECT_EQ(gamma(0.5, 1.0, half), (std::pow(0.5, 2.0) * a1) * 1.0);
  EXPECT_TRUE(half.exhausted());
  // A NaN shape passes every test and takes the boost.
  ScriptGen nan{{kZeroU, wordFor(0.5), wordFor(0.5)}, {5}};
  EXPECT_TRUE(std::isnan(gamma(std::nan(""), 1.0, nan)));
  EXPECT_TRUE(nan.exhausted());
}

TEST(Gamma, RedrawsTheNormalValueAndRejectedTrials) {
  // z = -r makes 1 + a2 z negative: only the normal value is drawn again.
  ScriptGen redraw{{0, kMax, wordFor(0.5), kZeroU, wordFor(0.5)}, {0, 5}};
  // With a1 = 2/3, a2 = 1 / sqrt(9 a1) = 0.408, and z = -3.4426 gives 1 + a2 z = -0.405. Its cube
  // would have no real logarithm, so z is replaced before the uniform word is taken.
  EXPECT_EQ(gamma(1.0, 1.0, redraw), 0.6666666666666667);
  EXPECT_TRUE(redraw.exhausted());
  // z about 2 with u = 1 fails the squeeze and the logarithm test: a whole new trial.
  ScriptGen reject{{wordFor(0.8125), kMax, kZeroU, wordFor(0.5)}, {2, 5}};
  // Here z = 0.625 * b[2] = 2.014 and v = (1 + a2 z)^3 = 6.05. The logarithm test needs ln u below
  // z * z / 2 + a1 (1 - v + ln v) = -0.14, but ln 1 = 0, so the trial fails.
  EXPECT_EQ(gamma(1.0, 1.0, reject), 0.6666666666666667);
  EXPECT_TRUE(reject.exhausted());
}

// The scale is multiplied in last, so scaling a unit draw afterwards gives the same bits. Two
// fresh generators supply identical words, and chiSquare(n) is twice a gamma value of shape n / 2.
TEST(Gamma, ScaleAndChiSquareAreExactMultiples) {
  for (double a : {0.3, 1.0, 2.5, 10.0}) {
    Gen g = create(), h = create();
    EXPECT_EQ(gamma(a, 4.0, g), gamma(a, 1.0, h) * 4.0) << a;
  }
  for (std::int64_t n : {1, 2, 7}) {
    Gen g = create(), h = create();
    const double x = gamma(static_cast<double>(n) * 0.5, 1.0, h);
    EXPECT_EQ(chiSquare(n, g), x + x) << n;
  }
}

// A gamma value of shape a and scale 2 has mean 2a; for a = 10 the bound is 0.02 * 20 + 0.01 =
// 0.41 around 20.
TEST(Gamma, MeanOfManyDraws) {
  Gen g = create();
  for (double a : {0.5, 2.0, 10.0}) {
    double sum = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) sum += gamma(a, 2.0, g);
    EXPECT_NEAR(sum / n, 2.0 * a, 0.02 * 2.0 * a + 0.01) << a;
  }
}

// Each shape is checked only when its gamma value is drawn: a bad second shape costs the first
// value's words, a bad first shape costs none. The message names gamma because the check is made
// there.
TEST(Beta, SecondShapeFailsAfterTheFirstDraw) {
  ScriptGen g{{kZeroU, wordFor(0.5)}, {5}};
  expectError([&] { beta(1.0, 0.0, g); }, kDistributionsPrefix + "gamma: negative alpha parameter");
  EXPECT_TRUE(g.exhausted());
  ScriptGen h;
  expectError([&] { beta(-1.0, 1.0, h); }, kDistributionsPrefix + "gamma: negative alpha parameter");
  Gen r = create(), s = create();
  const double x = gamma(2.0, 1.0, s), y = gamma(3.0, 1.0, s);
  EXPECT_EQ(beta(2.0, 3.0, r), x / (x + y));
}

// The result has the container type of the weights, list or vector, with one gamma value per
// weight in order, divided by their sum. A single weight gives x / x, exactly 1.
TEST(Dirichlet, KeepsShapeAndOrder) {
  ScriptGen none;
  EXPECT_TRUE(dirichlet(std::vector<double>{}, none).empty());
  Gen g = create();
  EXPECT_EQ(dirichlet(std::vector<double>{2.0}, g), std::vector<double>{1.0});

  Gen a = create(), b = create();
  const std::list<double> w = {1.0, 2.0, 3.0};
  const std::list<double> d = dirichlet(w, a);
  std::vector<double> gs;
  for (double x : w) gs.push_back(gamma(x, 1.0, b));
  // The sum is spelled out from left to right because another grouping could change the last bit.
  const double total = ((0.0 + gs[0]) + gs[1]) + gs[2];
  EXPECT_EQ(std::vector<double>(d.begin(), d.end()),
            (std::vector<double>{gs[0] / total, gs[1] / total, gs[2] / total}));

  ScriptGen bad{{kZeroU, wordFor(0.5)}, {5}};
  expectError(
      [&] {
        dirichlet(std::vector<double>{1.0, -2.0}, bad);
      },
      kDistributionsPrefix + "gamma: negative alpha parameter");
  EXPECT_TRUE(bad.exhausted());
}

// The value is -ln(u) / rate. For u = 1 the zero is negated, hence the sign bit; word 0 gives u =
// 2^-65 and 65 ln 2 = 45.0546; a rate of 0 is accepted and gives infinity.
TEST(Exponential, ClosedForms) {
  ScriptGen top{{kMax}, {}};
  const double z = exponential(2.0, top);
  EXPECT_EQ(z, 0.0);
  EXPECT_TRUE(std::signbit(z));
  ScriptGen bottom{{0}, {}};
  EXPECT_EQ(exponential(2.0, bottom), 45.054566736396445 / 2.0);
  ScriptGen zeroRate{{wordFor(0.5)}, {}};
  EXPECT_EQ(exponential(0.0, zeroRate), INFINITY);

  for (std::uint64_t w : {std::uint64_t{0}, wordFor(0.3), kMax}) {
    ScriptGen g{{w}, {}};
    // An interval of no width returns its one point for the smallest u, a middle one and u = 1.
    EXPECT_EQ(truncatedExp(1.5, {2.0, 2.0}, g), 2.0);
  }
  ScriptGen g{{wordFor(0.5)}, {}};
  // Bounds in descending order are accepted, and the draw still falls between them.
  const double v = truncatedExp(1.0, {3.0, 1.0}, g);
  EXPECT_GT(v, 1.0);
  EXPECT_LT(v, 3.0);
  ScriptGen nanScale{{wordFor(0.5)}, {}};
  EXPECT_TRUE(std::isnan(truncatedExp(0.0, {0.0, 1.0}, nanScale)));
}

// Accepted values of p are above 0 and at most 1, and NaN is refused. geometric1 adds one to
// geometric0, which is why its errors carry the other name. With p = 1 no word is drawn.
TEST(Geometric, ChecksAndClosedForm) {
  for (double p : {0.0, 1.5, -0.1, std::nan("")}) {
    ScriptGen g;
    expectError([&] { geometric0(p, g); }, kDistributionsPrefix + "geometric0: probability out of [0,1] range");
    expectError([&] { geometric1(p, g); }, kDistributionsPrefix + "geometric0: probability out of [0,1] range");
  }
  ScriptGen none;
  EXPECT_EQ(geometric0(1.0, none), 0);
  EXPECT_EQ(geometric1(1.0, none), 1);
  ScriptGen half{{wordFor(0.5), wordFor(0.5), kMax, kMax}, {}};
  // The count is floor(ln u / ln(1 - p)): 1 for u = p = 0.5, and 0 for u = 1. The four calls use
  // up the script in order.
  EXPECT_EQ(geometric0(0.5, half), 1);
  EXPECT_EQ(geometric1(0.5, half), 2);
  EXPECT_EQ(geometric0(0.5, half), 0);
  EXPECT_EQ(geometric1(0.5, half), 1);
  // 1 - p rounds to 1: the count saturates instead of overflowing.
  ScriptGen tiny{{wordFor(0.5), kMax}, {}};
  EXPECT_EQ(geometric0(1e-17, tiny), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(geometric0(1e-17, tiny), 0);
}

// A word is taken even when p alone settles the answer, so later draws do not shift with p. The
// rule is u < p, strictly: word 0 gives u = 2^-65, which fails against p = 2^-65, and p = 1 fails
// when u rounds to 1.
TEST(Bernoulli, AlwaysOneWord) {
  struct Case {
    double p;
    std::uint64_t w;
    bool expected;
  };
  const Case cases[] = {{0.0, 0, false},          {-1.0, 0, false},          {0x1p-65, 0, false},
                        {1.0, kMax, false},       {1.0, wordFor(0.5), true}, {1.5, kMax, true},
                        {std::nan(""), 0, false}, {0.5, wordFor(0.25), true}};
  for (const Case& c : cases) {
    ScriptGen g{{c.w}, {}};
    EXPECT_EQ(bernoulli(c.p, g), c.expected) << c.p;
    EXPECT_TRUE(g.exhausted());
  }
}

// The case {0, 2.0} is wrong in both arguments and must report the trials, so n is checked first.
// A p of 0 or 1 fixes the result at 0 or n without a word.
TEST(Binomial, ChecksInOrderBeforeAnyDraw) {
  const std::string trials = kDistributionsPrefix + "binomial: number of trials must be positive";
  const std::string prob = kDistributionsPrefix + "binomial: probability must be >= 0 and <= 1";
  struct Case {
    std::int64_t n;
    double p;
    const std::string* text;
  };
  const Case cases[] = {{0, 0.5, &trials}, {0, 2.0, &trials}, {-4, 0.5, &trials},
                        {5, 1.5, &prob},   {5, -0.1, &prob},  {5, std::nan(""), &prob}};
  for (const Case& c : cases) {
    ScriptGen g;
    expectError([&] { binomial(c.n, c.p, g); }, *c.text);
  }
  ScriptGen none;
  EXPECT_EQ(binomial(7, 0.0, none), 0);
  EXPECT_EQ(binomial(7, -0.0, none), 0);
  EXPECT_EQ(binomial(7, 1.0, none), 7);
}

TEST(Binomial, InversionForSmallMeans) {
  ScriptGen g{{wordFor(0.5)}, {}};
  // 19 * 0.5 = 9.5 is below 10, the mean from which BTPE takes over, so a single word is inverted.
  EXPECT_EQ(binomial(19, 0.5, g), invertBinomial(19, 0.5, 0.5));
  EXPECT_TRUE(g.exhausted());
  ScriptGen h{{wordFor(0.3)}, {}};
  ScriptGen u{{wordFor(0.3)}, {}};
  // For p above one half the sampler counts failures with 1 - p and subtracts from n. The argument
  // is written 1.0 - 0.9 because that double differs from 0.1.
  EXPECT_EQ(binomial(10, 0.9, h), 10 - invertBinomial(10, 1.0 - 0.9, unitDoublePositive01(u)));

  EXPECT_EQ(invertBinomial(0, 0.3, 1.0), 0);
  EXPECT_EQ(invertBinomial(0, 0.3, 0.01), 0);
  expectError([] { invertBinomial(-1, 0.3, 0.5); }, "Negative exponent");
  // The probability of 0 is 0.5^3 = 0.125, and a u equal to it still gives 0: a boundary belongs
  // to the lower count.
  EXPECT_EQ(invertBinomial(3, 0.5, 0.125), 0);
  EXPECT_EQ(invertBinomial(3, 0.5, 0.126), 1);
  // A u past the rounded total still ends, at n.
  EXPECT_EQ(invertBinomial(3, 0.5, 1.0 + 1e-9), 3);
  EXPECT_EQ(invertBinomial(3, std::nan(""), 0.5), 0);
  // Mean 1 over 10^15 trials with u = 1: ends near the mean, not after 10^15 steps.
  const std::int64_t k = invertBinomial(1000000000000000LL, 1e-15, 1.0);
  EXPECT_GE(k, 1);
  EXPECT_LT(k, 400);
}

// For n = 100 and p = 0.3, m = floor(30.3) = 30 and p1 = floor(2.195 sqrt(21) - 4.6 * 0.7) + 0.5 =
// 6.5; xl and xr lie p1 either side of xm. The areas accumulate: p2 = p1 (1 + 2c), p3 adds c /
// laml, p4 adds c / lamr.
TEST(Binomial, BtpeConstants) {
  const distributions::detail::Btpe k(100, 0.3);
  EXPECT_EQ(k.m, 30);
  EXPECT_EQ(k.p1, 6.5);
  EXPECT_EQ(k.xm, 30.5);
  EXPECT_EQ(k.xl, 24.0);
  EXPECT_EQ(k.xr, 37.0);
  EXPECT_NEAR(k.c, 0.5865386, 1e-7);
  EXPECT_NEAR(k.laml, 0.3099174, 1e-7);
  EXPECT_NEAR(k.lamr, 0.2921468, 1e-7);
  EXPECT_NEAR(k.p2, 14.1250022, 1e-7);
  EXPECT_NEAR(k.p3, 16.0175669, 1e-7);
  EXPECT_NEAR(k.p4, 18.0252514, 1e-7);
  const distributions::detail::Btpe h(20, 0.5);
  EXPECT_EQ(h.m, 10);
  EXPECT_EQ(h.p1, 2.5);
  EXPECT_EQ(h.xl, 8.0);
  EXPECT_EQ(h.xr, 13.0);
  EXPECT_NEAR(h.laml, 0.4585799, 1e-7);
  // At p = 0.5 the distribution is symmetric, so both tails fall off at the same rate.
  EXPECT_EQ(h.laml, h.lamr);
}

TEST(Binomial, BtpeRegions) {
  // Top bit set and x = 0: u = 0 lies in the triangle, taken without further test.
  ScriptGen tri{{0x8000000000000000ull, wordFor(0.5)}, {}};
  // 10.5 - 2.5 * 0.5 = 9.25, whose floor is 9.
  EXPECT_EQ(binomial(20, 0.5, tri), static_cast<std::int64_t>(std::floor(10.5 - 2.5 * 0.5)));
  EXPECT_TRUE(tri.exhausted());
  // n = 1000, p = 0.01 has n p = 10 and also goes to BTPE: two words per attempt.
  ScriptGen tri2{{0x8000000000000000ull, wordFor(0.5)}, {}};
  (void)binomial(1000, 0.01, tri2);
  EXPECT_TRUE(tri2.exhausted());
  // Top bit clear and x = 0: u = p4, the far right tail; v = 2^-65 puts y beyond n, the
  // attempt fails and the next one lands in the triangle.
  ScriptGen right{{0, 0, 0x8000000000000000ull, wordFor(0.5)}, {}};
  // The first pair gives y = floor(13 + 45.05 / 0.4586) = 111, far above n = 20; the second
  // repeats the triangle draw above.
  EXPECT_EQ(binomial(20, 0.5, right), 9);
  EXPECT_TRUE(right.exhausted());
}

// 10 * 0.3 = 3 goes through inversion and the other cases through BTPE, with 0.7 handled as 1 - p.
// Every draw must also lie in [0, n].
TEST(Binomial, MeanOfManyDraws) {
  struct Case {
    std::int64_t n;
    double p;
  };
  Gen g = create();
  for (const Case& c : {Case{10, 0.3}, Case{100, 0.3}, Case{1000, 0.7}, Case{20, 0.5}}) {
    double sum = 0;
    const int draws = 50000;
    for (int i = 0; i < draws; ++i) {
      const std::int64_t k = binomial(c.n, c.p, g);
      ASSERT_GE(k, 0);
      ASSERT_LE(k, c.n);
      sum += static_cast<double>(k);
    }
    const double mean = static_cast<double>(c.n) * c.p;
    EXPECT_NEAR(sum / draws, mean, 0.01 * mean + 0.02) << c.n << " " << c.p;
  }
}

// The result is the first index whose running sum reaches u * total. For {1, 0, 2} and u = 0.5 the
// target is 1.5 and the sums are 1, 1, 3, giving 2. Equality counts, so {1, 1} with u = 0.5 gives
// 0.
TEST(Categorical, ChosenIndices) {
  struct Case {
    std::vector<double> w;
    double u;
    std::int64_t expected;
  };
  const Case cases[] = {
      {{5.0}, 0.3, 0},  {{0, 1}, 0.001, 1}, {{1, 0}, 1.0, 0}, {{0, 0}, 0.7, 0},
      {{1, 1}, 0.5, 0}, {{1, 1}, 0.75, 1},  {{-1}, 1.0, 0},   {{1, 0, 2}, 0.5, 2},
  };
  for (const Case& c : cases) {
    ScriptGen g{{wordFor(c.u)}, {}};
    EXPECT_EQ(categorical(c.w, g), c.expected);
    EXPECT_TRUE(g.exhausted());
  }
  // Around the count whose sums no longer fit the stack: the first and last index.
  for (std::size_t n : {128u, 129u, 1000u}) {
    std::vector<double> w(n, 0.0);
    w.back() = 2.0;
    ScriptGen last{{wordFor(0.25)}, {}};
    // The target 0.25 * 2 = 0.5 is reached only by the last sum. Once the first weight is also 2,
    // the target is 0.5 * 4 = 2, which the first sum meets.
    EXPECT_EQ(categorical(w, last), static_cast<std::int64_t>(n - 1)) << n;
    w.front() = 2.0;
    ScriptGen first{{wordFor(0.5)}, {}};
    EXPECT_EQ(categorical(w, first), 0) << n;
  }
}

TEST(Categorical, Errors) {
  ScriptGen none;
  expectError([&] { categorical(std::vector<double>{}, none); }, kDistributionsPrefix + "categorical: empty weights!");
  expectError([&] { logCategorical(std::vector<double>{}, none); },
              kDistributionsPrefix + "logCategorical: empty weights!");
  // Bad weights show only after the word is drawn, when no running sum reaches the target. For
  // {-1} and u = 0.5 the sum -1 stays below -0.5, whereas u = 1 in the test above succeeds;
  // comparisons with NaN are false.
  for (const std::vector<double>& w : {std::vector<double>{std::nan(""), 1.0}, std::vector<double>{-1.0}}) {
    ScriptGen g{{wordFor(0.5)}, {}};
    expectError([&] { categorical(w, g); }, kDistributionsPrefix + "categorical: bad weights!");
    EXPECT_TRUE(g.exhausted());
  }
  // Taking the maximum off an infinite maximum gives NaN, which categorical then refuses under its
  // own name.
  for (const std::vector<double>& w : {std::vector<double>{-INFINITY, -INFINITY}, std::vector<double>{INFINITY}}) {
    ScriptGen g{{wordFor(0.5)}, {}};
    expectError([&] { logCategorical(w, g); }, kDistributionsPrefix + "categorical: bad weights!");
  }
}

TEST(Categorical, LogWeightsSubtractTheMaximum) {
  for (double u : {0.5, 0.75}) {
    ScriptGen a{{wordFor(u)}, {}}, b{{wordFor(u)}, {}};
    // exp(1000) would overflow to infinity; with the maximum taken off, both weights become exp(0)
    // = 1.
    EXPECT_EQ(logCategorical(std::vector<double>{1000, 1000}, a), categorical(std::vector<double>{1, 1}, b));
  }
  ScriptGen g{{0}, {}};
  // The weights become 0 and 1. Word 0 still gives u = 2^-65, above the first sum of 0, so the
  // entry of zero weight is passed over.
  EXPECT_EQ(logCategorical(std::vector<double>{-INFINITY, 0}, g), 1);
}

// Only the low bit of the word counts: 1 swaps the pair, while 0 and a word with all bits but the
// lowest set both leave it alone.
TEST(Shuffle, LengthTwoTakesOneWord) {
  struct Case {
    std::uint64_t w;
    std::vector<int> expected;
  };
  for (const Case& c : {Case{1, {2, 1}}, Case{0, {1, 2}}, Case{0xFFFFFFFFFFFFFFFEull, {1, 2}}}) {
    std::vector<int> v = {1, 2};
    ScriptGen g{{c.w}, {}};
    uniformShuffleM(v, g);
    EXPECT_EQ(v, c.expected);
    EXPECT_TRUE(g.exhausted());
  }
}

TEST(Shuffle, MaskedWordsAreRedrawnPastTheRange) {
  // n = 3: first index draws in [0, 2] with mask 3 (3 is rejected), then [0, 1] with mask 1.
  std::vector<char> v = {'a', 'b', 'c'};
  ScriptGen g{{3, 2, 1}, {}};
  uniformShuffleM(v, g);
  // Offset 2 swaps the first element with the third, giving c b a; offset 1 from the second
  // position then swaps the last two, giving c a b.
  EXPECT_EQ(v, (std::vector<char>{'c', 'a', 'b'}));
  EXPECT_TRUE(g.exhausted());
}

// Fewer than two elements leave nothing to choose, so no word is drawn. uniformShuffle works on a
// copy and leaves its argument as it was.
TEST(Shuffle, CopiesAndPermutations) {
  ScriptGen none;
  EXPECT_EQ(uniformShuffle(std::vector<int>{}, none), std::vector<int>{});
  EXPECT_EQ(uniformShuffle(std::vector<int>{9}, none), std::vector<int>{9});
  EXPECT_EQ(uniformPermutation(0, none), std::vector<std::int64_t>{});
  EXPECT_EQ(uniformPermutation(1, none), std::vector<std::int64_t>{0});
  expectError([&] { uniformPermutation(-1, none); }, kDistributionsPrefix + "uniformPermutation: size must be >=0");

  Gen g = create();
  const std::vector<int> orig = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<int> shuffled = uniformShuffle(orig, g);
  EXPECT_EQ(orig, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), orig.begin()));

  std::vector<std::int64_t> p = uniformPermutation(1000, g);
  // The generator starts from a fixed state, so this cannot fail by chance. Sorting then shows
  // that each index from 0 to 999 occurs once.
  EXPECT_NE(p[0], 0);
  std::sort(p.begin(), p.end());
  std::vector<std::int64_t> ids(1000);
  std::iota(ids.begin(), ids.end(), 0);
  EXPECT_EQ(p, ids);
}

TEST(Shuffle, BatchedDrawsMatchTheWordByWordPath) {
  // A vector shuffled with the generator itself takes its partners in compiled batches; a
  // deque takes them one word at a time through the interface. Both must leave the same
  // order and the same generator state, across batch edges and where the mask narrows.
  for (std::size_t n : {2u, 3u, 4u, 5u, 17u, 255u, 256u, 257u, 258u, 513u, 1025u, 5000u}) {
    // For n = 257 the first offset lies in [0, 256] and needs mask 511, the next in [0, 255] with
    // mask 255, so sizes around a power of two change mask early.
    std::vector<int> flat(n);
    std::iota(flat.begin(), flat.end(), 0);
    std::deque<int> other(flat.begin(), flat.end());
    Gen x = initialize({static_cast<std::uint32_t>(n)}), y = initialize({static_cast<std::uint32_t>(n)});
    uniformShuffleM(flat, x);
    uniformShuffleM(other, y);
    EXPECT_TRUE(std::equal(flat.begin(), flat.end(), other.begin(), other.end())) << "n = " << n;
    // This fails if a batch leaves the generator ahead of the words the shuffle used.
    EXPECT_EQ(save(x), save(y)) << "n = " << n;
  }
}

}  // namespace distributions_test
