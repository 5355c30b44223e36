/*
 * Checks typed draws: integers of each width, ranges, floating point, Bool and tuples. Known
 * values come from the fixed state of create(), and the index afterwards shows how many 32-bit
 * steps a draw took. Where a test needs a particular word, such as one that is rejected, genGiving
 * works backwards from the wanted outputs to a state that yields them. Pairs of generators run in
 * step show that two ways of drawing use the same words in the same order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>

#include "base/int128.hpp"
#include "rollwell/zez.hpp"

#include "support.hpp"

using namespace rollwell;
using rollwell_test::wordsOf;

// The drawable types are the fixed-width integers, Bool, Float, Double and their tuples.
static_assert(IsVariate<std::int8_t> && IsVariate<std::uint64_t> && IsVariate<bool> && IsVariate<float> &&
              IsVariate<double> && IsVariate<std::tuple<std::int16_t, double, bool>>);
// char32_t is a type of its own, although it is as wide as a 32-bit integer. One component that
// cannot be drawn rules out the whole tuple, and so does a fifth component.
static_assert(!IsVariate<char32_t> && !IsVariate<std::string> && !IsVariate<std::tuple<std::string, int>> &&
              !IsVariate<std::pair<int, std::string>> && !IsVariate<std::tuple<int, int, int, int, int>>);

namespace {

// A generator whose next step outputs are exactly `outs`. A step's output is congruent to
// M * q + carry modulo 2^32 - 1, so each lag word q follows from the output and the carry by
// the inverse of M. (The output 0 is out of reach with a nonzero carry; tests avoid it.)
Gen genGiving(const std::vector<std::uint32_t>& outs) {
  constexpr std::uint64_t m = 0xFFFFFFFFull;
  constexpr std::uint64_t inverse = 2891159696ull;  // of the multiplier, modulo 2^32 - 1
  // The state is 256 lag words, then the index, then the carry.
  std::vector<std::uint32_t> w(258, 0);
  // The first step moves the index from 255 to 0, so output k is read from slot k. There may be at
  // most 256 outputs, or the loop would write over the index and the carry.
  w[256] = 255;
  w[257] = 1;
  std::uint32_t carry = 1;
  for (std::size_t k = 0; k < outs.size(); ++k) {
    // 0xFFFFFFFF and 0 are the same residue here; the check at the end of the loop tells them
    // apart.
    const std::uint64_t x = outs[k] % m;
    // Adding m first keeps the unsigned subtraction from wrapping. For a first output of 1, x = 1
    // and the carry is 1, so diff = 0, q = 0 and t = 1, which gives output 1 and next carry 0.
    const std::uint64_t diff = (x + m - carry % m) % m;
    const auto q = static_cast<std::uint32_t>(static_cast<base::UInt128>(diff) * inverse % m);
    w[k] = q;
    // The generator's step is replayed here, because the next lag word depends on the carry this
    // one leaves.
    const std::uint64_t t = std::uint64_t{detail::mwcMultiplier} * q + carry;
    std::uint32_t c = static_cast<std::uint32_t>(t >> 32);
    // Since 2^32 is 1 modulo 2^32 - 1, adding the high half to the low half keeps the residue.
    std::uint32_t out = static_cast<std::uint32_t>(t) + c;
    // A sum smaller than c has wrapped and lost 2^32, which counts as 1 and is added back to the
    // output. The carry goes up with it.
    if (out < c) {
      ++out;
      ++c;
    }
    if (out != outs[k]) throw std::logic_error("no lag word gives that output");
    carry = c;
  }
  return restore(detail::makeSeed(w));
}
}  // namespace

TEST(IntegerDraws, OneOutputReadAtEveryWidth) {
  auto fresh = [] { return create(); };
  Gen a = fresh(), b = fresh(), c = fresh(), d = fresh(), e = fresh(), f = fresh();
  // The first word is 0x8659F8D1. Its low byte 0xD1 is 209 unsigned and 209 - 256 = -47 signed;
  // its low half 0xF8D1 is 63697 or 63697 - 65536 = -1839.
  EXPECT_EQ(uniform<std::int8_t>(a), -47);
  EXPECT_EQ(uniform<std::uint8_t>(b), 209);
  EXPECT_EQ(uniform<std::int16_t>(c), -1839);
  EXPECT_EQ(uniform<std::uint16_t>(d), 63697);
  EXPECT_EQ(uniform<std::int32_t>(e), -2040923951);
  EXPECT_EQ(uniform<std::uint32_t>(f), 2254043345u);
  // Narrow draws discard the unused bits instead of saving them, so each width costs one full
  // step.
  for (Gen* g : {&a, &b, &c, &d, &e}) EXPECT_EQ(wordsOf(*g), wordsOf(f));
  EXPECT_EQ(f.indexWord(), 0u);

  Gen w = fresh(), i = fresh();
  EXPECT_EQ(uniform<std::uint64_t>(w), 0x8659F8D12182F28Aull);
  EXPECT_EQ(uniform<std::int64_t>(i), -8765701622605876598ll);
  EXPECT_EQ(w.indexWord(), 1u);
}

TEST(IntegerDraws, SixtyFourBitDrawsUseConsecutiveSlotsAcrossTheWrap) {
  // From 254 the two steps read slots 255 and 0; from 255 they read slots 0 and 1.
  for (std::uint32_t index : {254u, 255u}) {
    std::vector<std::uint32_t> w = fromSeed(save(create()));
    w[ioff] = index;
    Gen a = restore(detail::makeSeed(w));
    Gen b = restore(detail::makeSeed(w));
    // The declarators are evaluated left to right, so hi is the earlier step.
    const std::uint64_t hi = mwcStep(b), lo = mwcStep(b);
    EXPECT_EQ(uniform<std::uint64_t>(a), (hi << 32) | lo);
    EXPECT_EQ(a.indexWord(), (index + 2) & 255u);
  }
}

TEST(IntegerDraws, ExtremeBitPatterns) {
  // The first output becomes the high half, so the bits are 0x8000000000000001.
  Gen g = genGiving({0x80000000u, 1u});
  EXPECT_EQ(uniform<std::int64_t>(g), std::numeric_limits<std::int64_t>::min() + 1);
  Gen h = genGiving({0xFFFFFFFFu, 0xFFFFFFFFu});
  EXPECT_EQ(uniform<std::int64_t>(h), -1);
  Gen k = genGiving({0x80u, 0x80u, 0xFFFFu, 0xFFFFu});
  EXPECT_EQ(uniform<std::int8_t>(k), -128);
  EXPECT_EQ(uniform<std::uint8_t>(k), 128);
  EXPECT_EQ(uniform<std::int16_t>(k), -1);
  EXPECT_EQ(uniform<std::uint16_t>(k), 65535);
}

TEST(RangeDraws, KnownResultsFromAFreshGenerator) {
  struct Case {
    const char* what;
    // Results are widened to int64 so that one table can hold all the types.
    std::int64_t (*draw)(Gen&);
    std::int64_t expected;
    std::uint32_t index;
  };
  // Int8 -1..1 has 3 values and buckets of 255 / 3 = 85, so 209 / 85 = 2 gives -1 + 2 = 1. Word8
  // 0..127 has buckets of 1 and rejects bytes from 128 up: 209 and 138 are dropped and the third
  // byte, 126, is returned at index 2. Reversed integer bounds give the same result as ordered
  // ones.
  const Case cases[] = {
      {"Word32 0..9",
       [](Gen& g) {
         return std::int64_t{uniformR<std::uint32_t>({0, 9}, g)};
       },
       5, 0},
      {"Word32 9..0",
       [](Gen& g) {
         return std::int64_t{uniformR<std::uint32_t>({9, 0}, g)};
       },
       5, 0},
      {"Int8 -1..1",
       [](Gen& g) {
         return std::int64_t{uniformR<std::int8_t>({-1, 1}, g)};
       },
       1, 0},
      {"Word8 0..127",
       [](Gen& g) {
         return std::int64_t{uniformR<std::uint8_t>({0, 127}, g)};
       },
       126, 2},
      {"Int8 127..-128",
       [](Gen& g) {
         return std::int64_t{uniformR<std::int8_t>({127, -128}, g)};
       },
       -47, 0},
      {"Word64 0..9",
       [](Gen& g) {
         return static_cast<std::int64_t>(uniformR<std::uint64_t>({0, 9}, g));
       },
       5, 1},
      {"Int64 -5..5",
       [](Gen& g) {
         return uniformR<std::int64_t>({-5, 5}, g);
       },
       0, 1},
      {"Word32 0..2^31",
       [](Gen& g) {
         return std::int64_t{uniformR<std::uint32_t>({0, 2147483648u}, g)};
       },
       562229898, 1},
      {"Int16 7..7",
       [](Gen& g) {
         return std::int64_t{uniformR<std::int16_t>({7, 7}, g)};
       },
       7, 0},
  };
  for (const Case& c : cases) {
    Gen g = create();
    EXPECT_EQ(c.draw(g), c.expected) << c.what;
    EXPECT_EQ(g.indexWord(), c.index) << c.what;
  }
}

TEST(RangeDraws, WholeRangeIsOneUniformDraw) {
  auto check = [](auto lo, auto hi) {
    using T = decltype(lo);
    // Both orders of the bounds are tried. The count of values, 256 for Int8, is 0 when held in
    // the type's own width, so the full range cannot be divided into buckets and must return the
    // word unchanged.
    for (auto [a, b] : {std::pair{lo, hi}, std::pair{hi, lo}}) {
      Gen g = create(), h = create();
      for (int k = 0; k < 50; ++k) ASSERT_EQ(uniformR<T>({a, b}, g), uniform<T>(h));
      EXPECT_EQ(wordsOf(g), wordsOf(h));
    }
  };
  check(std::numeric_limits<std::int8_t>::min(), std::numeric_limits<std::int8_t>::max());
  check(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
  check(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  check(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  check(std::uint8_t{0}, std::uint8_t{255});
  check(std::uint32_t{0}, std::numeric_limits<std::uint32_t>::max());
  check(std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max());
}

TEST(RangeDraws, RejectsOnlyPastTheLastWholeBucket) {
  // Int16 -5..5: n = 11, buckets = 5957, limit = 65527.
  Gen g = genGiving({65527u, 65535u, 65526u});
  // The outputs 65527 and 65535 are at or past the limit and are redrawn; 65526 is the largest one
  // accepted and gives -5 + 10 = 5.
  EXPECT_EQ(uniformR<std::int16_t>({-5, 5}, g), 5);  // 65526 / 5957 = 10
  EXPECT_EQ(g.indexWord(), 2u);
  // Int8 -128..126 (n = 255, buckets = 1): 255 is rejected, x gives x - 128.
  Gen h = genGiving({0xFFu, 0x17u});
  EXPECT_EQ(uniformR<std::int8_t>({-128, 126}, h), 0x17 - 128);
  EXPECT_EQ(h.indexWord(), 1u);
  // Equal bounds still draw, and redraw on the largest value.
  Gen e = genGiving({0xFFFFFFFFu, 3u});
  // With a single value the bucket is 4294967295 wide, so 3 falls in bucket 0 and the result is 42
  // + 0.
  EXPECT_EQ(uniformR<std::uint32_t>({42, 42}, e), 42u);
  EXPECT_EQ(e.indexWord(), 1u);
}

TEST(RangeDraws, StayInsideTheBounds) {
  Gen g = create();
  for (int k = 0; k < 2000; ++k) {
    // The distance between the bounds is 200, more than an int8 can hold, so signed arithmetic in
    // that width would go wrong here.
    const auto x = uniformR<std::int8_t>({-100, 100}, g);
    ASSERT_GE(x, -100);
    ASSERT_LE(x, 100);
    // This range has 2^63 + 3 values, past the signed maximum. The upper bound is the type's own
    // maximum, so the lower one is all there is to check.
    const auto y = uniformR<std::int64_t>({-3, std::numeric_limits<std::int64_t>::max()}, g);
    ASSERT_GE(y, -3);
  }
}

namespace {
// Comparing bits is stricter than ==, which treats 0.0 and -0.0 as equal.
std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}
std::uint32_t bitsOf(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
}  // namespace

TEST(FloatDraws, UnitDoubleIsAnOddMultipleOf2ToTheMinus53) {
  struct Case {
    std::uint32_t x, y;
    double expected;
  };
  // The first word counts as signed and is shifted up by one half: 0x80000000 gives the smallest
  // result and 0x7FFFFFFF the largest. Of the second word just the low 20 bits matter, so
  // 0xFFF00000 gives the same as 0. Neither 0 nor 1 is reached.
  const Case cases[] = {
      {0x80000000u, 0x00000000u, 0x1p-53},       {0x80000000u, 0xFFF00000u, 0x1p-53},
      {0x7FFFFFFFu, 0x000FFFFFu, 1.0 - 0x1p-53}, {0x00000000u, 0x00000000u, 0.5 + 0x1p-53},
      {0xFFFFFFFFu, 0x000FFFFFu, 0.5 - 0x1p-53},
  };
  for (const Case& c : cases) EXPECT_EQ(wordsToUnitDouble(c.x, c.y), c.expected) << std::hex << c.x;
}

TEST(FloatDraws, UnitFloatRoundsAtEveryOperation) {
  struct Case {
    std::uint32_t w;
    float expected;
  };
  // Near 2^31 floats are 128 apart. 0x80000040 is -(2^31 - 64) as a signed word, a tie that rounds
  // to -2^31 and leaves 2^-33. The next word, 0x80000041, rounds to -(2^31 - 128) and gives 2^-25
  // + 2^-33. Unlike the double, the unit float can be exactly 1.
  const Case cases[] = {
      {0x7FFFFFFFu, 1.0f},        {0x7FFFFF41u, 1.0f},        {0x7FFFFF40u, 1.0f - 0x1p-24f},
      {0x80000000u, 0x1p-33f},    {0x80000040u, 0x1p-33f},    {0x80000041u, 0x1p-25f + 0x1p-33f},
      {0x00000000u, 0.5f},        {0x00000001u, 0.5f},        {0xFFFFFFFFu, 0.5f},
      {0x00FFFFFFu, 0.50390625f}, {0x01000000u, 0.50390625f},
  };
  for (const Case& c : cases) EXPECT_EQ(wordToUnitFloat(c.w), c.expected) << std::hex << c.w;
}

TEST(FloatDraws, KnownValuesFromAFreshGenerator) {
  Gen g = create();
  EXPECT_EQ(bitsOf(uniform<double>(g)), bitsOf(0x1.967e344bca2a0p-6));
  EXPECT_EQ(g.indexWord(), 1u);
  Gen f = create();
  EXPECT_EQ(bitsOf(uniform<float>(f)), 0x3CCB3F20u);
  EXPECT_EQ(f.indexWord(), 0u);

  struct Case {
    double lo, hi, expected;
  };
  // Floating-point bounds are not swapped: with u near 0.0248, the range 2 to 1 gives 2 - 0.0248 =
  // 1.9752. Equal bounds still use both words.
  for (const Case& c : {Case{1.0, 2.0, 1.024810362882962}, Case{2.0, 1.0, 1.975189637117038}, Case{3.5, 3.5, 3.5}}) {
    Gen h = create();
    EXPECT_DOUBLE_EQ(uniformR<double>({c.lo, c.hi}, h), c.expected);
    EXPECT_EQ(h.indexWord(), 1u);
  }
  Gen r = create();
  EXPECT_EQ(bitsOf(uniformR<float>({1.0f, 2.0f}, r)), 0x3F832CFCu);
}

TEST(FloatDraws, RangeMappingIsNotClamped) {
  Gen top = genGiving({0x7FFFFFFFu, 0x000FFFFFu});  // the largest unit double
  // 1 + (1 - 2^-53) lies halfway between 2 - 2^-52 and 2, and the tie goes to 2, so the upper
  // bound itself can come out.
  EXPECT_EQ(uniformR<double>({1.0, 2.0}, top), 2.0);
  Gen one = genGiving({0x7FFFFFFFu});  // the unit float 1.0
  // The width 1 - 2^-25 rounds up to 1, and 1 - 2^-25 rounds up to 1 again when the lower bound is
  // added. The result is therefore above the upper bound of 1 - 2^-24.
  EXPECT_EQ(uniformR<float>({-0x1p-25f, 1.0f - 0x1p-24f}, one), 1.0f);
}

TEST(BoolDraws, EqualBoundsDrawNothing) {
  Gen g = create();
  EXPECT_TRUE(uniform<bool>(g));  // 0x8659F8D1 is odd
  EXPECT_EQ(g.indexWord(), 0u);
  struct Case {
    bool lo, hi, expected;
    std::uint32_t index;
  };
  // Bounds that differ, in either order, cost one step and return the low bit of the word. Equal
  // bounds leave the index at 255, whereas equal integer bounds do draw.
  for (const Case& c : {Case{false, true, true, 0}, Case{true, false, true, 0}, Case{false, false, false, 255},
                        Case{true, true, true, 255}}) {
    Gen h = create();
    EXPECT_EQ(uniformR<bool>({c.lo, c.hi}, h), c.expected);
    EXPECT_EQ(h.indexWord(), c.index);
  }
}

TEST(TupleDraws, ComponentsAreDrawnInOrder) {
  Gen g = create(), h = create();
  const auto p = uniform<std::pair<std::uint32_t, double>>(g);
  EXPECT_EQ(p.first, uniform<std::uint32_t>(h));
  EXPECT_EQ(p.second, uniform<double>(h));

  using Tri = std::tuple<int, int, int>;
  Gen a = create(), b = create();
  // The bounds are a tuple of first bounds and a tuple of second bounds, matched by position:
  // 1..6, 10..20 and 100..200.
  const Tri t = uniformR<Tri>({Tri{1, 10, 100}, Tri{6, 20, 200}}, a);
  EXPECT_EQ(std::get<0>(t), uniformR<int>({1, 6}, b));
  EXPECT_EQ(std::get<1>(t), uniformR<int>({10, 20}, b));
  EXPECT_EQ(std::get<2>(t), uniformR<int>({100, 200}, b));
  EXPECT_EQ(wordsOf(a), wordsOf(b));

  using Quad = std::tuple<std::uint8_t, bool, float, std::int64_t>;
  Gen q = create(), r = create();
  // Mixed widths use different numbers of steps, one for each of the first three and two for the
  // int64, so a changed order would shift the words the later components receive.
  const Quad v = uniform<Quad>(q);
  EXPECT_EQ(std::get<0>(v), uniform<std::uint8_t>(r));
  EXPECT_EQ(std::get<1>(v), uniform<bool>(r));
  EXPECT_EQ(std::get<2>(v), uniform<float>(r));
  EXPECT_EQ(std::get<3>(v), uniform<std::int64_t>(r));
}
