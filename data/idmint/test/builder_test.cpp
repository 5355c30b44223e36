/*
 * Checks feed, which hands the bytes of integers to a consumer, along with the pure random
 * generators and the memory layout of a stored UUID. A consumer that has not yet got all its bytes
 * can be fed again, which is why calls to feed are nested.
 */
#include "idmint/builder.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "idmint/internal.hpp"
#include "idmint/random.hpp"

namespace idmint {
namespace {

// Collects the bytes it is fed, in order, once it has four.
struct Four {
  std::vector<int> operator()(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) const {
    return {a, b, c, d};
  }
};

TEST(Feed, BytesMostSignificantFirst) {
  EXPECT_EQ(feed(feed(Four{}, std::uint16_t{0x1234}), std::uint16_t{0xABCD}),
            (std::vector<int>{0x12, 0x34, 0xAB, 0xCD}));
  // Only the low 32 bits of an int64_t are fed: -1 gives four bytes, and the next case loses its
  // upper word 0x77000000.
  EXPECT_EQ(feed(Four{}, std::int64_t{-1}), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(feed(Four{}, std::int64_t{0x7700000001020304}), (std::vector<int>{1, 2, 3, 4}));
  // ThreeByte feeds its low 24 bits, so 0x7F is dropped.
  EXPECT_EQ(feed(feed(Four{}, ThreeByte{0x7F123456}), std::uint8_t{9}), (std::vector<int>{0x12, 0x34, 0x56, 9}));
  EXPECT_EQ(feed(Four{}, std::uint32_t{0x01020304}), (std::vector<int>{1, 2, 3, 4}));
}

TEST(Feed, TwoWordsIntoTheVersionFourBuilder) {
  const std::uint64_t w1 = 0x0123456789ABCDEFULL, w2 = 0xFEDCBA9876543210ULL;
  // A consumer that says how many bytes it awaits: its return type fails for any other count.
  const auto v4 = [](auto... bytes) -> decltype(buildFromBytes(std::uint8_t{4}, bytes...)) {
    return buildFromBytes(4, bytes...);
  };
  EXPECT_EQ(feed(feed(v4, w1), w2), version4(w1, w2));
}

// A pure generator: each draw is the next count.
struct Counter {
  std::uint64_t n;
};
// The draw depends on n alone, so expected values can be written out by hand.
std::pair<std::uint64_t, Counter> nextWord64(Counter g) { return {g.n * 0x9E3779B97F4A7C15ULL, Counter{g.n + 1}}; }

TEST(RandomUUID, PureGenerators) {
  const auto [u, g] = random(Counter{1});
  // One UUID takes two draws, moving the count from 1 to 3.
  EXPECT_EQ(g.n, 3u);
  EXPECT_EQ(u, version4(0x9E3779B97F4A7C15ULL, 2 * 0x9E3779B97F4A7C15ULL));
  // The range has no effect: both bounds are nil, yet the result equals that of random.
  const auto [v, h] = randomR({nil, nil}, Counter{1});
  EXPECT_EQ(v, u);
  EXPECT_EQ(h.n, g.n);
  const auto xs = randoms(Counter{1}).take(3).toVector();
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_EQ(xs[0], u);
  // The second UUID starts at count 3, where the first stopped.
  EXPECT_EQ(xs[1], random(Counter{3}).first);
  for (const UUID& x : xs) {
    EXPECT_EQ(toList(x)[6] >> 4, 4);
    EXPECT_EQ(toList(x)[8] & 0xC0, 0x80);
  }
}

TEST(StorableUUID, HostOrderFields) {
  constexpr UUID counting{0x0001020304050607ULL, 0x08090A0B0C0D0E0FULL};
  alignas(16) unsigned char mem[48] = {};
  base::poke(mem, counting);
  // The first three fields appear byte-reversed, as on a little-endian host, while the last eight
  // bytes keep their order.
  const unsigned char want[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(std::memcmp(mem, want, 16), 0);
  EXPECT_EQ(base::peek<UUID>(mem), counting);
  // Element 2 starts at byte 2 * 16 = 32.
  base::pokeElemOff(mem, 2, counting);
  EXPECT_EQ(std::memcmp(mem + 32, want, 16), 0);
  EXPECT_EQ(base::peekByteOff<UUID>(mem, 32), counting);
  static_assert(base::sizeOf<UUID>() == 16 && base::alignment<UUID>() == 4);
}

}  // namespace
}  // namespace idmint
