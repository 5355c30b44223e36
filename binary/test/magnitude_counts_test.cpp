// A big number's magnitude count that the input cannot meet, negative or huge, reads on to the
// end of the input and fails there with everything consumed, allocating nothing for the count.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "binary/binary.hpp"
#include "instance_support.hpp"

namespace {
// Runs the decoder of T over input fed in chunks of `size` bytes: the failure's offset and how
// many bytes it hands back.
template <class T>
std::function<std::pair<std::int64_t, std::size_t>(const Bytes&, std::size_t)> fedAs() {
  return [](const Bytes& input, std::size_t size) -> std::pair<std::int64_t, std::size_t> {
    auto d = feed(binary::get<T>(), cutInto(input, size));
    if (!d.isFail()) return {-1, 0};
    EXPECT_EQ(d.fail().message, "not enough bytes");
    return {d.fail().offset, d.fail().input.size()};
  };
}

TEST(MagnitudeCounts, UnmetCountsReadToTheEnd) {
  const Bytes huge = count(1ULL << 62), negative(8, 0xFF), past = count(5);
  const Bytes tail = {1, 2, 3, 4};
  struct Case {
    const char* what;
    Bytes input;
    std::function<std::pair<std::int64_t, std::size_t>(const Bytes&, std::size_t)> run;
  };
  const std::vector<Case> cases = {
      {"Integer, count 2^62", cat({{1, 1}, huge, tail}), fedAs<base::Integer>()},
      {"Integer, negative count", cat({{1, 0xFF}, negative, tail}), fedAs<base::Integer>()},
      {"Integer, count past the end", cat({{1, 1}, past, tail}), fedAs<base::Integer>()},
      {"Natural, count 2^62", cat({{1}, huge, tail}), fedAs<binary::Natural>()},
      {"Natural, negative count", cat({{7}, negative, tail}), fedAs<binary::Natural>()},
      {"Natural, count past the end", cat({{1}, past, tail}), fedAs<binary::Natural>()},
      {"Double mantissa, negative count", cat({{1, 1}, negative, tail, Bytes(8, 0)}), fedAs<double>()},
      {"Fixed, count 2^62", cat({{1, 1}, huge, tail}), fedAs<binary::Fixed<100>>()},
      {"Integers in a list", cat({count(2), {0, 0, 0, 0, 1}, {1, 1}, negative, tail}),
       fedAs<std::vector<base::Integer>>()},
  };
  for (const auto& c : cases) {
    for (std::size_t size : {1, 3, 100}) {
      const auto [offset, handedBack] = c.run(c.input, size);
      EXPECT_EQ(offset, static_cast<std::int64_t>(c.input.size())) << c.what << ", chunks of " << size;
      EXPECT_EQ(handedBack, 0u) << c.what << ", chunks of " << size;
    }
  }
}

// Decoded from one-byte chunks, the value and offset are those of the one-chunk decoding.
template <class T>
std::function<bool(const Bytes&)> sameFedByteByByte() {
  return [](const Bytes& input) {
    auto whole = binary::decodeOrFail<T>(binary_test::lazyOf({input}));
    auto fed = binary_test::feed(binary::get<T>(), binary_test::cutInto(input, 1));
    return whole.isRight() && fed.isDone() && fed.done().value == std::get<2>(whole.right()) &&
           fed.done().offset == std::get<1>(whole.right());
  };
}

// A long run of bytes met in a great many small chunks is gathered in time linear in the chunks,
// and what was gathered is released without a call per chunk.
TEST(MagnitudeCounts, LongRunsFedByteByByte) {
  constexpr std::uint64_t kLong = 100000;
  Bytes run(kLong);
  for (std::size_t i = 0; i < run.size(); ++i) run[i] = static_cast<std::uint8_t>(i * 31 + 7);
  run.back() = 1;
  struct Case {
    const char* what;
    Bytes input;
    std::function<bool(const Bytes&)> same;
  };
  const std::vector<Case> cases = {
      {"Integer", cat({{1, 1}, count(kLong), run}), sameFedByteByByte<base::Integer>()},
      {"ByteString", cat({count(kLong), run}), sameFedByteByByte<base::ByteString>()},
      {"Word16 list", cat({count(kLong / 2), run}), sameFedByteByByte<std::vector<std::uint16_t>>()},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.same(c.input)) << c.what;
}

}  // namespace
