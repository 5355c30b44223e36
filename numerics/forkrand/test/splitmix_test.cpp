/*
 * Tests the 64-bit generator: its mixers, seeding, stream, splitting, bounded draws and text
 * forms. Fixed vectors pin exact outputs, so a change to the algorithm shows even where the
 * results would still look random. Other tests replay a draw step by step and compare the
 * generator left behind, which pins the number of words consumed. All seeds are constants, so even
 * the coverage tests give the same result on every run.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/exception.hpp"
#include "forkrand/splitmix.hpp"

// A namespace of its own: what the directive brings in reaches no other file of a batch.
namespace splitmix64_test {
using namespace forkrand::splitmix;
using base::Integer;

namespace {

// g advanced by n single steps.
SMGen advance(SMGen g, int n) {
  for (int i = 0; i < n; ++i) g = nextWord64(g).second;
  return g;
}

// Number of steps from a to b (same gamma): (b - a) / gamma modulo 2^64, gamma being odd.
std::uint64_t stepsBetween(SMGen a, SMGen b) {
  std::uint64_t inverse = a.gamma();
  // Newton's iteration for the inverse modulo 2^64. With gamma 3 the start 3 gives 9, which is 1
  // modulo 8; one round gives -21, and 3 * -21 = -63 is 1 modulo 64. The correct bits double from
  // 3 to 6 and so on, passing 64 within the six rounds.
  for (int i = 0; i < 6; ++i) inverse *= 2 - a.gamma() * inverse;
  return (b.seed() - a.seed()) * inverse;
}

TEST(SplitMix64, MixersMatchTheReferenceStream) {
  // The first output of the classic SplitMix64 stream from state 0 is this mixer of the golden gamma.
  EXPECT_EQ(gammaAvalanche64(defaultGamma), 0xe220a8397b1dcdafULL);
  // Zero is mapped to itself, which UnitIntervalEnds uses to reach exactly 0.0.
  EXPECT_EQ(avalanche64(0), 0u);
}

TEST(SplitMix64, SeedingVectors) {
  struct Case {
    std::uint64_t x, seed, gamma;
  };
  const Case cases[] = {
      {0, 0, 16294208416658607535ULL},
      {1, 12994781566227106604ULL, 10451216379200822465ULL},
      {42, 9297814886316923340ULL, 13679457532755275413ULL},
  };
  for (const auto& c : cases) {
    const SMGen g = mkSMGen(c.x);
    EXPECT_EQ(g.seed(), c.seed) << c.x;
    EXPECT_EQ(g.gamma(), c.gamma) << c.x;
    // An odd gamma is invertible modulo 2^64, so the state visits every 64-bit value before it
    // repeats.
    EXPECT_EQ(g.gamma() & 1, 1u);
  }
  // The lowest bit of the gamma is set: 4 becomes 5, while 5 stays as it is.
  EXPECT_EQ(seedSMGen(9, 4).gamma(), 5u);
  EXPECT_EQ(seedSMGen(9, 5).gamma(), 5u);
  EXPECT_EQ(unseedSMGen(seedSMGen(9, 4)), std::make_pair(std::uint64_t{9}, std::uint64_t{5}));
  EXPECT_EQ(seedSMGenPrime({9, 4}), seedSMGen(9, 4));
}

TEST(SplitMix64, StreamAndSplitVectors) {
  SMGen g = mkSMGen(42);
  const std::uint64_t expected[] = {1275548033995301424ULL, 10417309031967933079ULL, 2112719111588962399ULL};
  for (std::uint64_t w : expected) {
    const auto [got, next] = nextWord64(g);
    EXPECT_EQ(got, w);
    g = next;
  }
  const auto [left, right] = splitSMGen(mkSMGen(42));
  // The left generator keeps the gamma and has moved two steps: its seed is the old one plus twice
  // the gamma, modulo 2^64.
  EXPECT_EQ(left, SMGen(18209985878117922550ULL, 13679457532755275413ULL));
  // The right seed equals the first word of the stream above, so the split spends that word on it.
  EXPECT_EQ(right, SMGen(1275548033995301424ULL, 10514482549683702313ULL));
}

TEST(SplitMix64, EveryDrawTakesExactlyOneStep) {
  const SMGen g = mkSMGen(42);
  const auto [w, g1] = nextWord64(g);
  // The 32-bit draw is the low half of the 64-bit word.
  EXPECT_EQ(nextWord32(g), std::make_pair(static_cast<std::uint32_t>(w), g1));
  EXPECT_EQ(nextTwoWord32(g), std::make_tuple(static_cast<std::uint32_t>(w >> 32), static_cast<std::uint32_t>(w), g1));
  EXPECT_EQ(nextInt(g), std::make_pair(static_cast<std::int64_t>(w), g1));
  // The double follows the high bits of w: 1275548033995301424 / 2^64 is about 0.069148.
  EXPECT_EQ(nextDouble(g), std::make_pair(0.06914759747836596, g1));
  // The float comes from the low half of w instead: 3292324400 / 2^32 is about 0.766554.
  EXPECT_EQ(nextFloat(g), std::make_pair(0.7665539979934692f, g1));
}

TEST(SplitMix64, UnitIntervalEnds) {
  // With seed 0 and gamma 1 the states are the consecutive integers from 1, a plain input that
  // leaves the spreading to the mixer.
  SMGen g = seedSMGen(0, 1);
  for (int i = 0; i < 10000; ++i) {
    const auto [x, next] = nextDouble(g);
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    // Drawn from the same state as the double; only the double's successor is carried on.
    const auto [y, unused] = nextFloat(g);
    ASSERT_GE(y, 0.0f);
    ASSERT_LT(y, 1.0f);
    g = next;
  }
  // The step adds 1 to the largest seed and wraps to state 0, the one way here to hit the lower
  // end exactly.
  EXPECT_EQ(nextDouble(SMGen(~0ULL, 1)).first, 0.0) << "avalanche64(0) = 0";
}

TEST(SplitMix64, BitmaskWithRejection) {
  const SMGen g = mkSMGen(5);
  // The bound 999 is inclusive; the mask is 1023, so 1000 to 1023 are rejected.
  EXPECT_EQ(bitmaskWithRejection64Prime(999, g),
            std::make_pair(std::uint64_t{715}, SMGen(4138265192894437584ULL, 7134611160154358619ULL)));
  // This bound needs all 64 bits, and nearly half of all words lie above it.
  EXPECT_EQ(bitmaskWithRejection64Prime((1ULL << 63) + 5, g).first, 2287595555194033867ULL);
  // Agrees with the 64-bit draw because the mask keeps ten low bits, which both widths take from
  // the same word.
  EXPECT_EQ(bitmaskWithRejection32Prime(999, g).first, 715u);
  // r = 0: the 64-bit mask is 0, so one step always suffices.
  EXPECT_EQ(bitmaskWithRejection64Prime(0, g), std::make_pair(std::uint64_t{0}, advance(g, 1)));
  // All ones never rejects.
  EXPECT_EQ(bitmaskWithRejection64Prime(~0ULL, g), nextWord64(g));
  // r = 0 for 32 bits masks to the low bit: steps until a drawn word is even.
  SMGen h = g;
  int steps = 0;
  for (;;) {
    const auto [w, next] = nextWord32(h);
    h = next;
    ++steps;
    // Repeats the rejection by hand to learn how many steps the draw must have taken.
    if ((w & 1) == 0) break;
  }
  EXPECT_EQ(bitmaskWithRejection32Prime(0, g), std::make_pair(std::uint32_t{0}, advance(g, steps)));

  // The plain forms take an exclusive bound, so 1000 here matches the inclusive 999.
  EXPECT_EQ(bitmaskWithRejection64(1000, g), bitmaskWithRejection64Prime(999, g));
  EXPECT_EQ(bitmaskWithRejection32(1000, g), bitmaskWithRejection32Prime(999, g));
}

TEST(SplitMix64, BoundedDrawsStayInRange) {
  SMGen g = mkSMGen(11);
  // Covers a bound that admits only 0, small bounds, the largest word, and 2^40 + 1, where the
  // mask has 41 bits and almost half of the candidates are rejected.
  for (std::uint64_t n : {1ULL, 2ULL, 3ULL, 7ULL, 1000ULL, (1ULL << 40) + 1, ~0ULL}) {
    for (int i = 0; i < 200; ++i) {
      const auto [x, next] = bitmaskWithRejection64(n, g);
      ASSERT_LT(x, n);
      g = next;
    }
  }
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 500; ++i) {
    const auto [x, next] = bitmaskWithRejection32(6, g);
    ASSERT_LT(x, 6u);
    seen.insert(x);
    g = next;
  }
  EXPECT_EQ(seen.size(), 6u) << "every value of a small range is reached";
}

TEST(SplitMix64, ZeroBoundIsAnError) {
  const SMGen g = mkSMGen(1);
  try {
    (void)bitmaskWithRejection32(0, g);
    FAIL() << "no error";
  } catch (const base::ErrorCall& e) {
    // The message names the function that was called, so the two widths are told apart.
    EXPECT_STREQ(e.what(), "bitmaskWithRejection32 0");
  }
  try {
    (void)bitmaskWithRejection64(0, g);
    FAIL() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "bitmaskWithRejection64 0");
  }
}

TEST(SplitMix64, NextIntegerVectors) {
  struct Case {
    Integer lo, hi;
    std::uint64_t seedX;
    Integer expected;
    SMGen after;
  };
  // The cases cover a range just past one word, bounds in descending order, and a range of 101
  // bits that takes a 37-bit lead and one whole word. In the descending case the offset is added
  // to the smaller bound, so 3 means 0 + 3.
  const Case cases[] = {
      {Integer(0), Integer(1) << 64, 7, *Integer::fromString("4993895114504130002"),
       SMGen(231567445074184505ULL, 7191089600892374487ULL)},
      {Integer(10), Integer(0), 7, Integer(3), SMGen(15551786789816164276ULL, 7191089600892374487ULL)},
      {-pow(Integer(10), 30), pow(Integer(10), 30), 3, *Integer::fromString("-764185856875864690151682683559"),
       SMGen(5001154540812892328ULL, 2092789425003139053ULL)},
  };
  for (const auto& c : cases) {
    const auto [x, g] = nextInteger(c.lo, c.hi, mkSMGen(c.seedX));
    EXPECT_EQ(x, c.expected) << x.toString();
    EXPECT_EQ(g, c.after);
  }
  const SMGen g = mkSMGen(3);
  // A single possible value costs no step.
  EXPECT_EQ(nextInteger(Integer(5), Integer(5), g), std::make_pair(Integer(5), g));
}

TEST(SplitMix64, NextIntegerCoversSmallRanges) {
  SMGen g = mkSMGen(99);
  std::set<long> seen;
  for (int i = 0; i < 400; ++i) {
    auto [x, next] = nextInteger(Integer(-3), Integer(3), g);
    // The range is 6 and the mask 7, so an offset of 7 is redrawn instead of giving 4.
    ASSERT_GE(x, Integer(-3));
    ASSERT_LE(x, Integer(3));
    seen.insert(base::fromInteger<long>(x));
    g = next;
  }
  EXPECT_EQ(seen.size(), 7u);
  // A range of exactly 2^64 has a lead digit 1: every candidate takes two steps.
  const SMGen h = mkSMGen(7);
  const auto [x, after] = nextInteger(Integer(0), Integer(1) << 64, h);
  EXPECT_EQ(stepsBetween(h, after) % 2, 0u);
  EXPECT_GE(stepsBetween(h, after), 2u);
  // Confirms the step counter on a known distance, since the two checks above rest on it.
  EXPECT_EQ(stepsBetween(h, advance(h, 5)), 5u);
}

TEST(SplitMix64, TextForm) {
  EXPECT_EQ(base::show(SMGen(1, 3)), "SMGen 1 3");
  EXPECT_EQ(base::showPrec(11, SMGen(1, 3)), "(SMGen 1 3)");
  // Parentheses begin above precedence 10, so 10 itself still gives the bare form.
  EXPECT_EQ(base::showPrec(10, SMGen(~0ULL, 3)), "SMGen 18446744073709551615 3");
  EXPECT_EQ(base::show(std::vector<SMGen>{SMGen(1, 3), SMGen(2, 5)}), "[SMGen 1 3,SMGen 2 5]");
}

TEST(SplitMix64, ReadForm) {
  struct Case {
    const char* text;
    std::optional<SMGen> expected;
  };
  // Accepted forms include extra spaces, nested parentheses, hexadecimal and octal words, and a
  // parenthesised negative that wraps modulo 2^64. Refused are an even gamma, a bare minus sign,
  // fractions, exponents, missing or surplus fields and an unclosed parenthesis.
  const Case cases[] = {
      {"SMGen 1 3", SMGen(1, 3)},
      {"  SMGen   1   3  ", SMGen(1, 3)},
      {"(SMGen 1 3)", SMGen(1, 3)},
      {"((SMGen 1 3))", SMGen(1, 3)},
      {"SMGen 18446744073709551615 3", SMGen(~0ULL, 3)},
      {"SMGen 0x10 0o7", SMGen(16, 7)},
      {"SMGen (-1) 3", SMGen(~0ULL, 3)},
      {"SMGen (7) (3)", SMGen(7, 3)},
      {"SMGen 1 2", std::nullopt},
      {"SMGen 1", std::nullopt},
      {"SMGen -1 3", std::nullopt},
      {"SMGen 1.5 3", std::nullopt},
      {"SMGen 1 3e2", std::nullopt},
      {"SMGenx 1 3", std::nullopt},
      {"(SMGen 1 3", std::nullopt},
      {"SMGen 1 3 4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;

  // Above precedence 10 the parentheses are required.
  base::ReadInput bare("SMGen 1 3");
  EXPECT_FALSE(base::readPrec<SMGen>(bare, 11));
  base::ReadInput wrapped("(SMGen 1 3) rest");
  EXPECT_EQ(base::readPrec<SMGen>(wrapped, 11), SMGen(1, 3));
  // A reading consumes only its own text and leaves the rest for the next reader.
  EXPECT_EQ(wrapped.next().text, "rest");
  // As a component of other read forms.
  EXPECT_EQ(base::readMaybe<std::vector<SMGen>>("[SMGen 1 3, (SMGen 2 5)]"),
            (std::vector<SMGen>{SMGen(1, 3), SMGen(2, 5)}));
  EXPECT_EQ(base::readMaybe<std::optional<SMGen>>("Just (SMGen 1 3)"), std::optional<SMGen>(SMGen(1, 3)));
  // The argument of Just is read at constructor-argument precedence, so the bare form fails there.
  EXPECT_EQ(base::readMaybe<std::optional<SMGen>>("Just SMGen 1 3"), std::nullopt);
  // Round trip through the text form.
  const SMGen g = mkSMGen(123456);
  EXPECT_EQ(read(base::show(g)), g);
  const std::string text = base::showPrec(11, g);
  base::ReadInput shown(text);
  EXPECT_EQ(base::readPrec<SMGen>(shown, 11), g);
}

}  // namespace

}  // namespace splitmix64_test
