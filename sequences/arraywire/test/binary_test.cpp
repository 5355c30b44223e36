/*
 * Checks that boxed, unboxed, storable and primitive vectors share one wire form: an eight-byte
 * big-endian count, then the elements in order. The tests go through encode and decode, which wrap
 * binary's put and get, and compare against bytes built by hand with be64 or against binary's
 * encoding of a std::vector. Decoding is repeated with several chunk sizes, so that values split
 * across input chunks are covered too. Bad counts go through failure, which turns the exception
 * into text to compare. The tests share no state.
 */
#include "arraywire/binary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/exception.hpp"

namespace {

using base::LazyByteString;

template <class V>
std::string encode(const V& v) {
  return binary::runPut(binary::put(v)).toString();
}
template <class V>
V decode(const std::string& bytes, std::size_t chunk = 4096) {
  return binary::runGet(binary::get<V>(), LazyByteString::fromString(bytes, chunk));
}
// Most significant byte first, in two's complement: be64(3) is seven zero bytes and a 3, be64(-1)
// is eight 0xFF bytes. The conversion to char keeps just the low byte of each shifted value.
std::string be64(std::int64_t n) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = char(std::uint64_t(n) >> (56 - 8 * i));
  return s;
}
template <class V>
std::string failure(const std::string& bytes) {
  try {
    // The decoded value is dropped, since only the error matters. An exception other than
    // ErrorCall escapes to the calling test.
    decode<V>(bytes);
  } catch (const base::ErrorCall& e) {
    return e.what();
  }
  return "no error";
}

