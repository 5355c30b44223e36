// The standard instances: fixed-width values, sums, characters, failures and list counts.
#include <gtest/gtest.h>

#include <cmath>

#include "instance_support.hpp"

namespace {
using namespace binary;

// The expected bytes are two's complement with the high byte first, at exactly the width of the
// type: Word32 258 is 1 * 256 + 2, hence 0 0 1 2.
TEST(Instances, FixedWidthIntegers) {
  roundTrip(std::int64_t{-1}, Bytes(8, 0xFF), "Int -1");
  roundTrip(std::int16_t{-2}, {0xFF, 0xFE}, "Int16 -2");
  roundTrip(std::uint32_t{258}, {0, 0, 1, 2}, "Word32 258");
  roundTrip(std::uint8_t{0}, {0}, "Word8 0");
  roundTrip(std::int8_t{-128}, {0x80}, "Int8");
  roundTrip(std::uint16_t{65534}, {0xFF, 0xFE}, "Word16");
  roundTrip(std::uint64_t{1} << 63, {0x80, 0, 0, 0, 0, 0, 0, 0}, "Word64");
  // A list is an eight-byte count followed by the elements with nothing between them, so two Word8
  // take 8 + 2 = 10 bytes.
  roundTrip(std::vector<std::uint8_t>{1, 2}, cat({count(2), {1, 2}}), "list of Word8");
  roundTrip(std::vector<std::int16_t>{-1}, cat({count(1), {0xFF, 0xFF}}), "list of Int16");
  roundTrip(std::vector<std::int64_t>{}, kCount0, "empty list");
}

TEST(Instances, SmallSums) {
  roundTrip(true, {1}, "True");
  roundTrip(false, {0}, "False");
  roundTrip(base::GT, {2}, "GT");
  roundTrip(base::Unit{}, {}, "unit");
  roundTrip(std::optional<std::uint8_t>(), {0}, "Nothing");
  roundTrip(std::optional<std::uint8_t>(7), {1, 7}, "Just 7");
  // The outer tag 1 says a value is present and the inner 0 says that value is empty. A plain
  // Nothing is the single byte 0, so the two stay distinct.
  roundTrip(std::optional<std::optional<std::uint8_t>>(std::optional<std::uint8_t>()), {1, 0}, "Just Nothing");
  using E = base::Either<std::uint8_t, base::Unit>;
  roundTrip(E(base::Left(std::uint8_t{5})), {0, 5}, "Left 5");
  roundTrip(E(base::Right(base::Unit{})), {1}, "Right ()");
  roundTrip(std::vector<bool>{true, false, true}, cat({count(3), {1, 0, 1}}), "list of Bool");
  // A unit takes no bytes, so the count alone records how many there are.
  roundTrip(std::vector<base::Unit>(3), count(3), "list of unit");
  // Lenient tags.
  EXPECT_EQ(decode<std::optional<std::uint8_t>>(lazyOf({{0xFF, 7}})), std::optional<std::uint8_t>(7));
  // The tags written are 0 and 1, but reading takes 0xFF as Just and 2 as Right. Bool is strict:
  // its tag 2 is refused.
  EXPECT_TRUE(decode<E>(lazyOf({{2}})).isRight());
}

TEST(Instances, CharactersAndStrings) {
  roundTrip(U'\x41', {0x41}, "A");
  roundTrip(static_cast<char32_t>(0xD800), {0xED, 0xA0, 0x80}, "surrogate");
  roundTrip(U'\x10FFFF', {0xF4, 0x8F, 0xBF, 0xBF}, "max");
  roundTrip(std::u32string(U""), kCount0, "empty string");
  // Two characters fill five bytes here, and the count says 2. Code that skips over a string
  // cannot use the count as a byte length.
  roundTrip(std::u32string(U"\xE9\x20AC"), cat({count(2), {0xC3, 0xA9, 0xE2, 0x82, 0xAC}}), "count is characters");
  roundTrip(std::vector<std::u32string>{U"\xE9", U""}, cat({count(2), count(1), {0xC3, 0xA9}, kCount0}), "tags");
  struct Lenient {
    Bytes in;
    char32_t out;
  };
  // Malformed forms decode by plain arithmetic. 0x80 as a lead gives (0x80 ^ 0xC0) << 6 = 0x1000.
  // For C3 41, 3 << 6 = 0xC0 joined with 0x41 ^ 0x80 = 0xC1 gives 0xC1.
  for (const auto& c : {Lenient{{0xC0, 0x80}, 0}, Lenient{{0x80, 0x80}, 0x1000}, Lenient{{0xC3, 0x41}, 0xC1}}) {
    auto d = feed(get<char32_t>(), {c.in});
    ASSERT_TRUE(d.isDone());
    EXPECT_EQ(d.done().value, c.out);
    EXPECT_EQ(d.done().offset, 2);
  }
}

TEST(Instances, FailureMessagesAndOffsets) {
  expectFailures<bool>({{"Bool 2", {2}, "Could not map value 2 to Bool", 1},
                        {"Bool 255", {0xFF}, "Could not map value 255 to Bool", 1},
                        {"Bool none", {}, "not enough bytes", 0}});
  expectFailures<base::Ordering>({{"Ordering 3", {3}, "Could not map value 3 to Ordering", 1}});
  // F4 90 80 80 works out to 0x110000, one past the last code point. The range is judged once the
  // whole form is read, so the offset is 4.
  expectFailures<char32_t>({{"above range", {0xF4, 0x90, 0x80, 0x80}, "Not a valid Unicode code point!", 4},
                            {"F5", {0xF5, 0x80, 0x80, 0x80}, "Not a valid Unicode code point!", 4},
                            {"FF", {0xFF, 0xBF, 0xBF, 0xBF}, "Not a valid Unicode code point!", 4},
                            {"cut", {0xE2, 0x82}, "not enough bytes", 2}});
  expectFailures<std::optional<std::uint8_t>>({{"Just cut", {1}, "not enough bytes", 1}});
  // A fixed-width read takes all its bytes or none, so the offset stays 0, while the cut character
  // above had already moved to 2.
  expectFailures<std::int64_t>({{"7 of 8", Bytes(7, 0), "not enough bytes", 0}});
  expectFailures<std::vector<std::uint8_t>>({{"short list", cat({count(3), {1, 2}}), "not enough bytes", 10}});
  // A stored negative count ends the decoding instead of looping or allocating.
  expectFailures<std::vector<std::uint8_t>>(
      {{"negative count", Bytes(8, 0xFF), "Data.Binary.getElements: negative count", 8}});
}

TEST(Instances, ListCountsNeverSizeAllocations) {
  // A count of 2^62 with three bytes behind it: fails at the end of input, allocating nothing big.
  Bytes huge = {0x40, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  // 2^62 elements of eight bytes would be 2^65 bytes, more than a 64-bit size can hold, so the
  // count must not be used to reserve space.
  auto r = decodeOrFail<std::vector<std::int64_t>>(lazyOf({huge}));
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(std::get<2>(r.left()), "not enough bytes");
  auto s = decodeOrFail<std::u32string>(lazyOf({huge}));
  ASSERT_TRUE(s.isLeft());
  auto b = decodeOrFail<ByteString>(lazyOf({huge}));
  ASSERT_TRUE(b.isLeft());
}

}  // namespace
