// The standard instances of byte strings and numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "instance_support.hpp"

namespace {
using namespace binary;

TEST(Instances, ByteStrings) {
  roundTrip(bs({1, 2, 3}), cat({count(3), {1, 2, 3}}), "strict");
  roundTrip(ByteString(), kCount0, "empty strict");
  // The two chunks are written under one total length, so chunk boundaries leave no trace on the
  // wire.
  EXPECT_EQ(bytesOf(encode(lazyOf({{1}, {2, 3}}))), cat({count(3), {1, 2, 3}}));
  roundTrip(ShortByteString({9}), cat({count(1), {9}}), "short");
  // Lengths of zero or less read as the empty string.
  EXPECT_TRUE(decode<ByteString>(lazyOf({Bytes(8, 0xFF)})).null());
}

TEST(Instances, IntegersAndFloatingPoint) {
  roundTrip(base::Integer(5), {0, 0, 0, 0, 5}, "small Integer");
  roundTrip(base::Integer(-2147483648LL), {0, 0x80, 0, 0, 0}, "Int32 min");
  // 2^31 is the first positive value too large for the four-byte short form. The long form is tag,
  // sign, byte count, then the magnitude with its lowest byte first.
  roundTrip(base::Integer(2147483648LL), cat({{1, 1}, count(4), {0, 0, 0, 0x80}}), "2^31");
  roundTrip(base::Integer(-256), {0, 0xFF, 0xFF, 0xFF, 0}, "-256");
  roundTrip(-(base::Integer(1) << 64), cat({{1, 0xFF}, count(9), {0, 0, 0, 0, 0, 0, 0, 0, 1}}), "-2^64");
  roundTrip(1.0f, {0, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9}, "Float 1");
  // 1.0 is 2^52 * 2^-52. The mantissa needs seven bytes, the last being 0x10 at weight 2^48, and
  // the exponent -52 ends in 0xCC.
  roundTrip(1.0, cat({{1, 1}, count(7), {0, 0, 0, 0, 0, 0, 0x10}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC}}),
            "Double 1");
  for (double d : {0.1, -3.75, 5e-324, 1.7976931348623157e308, 1e-310}) {
    EXPECT_EQ(decode<double>(encode(d)), d) << d;
  }
  EXPECT_EQ(std::signbit(decode<double>(encode(-0.0))), false);
  EXPECT_TRUE(std::isinf(decode<double>(encode(std::numeric_limits<double>::infinity()))));
  // Any tag but 00 is the long form, any sign but 01 negative.
  Bytes negative = cat({{2, 0xFF}, count(1), {3}, Bytes(8, 0)});
  // The magnitude is 3 and the exponent 0, so the value is -3 * 2^0.
  EXPECT_EQ(decode<double>(lazyOf({negative})), -3.0);
}

}  // namespace
