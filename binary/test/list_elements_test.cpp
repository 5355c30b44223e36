// Elements read with a given decoder, lists resumed twice, encoded lists.
#include <gtest/gtest.h>

#include "instance_support.hpp"

namespace {
// A value whose size costs as much as its bytes, as a floating-point value's does: it says the
// most room it takes, and the list writer asks for its size only where less is at hand.
int sizeCalls = 0;
struct Sized {
  std::uint8_t len = 0;
  bool operator==(const Sized&) const = default;
};
}  // namespace

template <>
struct binary::Binary<Sized> : binary::BinaryDefaults<Sized> {
  static constexpr std::size_t kMaxDirectSize = 9;
  static std::size_t directSize(Sized s) {
    ++sizeCalls;
    return 1 + s.len;
  }
  static std::uint8_t* writeDirect(std::uint8_t* p, Sized s) {
    *p = s.len;
    for (std::uint8_t k = 1; k <= s.len; ++k) p[k] = k;
    return p + 1 + s.len;
  }
  static Put put(Sized s) {
    std::uint8_t b[9];
    return Put(Builder::fromBytes(b, static_cast<std::size_t>(writeDirect(b, s) - b)));
  }
  static Get<Sized> get() {
    return internal::bind(getWord8(), [](std::uint8_t n) {
      return internal::fmap([n](const ByteString&) { return Sized{n}; }, getByteString(n));
    });
  }
};

namespace {
using namespace binary;

TEST(Lists, ElementsReadWithTheGivenDecoder) {
  // A decoder other than the type's own is used as given, in one chunk and across chunks.
  const Bytes le = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t size : {16, 3}) {
    auto d = feed(getElements<std::int64_t>(2, getInt64le()), cutInto(le, size));
    ASSERT_TRUE(d.isDone()) << size;
    EXPECT_EQ(d.done().value, (std::vector<std::int64_t>{1, 2})) << size;
    auto w = feed(getElements<std::uint16_t>(4, getWord16le()), cutInto(Bytes(le.begin(), le.begin() + 8), size));
    ASSERT_TRUE(w.isDone()) << size;
    EXPECT_EQ(w.done().value, (std::vector<std::uint16_t>{1, 0, 0, 0})) << size;
  }
  auto own = feed(getElements<std::int64_t>(2, getInt64be()), cutInto(le, 5));
  ASSERT_TRUE(own.isDone());
  EXPECT_EQ(own.done().value, (std::vector<std::int64_t>{0x0100000000000000, 0x0200000000000000}));
}

TEST(Lists, ResumingAcrossAStringTwiceKeepsEachRunApart) {
  // Cut inside the second string; each resumption finishes its own list.
  const Bytes all = bytesOf(encode(std::vector<std::u32string>{U"abc", U"de"}));
  auto d = runGetIncremental(get<std::vector<std::u32string>>());
  d = pushChunk(d, bs(Bytes(all.begin(), all.begin() + 8 + 11 + 9)));
  ASSERT_TRUE(d.isPartial());
  auto x = pushEndOfInput(pushChunk(d, bs({0x65})));
  auto y = pushEndOfInput(pushChunk(d, bs({0x7A, 0x21})));
  ASSERT_TRUE(x.isDone());
  EXPECT_EQ(x.done().value, (std::vector<std::u32string>{U"abc", U"de"}));
  ASSERT_TRUE(y.isDone());
  EXPECT_EQ(y.done().value, (std::vector<std::u32string>{U"abc", U"dz"}));
  EXPECT_EQ(y.done().input.unpack(), Bytes{0x21});
  auto again = pushEndOfInput(pushChunk(d, bs({0x65})));
  ASSERT_TRUE(again.isDone());
  EXPECT_EQ(again.done().value, x.done().value);
}

TEST(Lists, EncodedListsKeepTheirOwnBytes) {
  // Elements that own memory are written when the list is put: the input may go away first.
  Put p;
  {
    std::vector<Entry> entries = {{1, true, U"\x20AC"}, {2, false, U""}};
    p = put(entries);
    entries.clear();
  }
  EXPECT_EQ(bytesOf(p), cat({count(2), {0, 0, 0, 1, 1}, count(1), {0xE2, 0x82, 0xAC}, {0, 0, 0, 2, 0}, kCount0}));
  // So are a map's and a set's entries.
  Put pm;
  Put ps;
  {
    std::map<std::u32string, base::Integer> m = {{U"b", base::Integer(1) << 40}, {U"a", -3}};
    std::set<std::u32string> s = {U"y", U"x"};
    pm = put(m);
    ps = put(s);
    m.clear();
    s.clear();
  }
  EXPECT_EQ(bytesOf(pm), cat({count(2),
                              count(1),
                              {'a'},
                              {0, 0xFF, 0xFF, 0xFF, 0xFD},
                              count(1),
                              {'b'},
                              {1, 1},
                              count(6),
                              {0, 0, 0, 0, 0, 1}}));
  EXPECT_EQ(bytesOf(ps), cat({count(2), count(1), {'x'}, count(1), {'y'}}));
  // A long list of strings: every element whole, in order, however the output is chunked.
  std::vector<std::u32string> many(20000, U"\x3B1\x3B2");
  Bytes out = bytesOf(put(many));
  ASSERT_EQ(out.size(), 8 + many.size() * 12);
  EXPECT_EQ(decode<std::vector<std::u32string>>(lazyOf({out})), many);
}

TEST(Lists, SizesAskedOnlyWhereTheMostRoomIsNotAtHand) {
  std::vector<Sized> xs;
  for (int k = 0; k < 20000; ++k) xs.push_back(Sized{static_cast<std::uint8_t>(k % 9)});
  std::vector<Builder> parts = {builder::putInt64be(static_cast<std::int64_t>(xs.size()))};
  for (Sized x : xs) parts.push_back(Binary<Sized>::put(x).builder());
  const auto expected = chunksOf(Put(builder::mconcat(parts)));
  sizeCalls = 0;
  // The same bytes in the same chunks as the elements put one by one.
  EXPECT_EQ(chunksOf(put(xs)), expected);
  EXPECT_LT(sizeCalls, 1000) << "sizes asked for " << xs.size() << " elements";
  EXPECT_EQ(decode<std::vector<Sized>>(lazyOf(expected)), xs);
}

}  // namespace
