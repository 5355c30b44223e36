// Every sampler at the edges of its parameters (0, 1, the largest count, subnormal, NaN,
// infinite) gives a value in its range or its own error, and never undefined behaviour: this
// file runs under UBSan with recovery off, so an overflow or an out-of-range conversion fails.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "rollwell/zez/condensed_table.hpp"
#include "rollwell/zez/distributions.hpp"

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace parameter_edges_test {
using namespace rollwell;
using namespace rollwell::distributions;

namespace {
// This is 2^63 - 1, so even n + 1 in the same signed type would overflow.
constexpr std::int64_t kMaxN = std::numeric_limits<std::int64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The smallest positive double, 2^-1074. It is above zero and so passes a check for p > 0, yet 1 /
// kSub overflows to infinity.
constexpr double kSub = std::numeric_limits<double>::denorm_min();
// Plain const, because std::nan is not a constant expression before C++23.
const double kNaN = std::nan("");

// One row of the table: a sampler call with fixed parameters, and the error it has to raise if
// those parameters are refused.
struct Case {
  const char* what;
  // Draws once; answers whether the value is one the parameters allow.
  std::function<bool(Gen&)> draw;
  // Null means the draw must return normally.
  const char* error = nullptr;  // the message expected instead, after the module prefix
};

// Both ends are allowed, so count(5, 0, 5) holds.
bool count(std::int64_t k, std::int64_t lo, std::int64_t hi) { return k >= lo && k <= hi; }
// NaN >= 0.0 is false, so NaN needs its own test to be let through. What fails is a value below
// zero.
bool nonNegative(double x) { return x >= 0.0 || std::isnan(x); }

TEST(ParameterEdges, EverySamplerAnswersOrRaises) {
  const std::vector<Case> cases = {
      {"binomial n max, small mean", [](Gen& g) { return count(binomial(kMaxN, 1e-18, g), 0, kMaxN); }},
      {"binomial n max, p subnormal", [](Gen& g) { return binomial(kMaxN, kSub, g) == 0; }},
      {"binomial n max, p half", [](Gen& g) { return count(binomial(kMaxN, 0.5, g), 0, kMaxN); }},
      {"binomial n max, p near one", [](Gen& g) { return count(binomial(kMaxN, 1.0 - 1e-18, g), 0, kMaxN); }},
      {"binomial n max, p one", [](Gen& g) { return binomial(kMaxN, 1.0, g) == kMaxN; }},
      {"binomial n one", [](Gen& g) { return count(binomial(1, 0.5, g), 0, 1); }},
      {"binomial p NaN", [](Gen& g) { return binomial(5, kNaN, g) >= 0; },
       "binomial: probability must be >= 0 and <= 1"},
      {"binomial p infinite", [](Gen& g) { return binomial(5, kInf, g) >= 0; },
       "binomial: probability must be >= 0 and <= 1"},
      {"binomial n zero", [](Gen& g) { return binomial(0, 0.5, g) >= 0; },
       "binomial: number of trials must be positive"},
      {"geometric0 p subnormal", [](Gen& g) { return geometric0(kSub, g) >= 0; }},
      {"geometric0 p one", [](Gen& g) { return geometric0(1.0, g) == 0; }},
      {"geometric1 p subnormal", [](Gen& g) { return geometric1(kSub, g) >= 1; }},
      {"geometric0 p NaN", [](Gen& g) { return geometric0(kNaN, g) >= 0; },
       "geometric0: probability out of [0,1] range"},
      {"geometric0 p zero", [](Gen& g) { return geometric0(0.0, g) >= 0; },
       "geometric0: probability out of [0,1] range"},
      {"gamma shape subnormal", [](Gen& g) { return nonNegative(gamma(kSub, 1.0, g)); }},
      {"gamma shape infinite", [](Gen& g) { return nonNegative(gamma(kInf, 1.0, g)); }},
      {"gamma shape NaN", [](Gen& g) { return std::isnan(gamma(kNaN, 1.0, g)); }},
      {"gamma shape zero", [](Gen& g) { return nonNegative(gamma(0.0, 1.0, g)); }, "gamma: negative alpha parameter"},
      {"chiSquare n max", [](Gen& g) { return nonNegative(chiSquare(kMaxN, g)); }},
      {"chiSquare n zero", [](Gen& g) { return nonNegative(chiSquare(0, g)); },
       "chiSquare: number of degrees of freedom must be positive"},
      {"beta shapes subnormal", [](Gen& g) { return nonNegative(beta(kSub, kSub, g)); }},
      {"exponential rate zero", [](Gen& g) { return nonNegative(exponential(0.0, g)); }},
      {"exponential rate infinite", [](Gen& g) { return nonNegative(exponential(kInf, g)); }},
      {"truncatedExp infinite interval",
       [](Gen& g) {
         // An infinite draw would pass here; NaN is what fails.
         return !std::isnan(truncatedExp(1.0, {0.0, kInf}, g));
       }},
      {"bernoulli p NaN", [](Gen& g) { return !bernoulli(kNaN, g); }},
      {"categorical one weight", [](Gen& g) { return categorical(std::vector<double>{kSub}, g) == 0; }},
      {"categorical infinite weight",
       [](Gen& g) {
         // Either index is accepted: the case fixes the range of the answer, not which of the two
         // weights wins.
         return count(categorical(std::vector<double>{1.0, kInf}, g), 0, 1);
       }},
      {"categorical NaN weight", [](Gen& g) { return categorical(std::vector<double>{kNaN}, g) >= 0; },
       "categorical: bad weights!"},
      {"logCategorical minus infinity",
       [](Gen& g) {
         // The weights are given as logarithms: -infinity is weight 0 and 0.0 is weight 1, so
         // index 1 is the one possible answer.
         return logCategorical(std::vector<double>{-kInf, 0.0}, g) == 1;
       }},
      {"uniformPermutation of none", [](Gen& g) { return uniformPermutation(0, g).empty(); }},
      {"uniformPermutation negative", [](Gen& g) { return uniformPermutation(-1, g).empty(); },
       "uniformPermutation: size must be >=0"},
      {"uniformR whole int64 range",
       [](Gen& g) {
         (void)uniformR(std::pair{std::numeric_limits<std::int64_t>::min(), kMaxN}, g);
         // Any int64 lies in this range, so there is no value to check. The strain is on the
         // width: from -2^63 to 2^63 - 1 there are 2^64 values, one more than 64 bits can hold.
         return true;
       }},
      {"uniformR reversed bounds",
       [](Gen& g) {
         // The larger bound comes first, and the draw must still land between the two.
         return count(uniformR(std::pair<std::int64_t, std::int64_t>{9, -9}, g), -9, 9);
       }},
  };
  const std::string prefix = "Rerizo.Ruvaze.ZEZ.Distributions.";
  // One generator serves all the rows, so a row starts from the state the rows before it left.
  // Adding or moving a row changes the draws of those after it.
  Gen g = create();
  for (const Case& c : cases) {
    // Repeated draws give a sampler the chance to take its rarer branches.
    for (int k = 0; k < 50; ++k) {
      try {
        // If the draw raises, both checks below are skipped and the handler decides. An exception
        // of another type leaves the loop and fails the test.
        const bool ok = c.draw(g);
        EXPECT_EQ(c.error, nullptr) << c.what << ": no error";
        EXPECT_TRUE(ok) << c.what;
      } catch (const base::ErrorCall& e) {
        // This has to be an ASSERT: the next line appends c.error to a string, which is undefined
        // for a null pointer.
        ASSERT_NE(c.error, nullptr) << c.what << ": " << e.what();
        EXPECT_EQ(std::string(e.what()), prefix + c.error) << c.what;
      }
      // A refusal depends on the parameters, not on the words drawn, so one attempt settles it.
      if (c.error) break;
    }
  }
}

TEST(ParameterEdges, TablesAnswerOrRaise) {
  const std::string prefix = "Rerizo.Ruvaze.ZEZ.Distributions.";
  // Huge counts either build a table of the draws that carry weight or refuse; none overflows.
  for (double p : {1e-18, 0.5, kSub}) {
    try {
      // The means n * p lie far apart: about 9.2 for 1e-18, 4.6e18 for 0.5, and next to nothing
      // for kSub.
      const auto t = condensed_table::tableBinomial(kMaxN, p);
      Gen g = create();
      EXPECT_GE(condensed_table::genFromTable(t, g), 0) << p;
    } catch (const base::ErrorCall&) {
    }
  }
  // NaN compares false with any bound, so a check written as "too small or too large" does not
  // catch it.
  for (double lambda : {kSub, 1e6, kInf, kNaN}) {
    // A refusal counts as a pass whatever its message, and the loop goes on to the next lambda.
    try {
      const auto t = condensed_table::tablePoisson(lambda);
      Gen g = create();
      EXPECT_GE(condensed_table::genFromTable(t, g), 0) << lambda;
    } catch (const base::ErrorCall&) {
    }
  }
}
}  // namespace

}  // namespace parameter_edges_test