TEST(VectorBinary, OneWireFormForEveryKind) {
  const std::string want = be64(3) + be64(1) + be64(2) + be64(3);
  EXPECT_EQ(encode(base::Vector<std::int64_t>::of({1, 2, 3})), want);
  EXPECT_EQ(encode(base::UVector<std::int64_t>::of({1, 2, 3})), want);
  EXPECT_EQ(encode(base::SVector<std::int64_t>::of({1, 2, 3})), want);
  EXPECT_EQ(encode(base::PVector<std::int64_t>::of({1, 2, 3})), want);
  // The 32 bytes arrive with integers split (1 and 3), one integer a chunk (8), or whole (4096).
  for (std::size_t chunk : {1u, 3u, 8u, 4096u}) {
    EXPECT_EQ(decode<base::Vector<std::int64_t>>(want, chunk).toList(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(decode<base::UVector<std::int64_t>>(want, chunk).toList(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(decode<base::SVector<std::int64_t>>(want, chunk).toList(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(decode<base::PVector<std::int64_t>>(want, chunk).toList(), (std::vector<std::int64_t>{1, 2, 3}));
  }
  // The empty vector is its count alone; a slice writes its own elements only.
  EXPECT_EQ(encode(base::SVector<double>()), be64(0));
  EXPECT_EQ(decode<base::SVector<double>>(be64(0)).length(), 0u);
  // The 9s must not show up: they would if the storage were written from its start or to its end.
  auto slice = base::Vector<std::int64_t>::of({9, 1, 2, 9}).unsafeSlice(1, 2);
  EXPECT_EQ(encode(slice), be64(2) + be64(1) + be64(2));
  // Elements without a fixed width, and the same bytes as binary's own list form.
  using Row = std::vector<std::int64_t>;
  auto rows = base::Vector<Row>::of({Row{1, 2}, Row{}, Row{3}});
  EXPECT_EQ(encode(rows), binary::runPut(binary::put(std::vector<Row>{Row{1, 2}, Row{}, Row{3}})).toString());
  EXPECT_EQ(decode<base::Vector<Row>>(encode(rows)), rows);
  auto ds = base::PVector<double>::of({0.5, -2.0});
  // Bytes written from one kind are read back as another.
  EXPECT_EQ(decode<base::UVector<double>>(encode(ds)).toList(), ds.toList());
}

TEST(VectorBinary, CountsThatCannotBeAllocatedFailAtTheFirstStore) {
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  };
  // One element after the count, so that decoding gets as far as a store.
  const std::string one = be64(7);
  // The storable count is just past what fits: INT64_MAX / 8 + 1 is 2^60, and 2^60 elements of
  // eight bytes are 2^63 bytes, one more than INT64_MAX.
  const Case cases[] = {
      {"storable negative", failure<base::SVector<std::int64_t>>(be64(-1) + one),
       "Storable.basicUnsafeNew: negative length: -1"},
      {"storable too large", failure<base::SVector<std::int64_t>>(be64(INT64_MAX / 8 + 1) + one),
       "Storable.basicUnsafeNew: length too large: " + std::to_string(INT64_MAX / 8 + 1)},
      {"primitive negative", failure<base::PVector<std::int64_t>>(be64(-5) + one),
       "Primitive.basicUnsafeNew: negative length: -5"},
      {"primitive too large", failure<base::PVector<std::int64_t>>(be64(INT64_MAX) + one),
       "Primitive.basicUnsafeNew: length too large: " + std::to_string(INT64_MAX)},
      {"boxed negative", failure<base::Vector<std::int64_t>>(be64(-1) + one),
       "Boxed.basicUnsafeNew: negative length: -1"},
      {"unboxed negative", failure<base::UVector<std::int64_t>>(be64(-2) + one),
       "Unboxed.basicUnsafeNew: negative length: -2"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  // No element to store: the input runs out first.
  for (const std::string& got :
       {failure<base::SVector<std::int64_t>>(be64(-1)), failure<base::Vector<std::int64_t>>(be64(INT64_MAX) + one),
        failure<base::PVector<std::int64_t>>(be64(3) + one)})
    EXPECT_NE(got.find("not enough bytes"), std::string::npos) << got;
}

// Elements without a default value (an alternative) are read into the vector as they come.
// Fixed-width elements take binary's one-pass swap, directly written ones its loop that stores
// a whole element wherever the room allows: both must cut their output exactly where binary's
// own list does, at any length and from a slice that does not start at its storage's start.
template <class T>
void expectListBytes(std::size_t n) {
  std::vector<T> all(n + 2);
  // Values run from -300 to 699, so they fit int16_t and have both signs: i = 1 gives 37 - 300 =
  // -263.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<T>(i * 37 % 1000) - static_cast<T>(300);
  // Without the first and last element, this is what unsafeSlice(1, n) must write; for n = 0 both
  // are empty.
  const std::vector<T> mid(all.begin() + 1, all.end() - 1);
  const std::string want = binary::runPut(binary::put(mid)).toString();
  SCOPED_TRACE(testing::Message() << n << " elements of " << sizeof(T) << " bytes");
  EXPECT_EQ(encode(base::Vector<T>::fromList(all).unsafeSlice(1, n)), want);
  EXPECT_EQ(encode(base::UVector<T>::fromList(all).unsafeSlice(1, n)), want);
  EXPECT_EQ(encode(base::SVector<T>::fromList(all).unsafeSlice(1, n)), want);
  EXPECT_EQ(encode(base::PVector<T>::fromList(all).unsafeSlice(1, n)), want);
  // An odd chunk size makes some boundaries fall inside an element.
  EXPECT_EQ(decode<base::SVector<T>>(want, 4093).toList(), mid);
}

TEST(VectorBinary, TheBytesOfBinarysOwnListAtEveryLength) {
  for (std::size_t n : {0u, 1u, 3u, 7u, 1000u, 20000u}) {
    expectListBytes<std::int16_t>(n);
    expectListBytes<std::int64_t>(n);
    expectListBytes<double>(n);
  }
}

TEST(VectorBinary, ElementsWithoutADefaultValue) {
  using E = base::Either<std::int64_t, bool>;
  static_assert(!std::is_default_constructible_v<E>);
  const auto v = base::Vector<E>::of({E(base::Left(std::int64_t{7})), E(base::Right(true))});
  const std::string bytes = encode(v);
  // The lengths are explicit because a plain C string would end at the zero byte. Left is tag 0
  // and its integer, Right is tag 1 and a one-byte true: 19 bytes with the count.
  EXPECT_EQ(bytes, be64(2) + std::string("\0", 1) + be64(7) + std::string("\1\1", 2));
  for (std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
    const auto back = decode<base::Vector<E>>(bytes, chunk);
    // Stops the test here on a wrong length, before the elements are indexed.
    ASSERT_EQ(back.length(), 2u);
    EXPECT_EQ(back[0], v[0]);
    EXPECT_EQ(back[1], v[1]);
  }
}

TEST(VectorBinary, ManyElementsDecodeInChunks) {
  std::vector<std::int64_t> xs(1000000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = std::int64_t(i) * 3 - 7;
  auto v = base::SVector<std::int64_t>::fromList(xs);
  std::string bytes = encode(v);
  EXPECT_EQ(bytes.size(), 8 + 8 * xs.size());
  // Chunks of 1000 bytes end between elements, as 1000 and the count's 8 bytes are multiples of 8;
  // the 4093 below splits elements.
  EXPECT_EQ(decode<base::PVector<std::int64_t>>(bytes, 1000).toList(), xs);
  EXPECT_EQ(decode<base::Vector<std::int64_t>>(bytes, 4093).toList(), xs);
}

}  // namespace
