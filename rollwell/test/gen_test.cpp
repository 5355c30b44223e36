/*
 * Checks the generator under the samplers: its single and paired steps, seeding from words, and
 * saving, restoring, printing and comparing seeds. The state is 258 words, namely 256 lag words,
 * then the index, then the carry. A fresh generator has a fixed state, so outputs can be compared
 * with literals and two generators can be run side by side.
 */
#include <gtest/gtest.h>

#include <numeric>
#include "base/exception.hpp"
#include "rollwell/zez.hpp"

#include "support.hpp"

using namespace rollwell;
using rollwell_test::wordsOf;

TEST(Step, FreshGeneratorGivesTheKnownOutputs) {
  Gen g = create();
  EXPECT_EQ(mwcStep(g), 0x8659F8D1u);
  EXPECT_EQ(mwcStep(g), 0x2182F28Au);
  EXPECT_EQ(mwcStep(g), 0x3DA9447Eu);
  EXPECT_EQ(mwcStep(g), 0x9339B496u);
  // The index starts at 255 and moves before each use, so the first step wraps to word 0 and the
  // fourth uses word 3.
  EXPECT_EQ(g.indexWord(), 3u);
}

TEST(Step, PairEqualsTwoSingleSteps) {
  Gen a = create(), b = create();
  EXPECT_EQ(mwcStepPair(a), 0x8659F8D12182F28Aull);
  EXPECT_EQ(a.indexWord(), 1u);
  EXPECT_EQ(a.carryWord(), 41928953u);
  mwcStep(b);
  mwcStep(b);
  EXPECT_EQ(wordsOf(a), wordsOf(b));
  // Across the wrap of the index, and many times over.
  for (int k = 0; k < 300; ++k) {
    // The declarators are evaluated left to right, so hi is the earlier output, as in the upper
    // half of a pair.
    const std::uint64_t hi = mwcStep(b), lo = mwcStep(b);
    ASSERT_EQ(mwcStepPair(a), (hi << 32) | lo);
  }
  EXPECT_EQ(wordsOf(a), wordsOf(b));
}

TEST(Step, WrappingAdditionCarriesIntoTheOutput) {
  // Lag word FFFFFFFF with carry 1: t = M * (2^32 - 1) + 1, low half + high half wraps.
  std::vector<std::uint32_t> w(258, 0);
  w[0] = 0xFFFFFFFFu;
  w[256] = 255;
  w[257] = 1;
  Gen g = restore(detail::makeSeed(w));
  // With multiplier M, t = M * 2^32 - M + 1 has high half M - 1 and low half 2^32 - M + 1. They
  // add up to 2^32, which wraps to 0; the wrap adds one to both, giving output 1 and carry M.
  EXPECT_EQ(mwcStep(g), 1u);
  EXPECT_EQ(g.words()[0], 1u);
  EXPECT_EQ(g.carryWord(), detail::mwcMultiplier);
  // save/restore keeps such a carry; toSeed reduces it modulo the multiplier.
  EXPECT_EQ(fromSeed(save(restore(save(g))))[coff], detail::mwcMultiplier);
  EXPECT_EQ(fromSeed(toSeed(fromSeed(save(g))))[coff], 0u);
}

TEST(Initialize, MixesShortInputsIntoTheDefaultTable) {
  const auto& def = defaultSeed();
  ASSERT_EQ(def.size(), 256u);
  EXPECT_EQ(def[0], 0x7042E8B3u);
  EXPECT_EQ(def[255], 0x31462BD8u);

  EXPECT_EQ(wordsOf(initialize(std::vector<std::uint32_t>{})), wordsOf(create()));

  const std::uint32_t w = 0xDEADBEEFu;
  Gen one = initialize({w});
  EXPECT_EQ(one.words()[0], w);
  // Positions within the input take its words unchanged; later ones combine the default table with
  // the input, repeated cyclically.
  for (std::size_t i = 1; i < 256; ++i) ASSERT_EQ(one.words()[i], def[i] ^ w) << i;
  EXPECT_EQ(one.indexWord(), 255u);
  EXPECT_EQ(one.carryWord(), 362436u);

  Gen three = initialize({1u, 2u, 3u});
  EXPECT_EQ(three.words()[4], def[4] ^ 2u);  // word (4 mod 3)
}

// With 258 words the index keeps its low eight bits, 0x1FF becoming 255, and the carry is reduced
// modulo the multiplier. Other lengths ignore words past the first 256.
TEST(Initialize, IndexAndCarryComeOnlyFromExactly258Words) {
  struct Case {
    std::size_t n;
    std::uint32_t index, carry;
  };
  const Case cases[] = {
      {256, 255, 362436}, {257, 255, 362436}, {258, 255, 1214335643}, {259, 255, 362436}, {400, 255, 362436}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> words(c.n);
    std::iota(words.begin(), words.end(), 1000u);
    if (c.n > 257) {
      words[256] = 0x1FF;
      words[257] = 0xFFFFFFFFu;
    }
    Gen g = initialize(words);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(g.words()[i], words[i]) << c.n;
    EXPECT_EQ(g.indexWord(), c.index) << c.n;
    EXPECT_EQ(g.carryWord(), c.carry) << c.n;
    EXPECT_EQ(fromSeed(toSeed(words)), wordsOf(g)) << c.n;
  }
}

TEST(SaveRestore, RestoredGeneratorContinuesTheSameStream) {
  Gen g = create();
  for (int i = 0; i < 10; ++i) mwcStep(g);
  const Seed s = save(g);
  EXPECT_EQ(save(g), s);  // saving does not step
  Gen h = restore(s);
  // 600 steps pass through the 256 lag words more than twice, so a wrongly restored word would
  // show.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(mwcStep(g), mwcStep(h));
}

TEST(SaveRestore, RestoreRefusesASeedOfTheWrongLength) {
  EXPECT_THROW(restore(detail::makeSeed(std::vector<std::uint32_t>(3, 0))), base::ErrorCall);
}

TEST(SeedText, PrefixAndParentheses) {
  const Seed s = save(create());
  const std::string plain = base::show(s);
  EXPECT_EQ(plain.rfind("Seed [1883433139,", 0), 0u) << plain.substr(0, 30);
  EXPECT_TRUE(plain.ends_with(",255,362436]"));
  EXPECT_EQ(base::showPrec(10, s), plain);
  // Parentheses appear only above precedence 10.
  EXPECT_EQ(base::showPrec(11, s), "(" + plain + ")");
  EXPECT_EQ(std::count(plain.begin(), plain.end(), ','), 257);
}

TEST(SeedEquality, ComparesEveryWord) {
  std::vector<std::uint32_t> w = fromSeed(save(create()));
  const Seed a = detail::makeSeed(w);
  // Changes one bit of the carry, the last word, so equality has to look at the whole seed.
  w.back() ^= 1;
  const Seed b = detail::makeSeed(w);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == save(create()));
}
