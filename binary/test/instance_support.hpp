#pragma once
// Helpers for the instance tables: byte concatenation, counts, and a round trip that checks
// the exact bytes, whole and fed one byte at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support.hpp"

namespace binary_test {

Bytes cat(std::initializer_list<Bytes> parts);
// An 8-byte big-endian count.
Bytes count(std::uint64_t n);
// The counts 0 and -1 as eight bytes.
inline const Bytes kZero8(8, 0);
inline const Bytes kMinusOne8(8, 0xFF);
inline base::Integer pow2(unsigned k) { return base::Integer(1) << k; }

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

// Eight zero bytes: the count of an empty list.
inline const Bytes kCount0(8, 0);

struct FailCase {
  const char* what;
  Bytes input;
  std::string message;
  std::int64_t offset;
};

template <class T>
void expectFailures(const std::vector<FailCase>& cases) {
  for (const auto& c : cases) {
    auto r = binary::decodeOrFail<T>(lazyOf({c.input}));
    ASSERT_TRUE(r.isLeft()) << c.what;
    EXPECT_EQ(std::get<2>(r.left()), c.message) << c.what;
    EXPECT_EQ(std::get<1>(r.left()), c.offset) << c.what;
  }
}

struct Entry {
  std::int32_t id;
  bool flag;
  std::u32string name;
  bool operator==(const Entry&) const = default;
};
BASE_GENERIC_RECORD(Entry, "Entry", id, flag, name)

// The input cut into chunks of `size` bytes.
std::vector<Bytes> cutInto(const Bytes& all, std::size_t size);

// However the input is cut, the one-call decoder and the chunk-fed decoder agree with the
// decoding of one chunk: the value and offset, or the message and offset of the failure.
template <class T>
void expectEveryCutAlike(const Bytes& input, const char* what) {
  auto whole = binary::decodeOrFail<T>(lazyOf({input}));
  for (std::size_t size : {1, 2, 3, 5, 8, 13, 100}) {
    const std::vector<Bytes> chunks = cutInto(input, size);
    auto cut = binary::decodeOrFail<T>(lazyOf(chunks));
    auto fed = feed(binary::get<T>(), chunks);
    ASSERT_EQ(cut.isRight(), whole.isRight()) << what << " cut " << size;
    ASSERT_EQ(fed.isDone(), whole.isRight()) << what << " fed " << size;
    if (whole.isRight()) {
      EXPECT_EQ(std::get<2>(cut.right()), std::get<2>(whole.right())) << what << " cut " << size;
      EXPECT_EQ(std::get<1>(cut.right()), std::get<1>(whole.right())) << what << " cut " << size;
      EXPECT_EQ(fed.done().value, std::get<2>(whole.right())) << what << " fed " << size;
      EXPECT_EQ(fed.done().offset, std::get<1>(whole.right())) << what << " fed " << size;
    } else {
      EXPECT_EQ(std::get<2>(cut.left()), std::get<2>(whole.left())) << what << " cut " << size;
      EXPECT_EQ(std::get<1>(cut.left()), std::get<1>(whole.left())) << what << " cut " << size;
      EXPECT_EQ(fed.fail().message, std::get<2>(whole.left())) << what << " fed " << size;
      EXPECT_EQ(fed.fail().offset, std::get<1>(whole.left())) << what << " fed " << size;
    }
  }
}
}  // namespace binary_test

// The instance helpers every test file calls unqualified (see support.hpp).
namespace {
using binary_test::cat;
using binary_test::count;
using binary_test::cutInto;
using binary_test::Entry;
using binary_test::errorOf;
using binary_test::expectEveryCutAlike;
using binary_test::expectFailures;
using binary_test::FailCase;
using binary_test::failsWith;
using binary_test::kCount0;
using binary_test::kMinusOne8;
using binary_test::kZero8;
using binary_test::pow2;
using binary_test::roundTrip;
}  // namespace
