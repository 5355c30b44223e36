#pragma once
// Helpers for the instance tables: byte concatenation, counts, and a round trip that checks
// the exact bytes, whole and fed one byte at a time.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support.hpp"

namespace binary_test {

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// An 8-byte big-endian count.
inline Bytes count(std::uint64_t n) {
  Bytes out(8);
  for (int k = 7; k >= 0; --k, n >>= 8) out[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(n);
  return out;
}

template <class T>
void roundTrip(const T& value, const Bytes& expected, const std::string& what) {
  EXPECT_EQ(bytesOf(binary::encode(value)), expected) << what;
  auto back = binary::decodeOrFail<T>(lazyOf({expected}));
  ASSERT_TRUE(back.isRight()) << what << ": " << std::get<2>(back.left());
  EXPECT_TRUE(std::get<2>(back.right()) == value) << what;
  EXPECT_EQ(std::get<1>(back.right()), static_cast<std::int64_t>(expected.size())) << what;
  std::vector<Bytes> single;
  for (auto b : expected) single.push_back({b});
  auto d = feed(binary::get<T>(), single);
  ASSERT_TRUE(d.isDone()) << what << " bytewise";
  EXPECT_TRUE(d.done().value == value) << what << " bytewise";
  EXPECT_EQ(d.done().offset, static_cast<std::int64_t>(expected.size())) << what << " bytewise";
}

// Decoding `input` fails with `message` after `offset` bytes.
template <class T>
void failsWith(const Bytes& input, const std::string& message, std::int64_t offset, const std::string& what) {
  auto r = binary::decodeOrFail<T>(lazyOf({input}));
  ASSERT_TRUE(r.isLeft()) << what;
  EXPECT_EQ(std::get<2>(r.left()), message) << what;
  EXPECT_EQ(std::get<1>(r.left()), offset) << what;
}

// The message of the ErrorCall that f raises, or "" when it raises none.
template <class F>
std::string errorOf(F f) {
  try {
    f();
  } catch (const base::Exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace binary_test
