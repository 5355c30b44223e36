/*
 * Pins the generator's word-level interface to known values. Most tests start from create(), whose
 * state is fixed, and check both the value drawn and the index afterwards, which tells how many
 * words were used. Others run two generators side by side and compare their whole states at the
 * end, or use a scripted generator to reach the rejection branches. Seeds, vectors and the
 * standard library interface are checked in the same way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "base/exception.hpp"
#include "rollwell/zez.hpp"

#include "support.hpp"

using namespace rollwell;
using rollwell_test::wordsOf;

namespace {
// Widened to int so that bytes compare with plain lists and print as numbers when a check fails.
std::vector<int> bytesOf(const base::ByteString& b) { return {b.begin(), b.end()}; }
}  // namespace

TEST(StatefulGen, WordDrawsFromAFreshGenerator) {
  Gen a = create(), b = create(), c = create(), d = create();
  EXPECT_EQ(uniformWord32(a), 2254043345u);
  // The first word is 2254043345 = 0x8659F8D1; narrower draws keep its low bits, F8D1 and D1. The
  // 64-bit draw puts this word in the high half and the next one, 0x2182F28A, in the low half.
  EXPECT_EQ(uniformWord16(b), 0xF8D1u);
  EXPECT_EQ(uniformWord8(c), 0xD1u);
  EXPECT_EQ(uniformWord64(d), 0x8659F8D12182F28Aull);
  // A fresh index is 255 and a step advances it before reading, so one step wraps it to 0.
  EXPECT_EQ(a.indexWord(), 0u);
  EXPECT_EQ(d.indexWord(), 1u);
  EXPECT_EQ(d.carryWord(), 41928953u);
}

TEST(StatefulGen, BoundedDraws) {
  struct Case {
    const char* what;
    std::uint64_t (*draw)(Gen&);
    std::uint64_t expected;
    // The index after the draw, which is one less than the number of 32-bit steps taken.
    std::uint32_t index;
  };
  // For bound 9 there are 10 values, a bucket is 4294967295 / 10 = 429496729 wide, and 2254043345
  // / 429496729 = 5. For bound 2^31 the bucket is 1 and words from 2^31 + 1 up are rejected, so
  // the first word is dropped and the second, 562229898, is returned at index 1.
  const Case cases[] = {
      {"32R 9", [](Gen& g) -> std::uint64_t { return uniformWord32R(9, g); }, 5, 0},
      {"32R 0", [](Gen& g) -> std::uint64_t { return uniformWord32R(0, g); }, 0, 0},
      {"32R max", [](Gen& g) -> std::uint64_t { return uniformWord32R(0xFFFFFFFFu, g); }, 2254043345u, 0},
      {"32R 2^31", [](Gen& g) -> std::uint64_t { return uniformWord32R(2147483648u, g); }, 562229898, 1},
      {"32R max-1", [](Gen& g) -> std::uint64_t { return uniformWord32R(4294967294u, g); }, 2254043345u, 0},
      {"64R 9", [](Gen& g) { return uniformWord64R(9, g); }, 5, 1},
      {"64R max", [](Gen& g) { return uniformWord64R(~std::uint64_t{0}, g); }, 9681042451103675018ull, 1},
      {"64R 2^63", [](Gen& g) { return uniformWord64R(9223372036854775808ull, g); }, 4443157817804305558ull, 3},
  };
  for (const Case& c : cases) {
    Gen g = create();
    EXPECT_EQ(c.draw(g), c.expected) << c.what;
    EXPECT_EQ(g.indexWord(), c.index) << c.what;
  }
}

TEST(StatefulGen, MatchesTheVariateDrawsStateForState) {
  Gen a = create(), b = create();
  // Bound 0x80000000 rejects almost half of the words, so the two generators must also agree on
  // redraws.
  for (std::uint32_t r : {0u, 1u, 2u, 9u, 1000u, 0x80000000u, 0xFFFFFFFEu}) {
    ASSERT_EQ(uniformWord32R(r, a), uniformR<std::uint32_t>({0, r}, b));
    ASSERT_EQ(uniformWord64R(r, a), uniformR<std::uint64_t>({0, r}, b));
    ASSERT_EQ(uniformWord8(a), uniform<std::uint8_t>(b));
    ASSERT_EQ(uniformWord16(a), uniform<std::uint16_t>(b));
    ASSERT_EQ(uniformWord64(a), uniform<std::uint64_t>(b));
  }
  // Equal states show that both sides used the same number of words, not just that the values
  // matched.
  EXPECT_EQ(wordsOf(a), wordsOf(b));
}

TEST(StatefulGen, ByteArrays) {
  // The word 0x8659F8D12182F28A, least significant byte first.
  const std::vector<int> first8 = {0x8A, 0xF2, 0x82, 0x21, 0xD1, 0xF8, 0x59, 0x86};
  struct Case {
    std::int64_t n;
    std::vector<int> bytes;
    std::uint32_t index;
  };
  std::vector<int> b12 = first8, b16 = first8;
  b12.insert(b12.end(), {0x96, 0xB4, 0x39, 0x93});
  b16.insert(b16.end(), {0x96, 0xB4, 0x39, 0x93, 0x7E, 0x44, 0xA9, 0x3D});
  // Bytes are paid for in whole 64-bit words: 3 bytes cost as much as 8, and 12 as much as 16.
  // Counts of zero or less draw nothing, so the index stays at 255.
  const Case cases[] = {{8, first8, 1}, {3, {0x8A, 0xF2, 0x82}, 1}, {12, b12, 3}, {16, b16, 3}, {0, {}, 255},
                        {-5, {}, 255}};
  for (const Case& c : cases) {
    for (bool pinned : {false, true}) {
      Gen g = create();
      EXPECT_EQ(bytesOf(uniformByteArrayM(pinned, c.n, g)), c.bytes) << c.n;
      EXPECT_EQ(g.indexWord(), c.index) << c.n;
    }
  }
}

TEST(StatefulGen, ShortByteStringTakesTheWordsLeastSignificantByteFirst) {
  Gen g = create();
  const base::ShortByteString s = uniformShortByteString(10, g);
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s[0], 0x8A);
  EXPECT_EQ(s[7], 0x86);
  EXPECT_EQ(s[8], 0x96);
  EXPECT_EQ(g.indexWord(), 3u);
  Gen h = create();
  EXPECT_TRUE(uniformShortByteString(0, h).null());
  EXPECT_TRUE(uniformShortByteString(-1, h).null());
  EXPECT_EQ(h.indexWord(), 255u);
}

TEST(StatefulGen, DefaultsOfAnotherGeneratorDrawThroughItsWords) {
  // The 64-bit words come first, then the 32-bit ones. The byte draw takes the low byte of
  // 0x1234ABCD, and the byte array takes its three bytes from the first 64-bit word.
  rollwell_test::ScriptGen g{{0x0102030405060708ull, 0xFFFFFFFFFFFFFFFFull, 3}, {0x1234ABCDu, 0xFFFFFFFFu, 7}};
  EXPECT_EQ(uniformWord8(g), 0xCDu);
  EXPECT_EQ(uniformWord32R(9, g), 0u);  // 0xFFFFFFFF is rejected, 7 / 429496729 = 0
  const base::ByteString b = uniformByteArrayM(false, 3, g);
  EXPECT_EQ(bytesOf(b), (std::vector<int>{0x08, 0x07, 0x06}));
  EXPECT_EQ(uniformWord64R(5, g), 0u);  // the all-ones word is rejected, then 3 / 3074457345618258602
  // No scripted word is left over, and one read too many would have thrown.
  EXPECT_TRUE(g.exhausted());
}

TEST(FrozenGen, OverwriteAndModifyCheckTheLength) {
  Gen g = create();
  // One step moves g away from the fresh state; otherwise overwriting the fresh h would change
  // nothing that could be seen.
  mwcStep(g);
  const Seed s = freezeGen(g);
  Gen h = create();
  overwriteGen(h, s);
  EXPECT_EQ(wordsOf(h), wordsOf(g));

  const Seed bad = detail::makeSeed({1, 2, 3});
  try {
    overwriteGen(h, bad);
    FAIL() << "no error";
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "length mismatch");
  }
  EXPECT_EQ(wordsOf(h), wordsOf(g));  // untouched

  Gen fresh = create();
  // The callback gets the current state as a seed and returns a result paired with the next state.
  // The result, 7, is handed back and the state is written into h.
  const int r = modifyGen(h, [&](const Seed& old) {
    EXPECT_EQ(old, s);
    return std::pair{7, save(fresh)};
  });
  EXPECT_EQ(r, 7);
  EXPECT_EQ(wordsOf(h), wordsOf(fresh));
  // The callback's seed is checked before anything is written, so h keeps its state.
  EXPECT_THROW(modifyGen(h, [&](const Seed&) { return std::pair{0, bad}; }), base::ErrorCall);
  EXPECT_EQ(wordsOf(h), wordsOf(fresh));

  Gen t = thawGen(s);
  EXPECT_EQ(wordsOf(t), wordsOf(g));
}

TEST(UniformVector, ElementIIsDrawIPlusOne) {
  Gen a = create(), b = create();
  const std::vector<std::uint32_t> v = uniformVector<std::uint32_t>(a, 5);
  ASSERT_EQ(v.size(), 5u);
  for (std::uint32_t x : v) EXPECT_EQ(x, uniformWord32(b));
  Gen c = create();
  EXPECT_TRUE(uniformVector<std::uint64_t>(c, 0).empty());
  EXPECT_TRUE(uniformVector<std::uint64_t>(c, -3).empty());
  // Neither of the two empty requests took a word.
  EXPECT_EQ(c.indexWord(), 255u);
}

namespace {
// A generator of the standard interface drawing through uniformWord32.
struct ThroughWord32 {
  using result_type = std::uint32_t;
  // The standard concept needs min and max to be usable in constant expressions.
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xFFFFFFFFu; }
  result_type operator()() { return uniformWord32(g); }
  Gen g;
};
}  // namespace

static_assert(std::uniform_random_bit_generator<Gen>);

TEST(StandardGenerator, CallIsUniformWord32AndShuffles) {
  Gen g = create();
  EXPECT_EQ(g(), 2254043345u);
  EXPECT_EQ(g.indexWord(), 0u);

  std::vector<int> v(50), viaWord32;
  std::iota(v.begin(), v.end(), 0);
  const std::vector<int> ids = v;
  viaWord32 = v;
  // The copy is taken after the call above, so both shuffles start from the same state.
  ThroughWord32 reference{restore(save(g))};
  std::shuffle(v.begin(), v.end(), g);
  // The standard does not fix how std::shuffle uses its generator, so the order is compared with a
  // second shuffle, not with written-out numbers.
  std::shuffle(viaWord32.begin(), viaWord32.end(), reference);
  EXPECT_EQ(v, viaWord32);
  EXPECT_EQ(wordsOf(g), wordsOf(reference.g));
  EXPECT_NE(v, ids);
  // Sorting back to 0..49 shows that no element was lost or repeated.
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, ids);
}
