/*
 * Checks condensed tables, which turn one 32-bit random word into an outcome through up to four
 * lookup tables, each resolving a finer byte of the word. The tests build tables from integer
 * weights, probabilities, free weights and the Poisson and binomial distributions, then inspect
 * table sizes, thresholds and single lookups. Two shared helpers check that the thresholds cover
 * all 2^32 words and count how many words each outcome owns. Error tests compare the full message,
 * so they also pin which stage rejects the input. The randomized tests start from the default
 * generator and therefore repeat exactly on each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include "rollwell/zez/condensed_table.hpp"

#include "support.hpp"

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace condensed_table_test {
using namespace rollwell;
using namespace rollwell::condensed_table;
using rollwell_test::expectError;
using rollwell_test::ScriptGen;

namespace {
// Held in 64 bits, since 2^32 itself does not fit in 32.
constexpr std::uint64_t k2_32 = std::uint64_t{1} << 32;
constexpr std::uint32_t k2_31 = 2147483648u;
const std::string kTablePrefix = "Rerizo.Ruvaze.ZEZ.CondensedTable.";

template <class A>
void expectInvariants(const CondensedTable<A>& t) {
  EXPECT_LE(t.threshold1, t.threshold2);
  EXPECT_LE(t.threshold2, t.threshold3);
  // table4 spends one word per entry, so its size must fill exactly the gap from threshold3 to
  // 2^32; otherwise some word would have no entry or some entry no word.
  EXPECT_EQ(t.threshold3 + t.table4.size(), k2_32);
  EXPECT_LE(t.table1.size(), 256u);
}

// How many of the 2^32 words each outcome owns, counted from the tables.
template <class A>
std::map<A, std::uint64_t> ownership(const CondensedTable<A>& t) {
  std::map<A, std::uint64_t> m;
  // An entry of table1 is chosen by the top byte alone and so answers for 2^24 words; each later
  // table fixes one more byte and its entries own 256 times fewer.
  for (const A& a : t.table1) m[a] += std::uint64_t{1} << 24;
  for (const A& a : t.table2) m[a] += std::uint64_t{1} << 16;
  for (const A& a : t.table3) m[a] += std::uint64_t{1} << 8;
  for (const A& a : t.table4) m[a] += 1;
  return m;
}
}  // namespace

TEST(CondensedTable, ThreeEqualWeightsGiveTheWorkedTable) {
  // In base 256 each third is the digits 85, 85, 85, 85, so three outcomes fill 255 entries per
  // table. The weights add up to 2^32 - 1, and the missing word goes to 'a', which explains the
  // 256th entry of table4.
  const std::uint32_t third = 1431655765u;  // (2^32 - 1) / 3
  const auto t = tableFromIntWeights<char>({{'a', third}, {'b', third}, {'c', third}});
  EXPECT_EQ(t.table1.size(), 255u);
  EXPECT_EQ(t.table2.size(), 255u);
  EXPECT_EQ(t.table3.size(), 255u);
  EXPECT_EQ(t.table4.size(), 256u);
  EXPECT_EQ(t.threshold1, 255ull << 24);
  EXPECT_EQ(t.threshold2, k2_32 - 65536);
  EXPECT_EQ(t.threshold3, k2_32 - 256);
  expectInvariants(t);
  const auto own = ownership(t);
  EXPECT_EQ(own.at('a'), 1431655766u);
  EXPECT_EQ(own.at('b'), third);
  struct Case {
    std::uint32_t word;
    char expected;
  };
  // The words sit on the borders: top byte 84 is the last of 'a' in table1 and 85 the first of
  // 'b'. From 0xFFFFFF00 on table4 answers, where 'a' holds entries 0 to 85, so 0x56 = 86 is the
  // first 'b'.
  for (const Case& c : {Case{0, 'a'}, Case{(85u << 24) - 1, 'a'}, Case{85u << 24, 'b'}, Case{0xFFFFFFFFu, 'c'},
                        Case{0xFFFFFF00u, 'a'}, Case{0xFFFFFF56u, 'b'}}) {
    EXPECT_EQ(lookupTable(t, c.word), c.expected) << std::hex << c.word;
  }
  // The script holds a single word, so this also checks that a draw uses exactly one.
  ScriptGen g{{}, {0xFFFFFFFFu}};
  EXPECT_EQ(genFromTable(t, g), 'c');
  EXPECT_TRUE(g.exhausted());

  // 2^32 / 3 is 1431655765.33, which rounds to the integer weight used above, so the tables must
  // agree.
  const auto p = tableFromProbabilities<char>({{'a', 1.0 / 3}, {'b', 1.0 / 3}, {'c', 1.0 / 3}});
  EXPECT_EQ(p.table1, t.table1);
  EXPECT_EQ(p.table4, t.table4);
}

TEST(CondensedTable, SingleOutcomeAndExactTotals) {
  // A lone non-zero weight takes all 2^32 words whatever its size, and outcomes of weight 0
  // vanish. With threshold1 at 2^32 no word can get past table1.
  for (const auto& pairs : {std::vector<std::pair<int, std::uint32_t>>{{1, 0}, {7, 3}, {2, 0}},
                            std::vector<std::pair<int, std::uint32_t>>{{7, 0xFFFFFFFFu}}}) {
    const auto t = tableFromIntWeights(pairs);
    EXPECT_EQ(t.table1, std::vector<int>(256, 7));
    EXPECT_TRUE(t.table2.empty() && t.table3.empty() && t.table4.empty());
    EXPECT_EQ(t.threshold1, k2_32);
    EXPECT_EQ(t.threshold3, k2_32);
    EXPECT_EQ(lookupTable(t, 0), 7);
    EXPECT_EQ(lookupTable(t, 0xFFFFFFFFu), 7);
  }
  // Two weights of 2^31 already total 2^32 and need no correction: each gets 128 entries, with the
  // border between 127 and 128.
  const auto half = tableFromIntWeights<int>({{1, k2_31}, {2, k2_31}});
  EXPECT_EQ(half.table1.size(), 256u);
  EXPECT_EQ(half.table1[127], 1);
  EXPECT_EQ(half.table1[128], 2);
  EXPECT_EQ(half.threshold1, k2_32);
  const auto fromProb = tableFromProbabilities<int>({{1, 0.5}, {2, 0.5}});
  EXPECT_EQ(fromProb.table1, half.table1);
  const auto single = tableFromProbabilities<int>({{5, 1.0}});
  EXPECT_EQ(single.table1, std::vector<int>(256, 5));
}

TEST(CondensedTable, Errors) {
  expectError([] { tableFromIntWeights<int>({}); }, kTablePrefix + "tableFromIntWeights: empty table");
  expectError([] { tableFromIntWeights<int>({{1, 0}, {2, 0}}); }, kTablePrefix + "tableFromIntWeights: empty table");
  expectError(
      [] {
        // Zero, negative and NaN probabilities all count as not positive and are dropped, which
        // leaves nothing.
        tableFromProbabilities<int>({{1, 0.0}, {2, -1.0}, {3, std::nan("")}});
      },
      kTablePrefix + "tableFromProbabilities: empty vector of outcomes");
  // 2^-33 is positive and passes the first filter, but scaled by 2^32 it is 0.5, which rounds to
  // 0. The error therefore comes from the integer stage.
  expectError([] { tableFromProbabilities<int>({{1, 0x1p-33}}); }, kTablePrefix + "tableFromIntWeights: empty table");
  expectError(
      [] {
        tableFromWeights<int>({{1, 0.0}, {2, -3.0}, {3, std::nan("")}});
      },
      kTablePrefix + "tableFromWeights: no positive weights");
  expectError(
      [] {
        // Infinity passes as a positive weight, but divided by an infinite total it is NaN, and 1
        // divided by it is 0, so the probability stage finds no outcome.
        tableFromWeights<int>({{1, INFINITY}, {2, 1.0}});
      },
      kTablePrefix + "tableFromProbabilities: empty vector of outcomes");
  expectError([] { digit(4, 1); }, kTablePrefix + "digit: the impossible happened!?");
}

TEST(WeightCorrection, Passes) {
  struct Case {
    std::vector<std::uint32_t> in, out;
  };
  // Every expected row adds up to 2^32. The first input is 3 over and loses 1 per entry; the
  // second is also 3 over, but the loss falls as 2, 1 and 0. In the third, both entries gain 2^31
  // - 2, and the last is already exact.
  const Case cases[] = {
      {{k2_31, k2_31 - 1000, 1003}, {k2_31 - 1, k2_31 - 1001, 1002}},
      {{0xFFFFFFF6u, 5, 8}, {0xFFFFFFF4u, 4, 8}},
      {{1, 3}, {k2_31 - 1, k2_31 + 1}},
      {{0xFFFFFFFFu, 0xFFFFFFFFu}, {k2_31, k2_31}},
      {{k2_31, k2_31}, {k2_31, k2_31}},
  };
  for (const Case& c : cases) EXPECT_EQ(weightCorrection(c.in), c.out);
}

TEST(WeightCorrection, BatchesMatchTheUnitSteps) {
  // The default state makes a failing trial number reproducible.
  Gen g = create();
  for (int trial = 0; trial < 3000; ++trial) {
    const auto n = uniformR<std::uint32_t>({2, 9}, g);
    std::vector<std::uint32_t> w(n);
    for (auto& x : w) {
      // Mostly small weights, some past 255, some 0.
      const auto kind = uniformR<std::uint32_t>({0, 5}, g);
      x = kind == 0 ? 0 : kind == 1 ? uniformR<std::uint32_t>({255, 900}, g) : uniformR<std::uint32_t>({1, 300}, g);
    }
    // At least one weight must be non-zero; all zeros would be an empty table, which is an error
    // tested above.
    w[0] = std::max<std::uint32_t>(w[0], 1);
    // Small totals keep the one-unit-at-a-time version quick, while the mix of weights calls for
    // corrections both up and down.
    const std::uint64_t total = uniformR<std::uint64_t>({0, 4000}, g);
    std::vector<std::uint32_t> batched = w, literal = w;
    condensed_table::detail::correctWeightsTo(batched, total);
    condensed_table::detail::correctWeightsLiteral(literal, total);
    ASSERT_EQ(batched, literal) << "trial " << trial << " total " << total;
  }
}

TEST(ProbabilityToWeight, RoundsHalfToEvenAndSaturates) {
  struct Case {
    double p;
    std::uint32_t w;
  };
  // Scaled by 2^32 the first three are 0.5, 1.5 and 2.5, ties that go to the even neighbours 0, 2
  // and 2. A probability of 1 would need 2^32, one more than fits, so it saturates, as does 2.0.
  for (const Case& c : {Case{0x1p-33, 0}, Case{3 * 0x1p-33, 2}, Case{5 * 0x1p-33, 2}, Case{1.0, 0xFFFFFFFFu},
                        Case{0.5, k2_31}, Case{2.0, 0xFFFFFFFFu}, Case{0x1p-32, 1}}) {
    EXPECT_EQ(probabilityToWeight(c.p), c.w) << c.p;
  }
}

TEST(TableFromWeights, Normalises) {
  // The weights total 8, so 'x' owns a quarter of the words, 2^30, and 'z' three quarters. Both
  // shares are whole top bytes, 64 and 192 of them, and table1 alone suffices.
  const auto t = tableFromWeights<char>({{'x', 2.0}, {'y', 0.0}, {'z', 6.0}});
  EXPECT_EQ(t.table1.size(), 256u);
  EXPECT_EQ(ownership(t).at('x'), 1u << 30);
  EXPECT_EQ(ownership(t).at('z'), 3u << 30);
  EXPECT_EQ(t.threshold1, k2_32);
}

TEST(TablePoisson, RegimesAndOrder) {
  for (double lambda : {0.0, -0.0}) {
    const auto t = tablePoisson(lambda);
    EXPECT_EQ(t.table1, std::vector<std::int64_t>(256, 0));
  }
  expectError([] { tablePoisson(-1.0); }, kTablePrefix + "tablePoisson: negative lambda");
  for (double lambda : {std::nan(""), double(INFINITY), 1e300}) {
    expectError([&] { tablePoisson(lambda); }, kTablePrefix + "tablePoisson: lambda is out of range");
  }
  // Entries keep the order in which outcomes are produced, so the first one shows which regime ran
  // on either side of 22.8.
  EXPECT_EQ(tablePoisson(22.8).table1.front(), 22);       // the large regime starts at the mode
  EXPECT_LT(tablePoisson(22.799999).table1.front(), 22);  // the small one at 0

  const auto t = tablePoisson(30.0);
  expectInvariants(t);
  std::vector<std::int64_t> order;
  // Equal neighbours are collapsed, leaving the order in which the outcomes were produced.
  for (std::int64_t k : t.table4)
    if (order.empty() || order.back() != k) order.push_back(k);
  ASSERT_FALSE(order.empty());
  // Counts from the mode upward, then below the mode downward.
  EXPECT_GE(order.front(), 30);
  // The direction may switch only once: counts rise until the first one under 30, and from then on
  // each must be smaller than the one before.
  bool below = false;
  for (std::size_t j = 1; j < order.size(); ++j) {
    if (order[j] < 30 && !below) {
      below = true;
      continue;
    }
    if (below) {
      EXPECT_LT(order[j], order[j - 1]);
    } else {
      EXPECT_GT(order[j], order[j - 1]);
    }
  }
  EXPECT_TRUE(below);
  const auto own = ownership(t);
  // Weighting each count by the words it owns gives the exact mean of the table, with no sampling
  // noise; dividing by 2^32 turns words into probability.
  double mean = 0;
  for (const auto& [k, w] : own) mean += static_cast<double>(k) * static_cast<double>(w);
  EXPECT_NEAR(mean / 4294967296.0, 30.0, 1e-6);
}

TEST(TableBinomial, ChecksAndShapes) {
  // Both arguments are out of range here, which pins that the number of tries is checked first.
  expectError([] { tableBinomial(0, 2.0); }, kTablePrefix + "tableBinomial: non-positive number of tries");
  expectError([] { tableBinomial(5, std::nan("")); }, kTablePrefix + "tableBinomial: probability is out of range");
  expectError([] { tableBinomial(5, 1.5); }, kTablePrefix + "tableBinomial: probability is out of range");
  // 0.5^1100 lies below the smallest positive double, 2^-1074, so the probability of zero
  // successes underflows to 0 and no outcome is left.
  expectError([] { tableBinomial(1100, 0.5); }, kTablePrefix + "tableFromProbabilities: empty vector of outcomes");
  for (double p : {0.0, -0.0}) EXPECT_EQ(tableBinomial(5, p).table1, std::vector<std::int64_t>(256, 0));
  EXPECT_EQ(tableBinomial(5, 1.0).table1, std::vector<std::int64_t>(256, 5));

  const auto t = tableBinomial(10, 0.3);
  expectInvariants(t);
  const auto own = ownership(t);
  // All counts from 0 to 10 survive: even the rarest, 0.3^10 or about 5.9e-6, is worth some 25,000
  // words.
  EXPECT_EQ(own.size(), 11u);
  EXPECT_NEAR(static_cast<double>(own.at(3)) / 4294967296.0, 0.266827932, 1e-8);
  // Huge n with a tiny p stops once the terms vanish.
  const auto wide = tableBinomial(1000000000000LL, 1e-12);
  // The mean is n * p = 1, so the probabilities fall below one word in 2^32 after a dozen or so
  // counts, although n is 10^12.
  EXPECT_LT(ownership(wide).size(), 40u);
  EXPECT_EQ(wide.table1.front(), 0);
}

TEST(GenFromTable, FrequenciesFollowTheWeights) {
  const auto t = tableFromWeights<int>({{0, 1.0}, {1, 2.0}, {2, 7.0}});
  Gen g = create();
  int counts[3] = {0, 0, 0};
  const int n = 100000;
  for (int i = 0; i < n; ++i) ++counts[genFromTable(t, g)];
  // The weights total 10, giving 0.1, 0.2 and 0.7. The widest standard error, for 0.7, is about
  // 0.0015, so 0.005 leaves more than three of them.
  EXPECT_NEAR(counts[0] / double(n), 0.1, 0.005);
  EXPECT_NEAR(counts[1] / double(n), 0.2, 0.005);
  EXPECT_NEAR(counts[2] / double(n), 0.7, 0.005);
}

}  // namespace condensed_table_test
