/*
 * Tests the 32-bit generator with fixed vectors and by replaying its steps. Generators are values,
 * so a test can keep one, step a copy by hand and compare both the drawn value and the generator
 * left behind. That comparison also shows how many words a draw consumed, including the rejected
 * ones.
 */
#include <gtest/gtest.h>

#include "base/exception.hpp"
#include "forkrand/splitmix32.hpp"

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace splitmix32_test {
using namespace forkrand::splitmix32;
using base::Integer;

namespace {

SMGen advance32(SMGen g, int n) {
  for (int i = 0; i < n; ++i) g = nextWord32(g).second;
  return g;
}

// Number of steps from a to b modulo 2^32, for generators of the same odd gamma.
std::uint32_t stepsBetween32(SMGen a, SMGen b) {
  std::uint32_t inverse = a.gamma();
  // Each round doubles the number of correct low bits. An odd gamma is its own inverse modulo 8,
  // so they grow from 3 through 6, 12 and 24 past 32.
  for (int i = 0; i < 5; ++i) inverse *= 2 - a.gamma() * inverse;
  return (b.seed() - a.seed()) * inverse;
}

TEST(SplitMix32, SeedingStreamAndSplitVectors) {
  EXPECT_EQ(mkSMGen(0), SMGen(0, 1951586009U));
  EXPECT_EQ(mkSMGen(42), SMGen(142593372U, 1604540297U));
  // An even gamma is made odd: 8 becomes 9.
  EXPECT_EQ(seedSMGen(7, 8).gamma(), 9u);
  SMGen g = mkSMGen(42);
  for (std::uint32_t w : {1296549791U, 2315961969U, 784307654U}) {
    const auto [got, next] = nextWord32(g);
    EXPECT_EQ(got, w);
    g = next;
  }
  // The first result keeps its gamma and stands two steps on; the second is seeded with the first
  // word of the stream, 1296549791.
  EXPECT_EQ(splitSMGen(mkSMGen(42)), std::make_pair(SMGen(3351673966U, 1604540297U), SMGen(1296549791U, 306293903U)));
}

TEST(SplitMix32, WideDrawsTakeTwoSteps) {
  const SMGen g = mkSMGen(42);
  const auto [w1, g1] = nextWord32(g);
  const auto [w2, g2] = nextWord32(g1);
  // The word drawn first becomes the upper half.
  EXPECT_EQ(nextWord64(g), std::make_pair((std::uint64_t{w1} << 32) | w2, g2));
  EXPECT_EQ(nextTwoWord32(g), std::make_tuple(w1, w2, g2));
  EXPECT_EQ(nextInt(g).second, g2);
  EXPECT_EQ(nextDouble(g), std::make_pair(static_cast<double>(((std::uint64_t{w1} << 32) | w2) >> 11) * 0x1p-53, g2));
  // A float needs only 24 bits, so one word is enough, unlike the double above.
  EXPECT_EQ(nextFloat(g), std::make_pair(static_cast<float>(w1 >> 8) * 0x1p-24f, g1));
}

TEST(SplitMix32, BitmaskWithRejection) {
  const SMGen g = mkSMGen(3);
  // r = 0 for 64 bits has mask 1 here: pairs of steps until the assembled word is even.
  int steps = 0;
  for (SMGen h = g;;) {
    const auto [w, next] = nextWord64(h);
    h = next;
    steps += 2;
    if ((w & 1) == 0) break;
  }
  EXPECT_EQ(bitmaskWithRejection64Prime(0, g), std::make_pair(std::uint64_t{0}, advance32(g, steps)));
  SMGen h = g;
  for (int i = 0; i < 300; ++i) {
    const auto [x, next] = bitmaskWithRejection64(1000000007ULL, h);
    ASSERT_LT(x, 1000000007ULL);
    const auto [y, next2] = bitmaskWithRejection32(10, next);
    ASSERT_LT(y, 10u);
    h = next2;
  }
  EXPECT_THROW((void)bitmaskWithRejection64(0, g), base::ErrorCall);
  EXPECT_THROW((void)bitmaskWithRejection32(0, g), base::ErrorCall);
}

TEST(SplitMix32, NextIntegerWorksInWordDigits) {
  // The range 2 * 10^30 has 101 bits: a lead masked to 5 bits and three further words per
  // candidate.
  EXPECT_EQ(nextInteger(-pow(Integer(10), 30), pow(Integer(10), 30), mkSMGen(3)),
            std::make_pair(*Integer::fromString("174966978601726363559663228021"), SMGen(941095915U, 3968455153U)));
  EXPECT_EQ(nextInteger(Integer(0), Integer(1) << 32, mkSMGen(8)),
            std::make_pair(Integer(988701687), SMGen(1057506001U, 4209471203U)));

  const SMGen g = mkSMGen(8);
  // Range 2^32: lead digit 1 and one further digit, so each candidate takes two steps.
  const auto [x, after] = nextInteger(Integer(0), Integer(1) << 32, g);
  EXPECT_LE(x, Integer(1) << 32);
  EXPECT_EQ(stepsBetween32(g, after) % 2, 0u);
  // Checks the helper itself on a known distance.
  EXPECT_EQ(stepsBetween32(g, advance32(g, 7)), 7u);
  // Range 1000: one step per candidate, masked to 10 bits.
  SMGen h = g;
  int steps = 0;
  std::uint32_t expected = 0;
  for (;;) {
    const auto [w, next] = nextWord32(h);
    h = next;
    ++steps;
    // Offsets 1001 to 1023 pass the mask but lie above the range, so they are redrawn.
    if ((w & 1023) <= 1000) {
      expected = w & 1023;
      break;
    }
  }
  EXPECT_EQ(nextInteger(Integer(-500), Integer(500), g),
            std::make_pair(Integer(-500) + Integer(expected), advance32(g, steps)));
  // Equal bounds leave the generator untouched.
  EXPECT_EQ(nextInteger(Integer(2), Integer(2), g), std::make_pair(Integer(2), g));
}

TEST(SplitMix32, TextAndReadForms) {
  EXPECT_EQ(base::show(SMGen(1, 3)), "SMGen 1 3");
  EXPECT_EQ(base::showPrec(11, SMGen(4294967295U, 3)), "(SMGen 4294967295 3)");
  EXPECT_EQ(read("SMGen 1 3"), SMGen(1, 3));
  EXPECT_EQ(read("SMGen 1 4"), std::nullopt);
  EXPECT_EQ(read("SMGen 4294967296 3"), SMGen(0, 3)) << "reduced modulo 2^32 like any 32-bit word";
  base::ReadInput bare("SMGen 1 3");
  // At precedence 11 the form is read only inside parentheses.
  EXPECT_FALSE(base::readPrec<SMGen>(bare, 11));
  const SMGen g = mkSMGen(77);
  EXPECT_EQ(read(base::showPrec(11, g)), g);
}

}  // namespace

}  // namespace splitmix32_test
