/*
 * Checks the binary form of UUIDs, alone and in lists, against toByteString and by decoding what
 * was encoded. Puts are run to a plain string so that single bytes can be compared. Decoders get
 * their input whole or chunk by chunk, so that chunk boundaries also fall inside a word. The last
 * test checks the version and variant bits of random UUIDs.
 */
#include "idmint/binary.hpp"

#include <gtest/gtest.h>

#include "binary/binary.hpp"
#include "binary/get.hpp"
#include "binary/put.hpp"
#include "idmint/random.hpp"
#include "rollwell/gen.hpp"

namespace idmint {
namespace {

// Byte i holds i, so a swapped or misplaced byte shows in a comparison.
constexpr UUID kWireCounting{0x0001020304050607ULL, 0x08090A0B0C0D0E0FULL};

std::string encode(const binary::Put& p) { return binary::runPut(p).toStrict().toString(); }

TEST(BinaryUUID, WireForm) {
  EXPECT_EQ(encode(binary::put(nil)), std::string(16, '\0'));
  EXPECT_EQ(encode(binary::put(kWireCounting)), toByteString(kWireCounting).toStrict().toString());
  // An empty list is only its 8-byte count.
  EXPECT_EQ(encode(binary::putList(std::vector<UUID>{})), std::string(8, '\0'));
  const std::string two = encode(binary::putList(std::vector<UUID>{nil, kWireCounting}));
  // 8 bytes of count plus 2 * 16 bytes of elements.
  ASSERT_EQ(two.size(), 40u);
  EXPECT_EQ(two.substr(0, 8), std::string("\0\0\0\0\0\0\0\x02", 8));
  EXPECT_EQ(binary::decode<std::vector<UUID>>(binary::runPut(binary::putList(std::vector<UUID>{nil, kWireCounting}))),
            (std::vector<UUID>{nil, kWireCounting}));
}

TEST(BinaryUUID, LongListsCrossBuffers) {
  // Enough elements to fill several output buffers at odd offsets (after the 8-byte count).
  std::vector<UUID> us;
  // The product wraps modulo 2^64, which spreads i over the bytes of hi.
  for (std::uint64_t i = 0; i < 5000; ++i) us.push_back(UUID{i * 0x9E3779B97F4A7C15ULL, ~i});
  const std::string wire = encode(binary::putList(us));
  ASSERT_EQ(wire.size(), 8 + 16 * us.size());
  // The last element starts at 8 + 16 * 4999, so a byte lost or added before it would show here.
  EXPECT_EQ(wire.substr(8 + 16 * 4999, 16), toByteString(us.back()).toStrict().toString());
  EXPECT_EQ(binary::decode<std::vector<UUID>>(binary::runPut(binary::putList(us))), us);
}

TEST(BinaryUUID, ListsReadFromChunksOfAnySize) {
  std::vector<UUID> us;
  for (std::uint64_t i = 0; i < 700; ++i) us.push_back(UUID{~i, i * 0x9E3779B97F4A7C15ULL});
  const std::string wire = encode(binary::putList(us));
  // Size 1 splits every word, 15 to 17 shift the boundary against the 16-byte elements, and 4099
  // holds many elements at once.
  for (std::size_t size : {1, 7, 15, 16, 17, 33, 4099}) {
    auto d = binary::runGetIncremental(binary::get<std::vector<UUID>>());
    for (std::size_t at = 0; at < wire.size(); at += size)
      d = binary::pushChunk(d, base::ByteString(std::string_view(wire).substr(at, size)));
    d = binary::pushEndOfInput(d);
    ASSERT_TRUE(d.isDone()) << size;
    EXPECT_EQ(d.done().value, us) << size;
  }
  // A count larger than the elements present fails and reserves nothing for the missing ones.
  std::string lying = wire;
  // Changes the top byte of the big-endian count, so 700 becomes 0x7F000000000002BC, still
  // positive but far beyond the data.
  lying[0] = '\x7F';
  EXPECT_TRUE(binary::runGetOrFail(binary::get<std::vector<UUID>>(),
                                   base::LazyByteString::fromStrict(base::ByteString(std::string_view(lying))))
                  .isLeft());
}

TEST(BinaryUUID, Decoding) {
  const std::string wire = toByteString(kWireCounting).toStrict().toString();
  auto shortInput = binary::runGetOrFail(
      binary::get<UUID>(), base::LazyByteString::fromStrict(base::ByteString(std::string_view(wire).substr(0, 15))));
  ASSERT_TRUE(shortInput.isLeft());
  EXPECT_EQ(std::get<2>(shortInput.left()), "not enough bytes");
  // hi took 8 of the 15 bytes, leaving 7 where lo needs 8.
  EXPECT_EQ(std::get<0>(shortInput.left()).length(), 7u);

  // Single-byte chunks suspend the decoder inside both words. In the second round, empty chunks
  // must not be taken for the end of input.
  for (bool withEmpty : {false, true}) {
    auto d = binary::runGetIncremental(binary::get<UUID>());
    for (char c : wire) {
      d = binary::pushChunk(d, base::ByteString(std::string_view(&c, 1)));
      if (withEmpty) d = binary::pushChunk(d, base::ByteString());
    }
    d = binary::pushEndOfInput(d);
    ASSERT_TRUE(d.isDone());
    EXPECT_EQ(d.done().value, kWireCounting);
  }
}

TEST(RandomUUID, VersionFourFromAnyGenerator) {
  rollwell::Gen g = rollwell::initialize(std::vector<std::uint32_t>{1, 2, 3});
  for (int i = 0; i < 100; ++i) {
    const UUID u = rollwell::Uniform<UUID>::uniformM(g);
    const auto b = toList(u);
    EXPECT_EQ(b[6] >> 4, 4);
    EXPECT_EQ(b[8] & 0xC0, 0x80);
  }
  // All-ones input shows which bits version4 clears.
  EXPECT_EQ(version4(~0ULL, ~0ULL), buildFromBytes(4, [] {
              std::array<std::uint8_t, 16> ff;
              ff.fill(0xFF);
              return ff;
            }()));
}

}  // namespace
}  // namespace idmint
