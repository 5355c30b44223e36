#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "support.hpp"

namespace {
using namespace binary;

struct WriterCase {
  const char* name;
  Put put;
  Bytes expected;
};

TEST(Writers, ExactBytes) {
  const double nan = std::bit_cast<double>(std::uint64_t{0x7FF8000000012345});
  const std::vector<WriterCase> cases = {
      {"putWord8 0", putWord8(0), {0x00}},
      {"putInt8 -1", putInt8(-1), {0xFF}},
      {"putWord16be 258", putWord16be(258), {0x01, 0x02}},
      {"putWord16le 258", putWord16le(258), {0x02, 0x01}},
      {"putWord16host 258", putWord16host(258), {0x02, 0x01}},
      {"putInt16be -2", putInt16be(-2), {0xFF, 0xFE}},
      {"putWord32be 1", putWord32be(1), {0, 0, 0, 1}},
      {"putWord32le 1", putWord32le(1), {1, 0, 0, 0}},
      {"putInt32le -2", putInt32le(-2), {0xFE, 0xFF, 0xFF, 0xFF}},
      {"putWord64be 1", putWord64be(1), {0, 0, 0, 0, 0, 0, 0, 1}},
      {"putWord64le 258", putWord64le(258), {2, 1, 0, 0, 0, 0, 0, 0}},
      {"putInt64be -1", putInt64be(-1), Bytes(8, 0xFF)},
      {"putInthost 1", putInthost(1), {1, 0, 0, 0, 0, 0, 0, 0}},
      {"putFloatbe 1", putFloatbe(1.0f), {0x3F, 0x80, 0, 0}},
      {"putFloatle 1", putFloatle(1.0f), {0, 0, 0x80, 0x3F}},
      {"putDoublebe 1", putDoublebe(1.0), {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"putDoublebe -2.5", putDoublebe(-2.5), {0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
      {"putDoublele -0", putDoublele(-0.0), {0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"putDoublebe nan payload", putDoublebe(nan), {0x7F, 0xF8, 0, 0, 0, 0x01, 0x23, 0x45}},
      {"putCharUtf8 A", putCharUtf8(U'\x41'), {0x41}},
      {"putCharUtf8 7F", putCharUtf8(U'\x7F'), {0x7F}},
      {"putCharUtf8 80", putCharUtf8(U'\x80'), {0xC2, 0x80}},
      {"putCharUtf8 7FF", putCharUtf8(U'\x7FF'), {0xDF, 0xBF}},
      {"putCharUtf8 800", putCharUtf8(U'\x800'), {0xE0, 0xA0, 0x80}},
      {"putCharUtf8 20AC", putCharUtf8(U'\x20AC'), {0xE2, 0x82, 0xAC}},
      {"putCharUtf8 D800", putCharUtf8(static_cast<char32_t>(0xD800)), {0xED, 0xA0, 0x80}},
      {"putCharUtf8 FFFF", putCharUtf8(U'\xFFFF'), {0xEF, 0xBF, 0xBF}},
      {"putCharUtf8 10000", putCharUtf8(U'\x10000'), {0xF0, 0x90, 0x80, 0x80}},
      {"putCharUtf8 10FFFF", putCharUtf8(U'\x10FFFF'), {0xF4, 0x8F, 0xBF, 0xBF}},
      {"putStringUtf8 empty", putStringUtf8(U""), {}},
      {"putStringUtf8 e-acute euro", putStringUtf8(U"\xE9\x20AC"), {0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
      {"putByteString empty", putByteString(ByteString()), {}},
      {"putShortByteString", putShortByteString(ShortByteString({1, 2})), {1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(bytesOf(c.put), c.expected) << c.name;
}

TEST(Writers, FloatCastsKeepEveryBit) {
  for (std::uint64_t w :
       {std::uint64_t{0x7FF0000000000001}, std::uint64_t{0xFFF8000000000000}, std::uint64_t{0x8000000000000000}}) {
    EXPECT_EQ(doubleToWord(wordToDouble(w)), w);
  }
  for (std::uint32_t w : {0x7F800001u, 0xFFC00000u, 0x80000000u}) EXPECT_EQ(floatToWord(wordToFloat(w)), w);
}

// The first output buffer's size is the conversion's business; find where chunks end.
std::vector<std::size_t> boundaries(const Put& p) {
  std::vector<std::size_t> b;
  std::size_t at = 0;
  for (const auto& c : chunksOf(p)) {
    at += c.size();
    b.push_back(at);
  }
  return b;
}

TEST(Builder, FixedWidthValuesAndCharactersAreNeverSplit) {
  // Slide an 8-byte value and a 4-byte-room character across the first buffer's end.
  for (std::size_t pad = 3990; pad < 4100; ++pad) {
    Bytes padding(pad, 0xAA);
    Put p = mconcat({putByteString(bs(padding)), putInt64be(0x0102030405060708), putCharUtf8(U'A'), putWord32be(7)});
    const Bytes all = bytesOf(p);
    ASSERT_EQ(all.size(), pad + 8 + 1 + 4);
    EXPECT_EQ(all[pad], 0x01);
    EXPECT_EQ(all[pad + 8], 0x41);
    for (std::size_t b : boundaries(p)) {
      EXPECT_FALSE(b > pad && b < pad + 8) << "int64 split at " << b << " pad " << pad;
      EXPECT_FALSE(b > pad + 9 && b < pad + 13) << "word32 split at " << b << " pad " << pad;
    }
  }
}

// Lists of fixed-width integers are written whole ahead of the run: slid across the first
// buffer's end, the bytes stay the counted list form and no boundary falls inside a value.
TEST(Builder, FixedWidthListsAreNeverSplit) {
  struct Case {
    const char* name;
    Put put;
    std::size_t width;
    std::size_t count;
  };
  std::vector<std::int64_t> longs(2000);
  for (std::size_t i = 0; i < longs.size(); ++i) longs[i] = static_cast<std::int64_t>(i * 0x0101010101010101u);
  const std::vector<std::int64_t> few(longs.begin(), longs.begin() + 40);
  const std::vector<std::uint16_t> shorts = {0x0102, 0xFFFE, 7};
  const std::vector<std::int8_t> none;
  const Case cases[] = {
      {"2000 int64", put(longs), 8, longs.size()},
      {"40 int64", put(few), 8, few.size()},
      {"3 uint16", put(shorts), 2, shorts.size()},
      {"empty", put(none), 1, 0},
  };
  for (const auto& c : cases) {
    const Bytes alone = bytesOf(c.put);
    ASSERT_EQ(alone.size(), 8 + c.width * c.count) << c.name;
    EXPECT_EQ(Bytes(alone.begin(), alone.begin() + 8), bytesOf(putInt64be(static_cast<std::int64_t>(c.count))))
        << c.name;
    for (std::size_t pad = 3900; pad < 4100; pad += 7) {
      Put p = mconcat({putByteString(bs(Bytes(pad, 0xAA))), c.put, putWord8(0x55)});
      Bytes expected(pad, 0xAA);
      expected.insert(expected.end(), alone.begin(), alone.end());
      expected.push_back(0x55);
      ASSERT_EQ(bytesOf(p), expected) << c.name << " pad " << pad;
      for (std::size_t b : boundaries(p)) {
        if (b <= pad + 8) {
          EXPECT_FALSE(b > pad && b < pad + 8) << c.name << ": count split at " << b << " pad " << pad;
        } else if (b < pad + alone.size()) {
          EXPECT_EQ((b - pad - 8) % c.width, 0u) << c.name << ": value split at " << b << " pad " << pad;
        }
      }
    }
  }
}

// Characters go out in groups by the widest form among them: every mix of widths, at every
// place in and after a group, gives each character's own UTF-8 form.
TEST(Builder, CharacterRunsGiveEachCharactersOwnForm) {
  // Two, three and four bytes at the edges of their ranges, a surrogate, past U+10FFFF, ASCII's last.
  const char32_t odd[] = {U'\u00E9',
                          U'\u0800',
                          U'\uFFFF',
                          U'\U00010000',
                          U'\U0010FFFF',
                          static_cast<char32_t>(0xD800),
                          static_cast<char32_t>(0x110000),
                          U'\x7F'};
  for (std::size_t len = 0; len <= 19; ++len) {
    for (std::size_t at = 0; at <= len; ++at) {
      for (char32_t c : odd) {
        std::u32string s(len, U'q');
        if (at < len) s[at] = c;
        if (len > 9) s[len - 1] = U'\u03B1';
        Bytes utf8;
        for (char32_t x : s) {
          std::uint8_t b[4];
          utf8.insert(utf8.end(), b, detail::encodeUtf8(b, x));
        }
        const Bytes count = bytesOf(putInt64be(static_cast<std::int64_t>(s.size())));
        Bytes counted = count;
        counted.insert(counted.end(), utf8.begin(), utf8.end());
        ASSERT_EQ(bytesOf(putStringUtf8(s)), utf8) << len << " " << at << " " << static_cast<std::uint32_t>(c);
        ASSERT_EQ(bytesOf(put(s)), counted) << len << " " << at;
        // In a list each string is written straight into bytes.
        Bytes listed = bytesOf(putInt64be(1));
        listed.insert(listed.end(), counted.begin(), counted.end());
        ASSERT_EQ(bytesOf(put(std::vector<std::u32string>{s})), listed) << len << " " << at;
      }
    }
  }
}

// Groups of one- and two-byte characters are laid out together: any mix of the two (and a wider
// character among them), in strings of every length around the group size, gives each
// character's own form.
// Runs the body once at each vector level the writers may use (those the processor lacks fall
// back to the plain code), so every path is checked on any machine.
template <class Body>
void atEveryVectorLevel(Body body) {
  struct Restore {
    ~Restore() { detail::capVectorLevel(2); }
  } restore;
  for (int level = 0; level <= 2; ++level) {
    SCOPED_TRACE(level);
    detail::capVectorLevel(level);
    body();
  }
}

TEST(Builder, ByteSwapsAgreeAtEveryVectorLevel) {
  atEveryVectorLevel([] {
    std::vector<std::uint8_t> src(8 * 200 + 64), dst(src.size() + 64);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (std::size_t width : {1u, 2u, 4u, 8u})
      for (std::size_t offset : {0u, 1u, 8u, 24u, 40u})
        for (std::size_t n : {0u, 1u, 3u, 7u, 8u, 15u, 16u, 31u, 32u, 63u, 64u, 65u, 200u}) {
          std::fill(dst.begin(), dst.end(), 0xAA);
          const std::uint8_t* from = src.data() + offset;
          detail::copyBE(dst.data() + offset, from, n, width);
          for (std::size_t i = 0; i < n * width; ++i)
            ASSERT_EQ(dst[offset + i], from[i / width * width + width - 1 - i % width])
                << width << " " << offset << " " << n << " " << i;
          ASSERT_EQ(dst[offset + n * width], 0xAA) << "wrote past the end";
        }
  });
}

// A fixed-width list whose bytes all lie in one chunk is read in one pass into its vector: at
// every vector level, each width (and a type of a common width that is not one of the library's
// own, `long long`), lengths around the vector steps, and the bytes at every offset within a
// line, the values, the bytes used and the input left over are the encoded ones.
template <class T>
void fixedListsReadWhole() {
  for (std::size_t n : {0u, 1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 200u, 1001u}) {
    std::vector<T> values(n);
    for (std::size_t i = 0; i < n; ++i)
      values[i] = static_cast<T>(static_cast<std::uint64_t>(i + 1) * 0x9E3779B97F4A7C15u);
    const Bytes encoded = bytesOf(encode(values));
    for (std::size_t offset : {0u, 1u, 8u, 13u, 40u}) {
      Bytes at(offset, 0xEE);
      at.insert(at.end(), encoded.begin(), encoded.end());
      at.insert(at.end(), {0x5A, 0xA5});
      const ByteString chunk = ByteString::pack(at).drop(offset);
      const auto got = decodeOrFail<std::vector<T>>(binary::lazyFromChunks({chunk}));
      ASSERT_TRUE(got.isRight()) << n << " at " << offset;
      const auto& [rest, used, back] = got.right();
      ASSERT_EQ(back, values) << n << " at " << offset;
      EXPECT_EQ(used, static_cast<std::int64_t>(encoded.size()));
      EXPECT_EQ(bytesOf(rest), (Bytes{0x5A, 0xA5}));
      EXPECT_EQ(decode<std::vector<T>>(binary::lazyFromChunks({chunk.take(encoded.size())})), values);
    }
  }
}

TEST(Builder, FixedListsReadWholeAgreeAtEveryVectorLevel) {
  atEveryVectorLevel([] {
    fixedListsReadWhole<std::int8_t>();
    fixedListsReadWhole<std::uint8_t>();
    fixedListsReadWhole<std::int16_t>();
    fixedListsReadWhole<std::uint16_t>();
    fixedListsReadWhole<std::int32_t>();
    fixedListsReadWhole<std::uint32_t>();
    fixedListsReadWhole<std::int64_t>();
    fixedListsReadWhole<std::uint64_t>();
    fixedListsReadWhole<long long>();
  });
}

void mixedCharacterWidths();

TEST(Builder, MixedCharacterWidthsGiveEachCharactersOwnForm) {
  atEveryVectorLevel([] { mixedCharacterWidths(); });
}

void mixedCharacterWidths() {
  const char32_t pool[] = {U'a', U'\x7F', U'\x80', U'\xE9', U'\u03B1', U'\u07FF', U'\u0800', U'\U0001F600'};
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (std::size_t len = 0; len <= 40; ++len) {
    for (int round = 0; round < 20; ++round) {
      std::u32string s;
      // The wide characters stay rare, so most groups are all narrow.
      for (std::size_t i = 0; i < len; ++i) s += pool[next() % (round % 4 == 0 ? 8 : 6)];
      Bytes utf8;
      for (char32_t x : s) {
        std::uint8_t b[4];
        utf8.insert(utf8.end(), b, detail::encodeUtf8(b, x));
      }
      ASSERT_EQ(bytesOf(putStringUtf8(s)), utf8) << len << " " << round;
      Bytes listed = bytesOf(putInt64be(2));
      for (int k = 0; k < 2; ++k) {
        const Bytes count = bytesOf(putInt64be(static_cast<std::int64_t>(s.size())));
        listed.insert(listed.end(), count.begin(), count.end());
        listed.insert(listed.end(), utf8.begin(), utf8.end());
      }
      ASSERT_EQ(bytesOf(put(std::vector<std::u32string>{s, s})), listed) << len << " " << round;
    }
  }
}

TEST(Builder, CopyThresholdDecidesBetweenCopyAndOwnChunk) {
  struct Case {
    std::size_t len;
    bool ownChunk;
  };
  for (Case c : {Case{8160, false}, Case{8161, true}, Case{100000, true}}) {
    Bytes big(c.len, 0x5A);
    Put p = mconcat({putWord8(1), putByteString(bs(big)), putWord8(2)});
    auto chunks = chunksOf(p);
    bool found = false;
    for (const auto& ch : chunks) found = found || ch == big;
    EXPECT_EQ(found, c.ownChunk) << c.len;
    EXPECT_EQ(bytesOf(p).size(), c.len + 2);
  }
}

TEST(Builder, LazyChunksFollowTheThresholdOneByOne) {
  Bytes a(100, 1), b(10000, 2), c(50, 3);
  Put p = putLazyByteString(lazyOf({a, b, c}));
  auto chunks = chunksOf(p);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0], a);
  EXPECT_EQ(chunks[1], b);
  EXPECT_EQ(chunks[2], c);
}

TEST(Builder, FlushEndsTheChunk) {
  auto chunks = chunksOf(mconcat({putWord8(1), flush(), putWord8(2)}));
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], Bytes{1});
  EXPECT_EQ(chunks[1], Bytes{2});
  EXPECT_TRUE(chunksOf(flush()).empty());
}

// A step of another library's making: 16 bytes that must not be split, asked for by itself.
Builder sixteenBytes(std::uint8_t fill) {
  return builder::fromBuildFn([fill](BuildStep k) -> BuildStep {
    auto write = [fill, k](BufferRange r) {
      std::memset(r.cur, fill, 16);
      return k(BufferRange{r.cur + 16, r.end});
    };
    return [write](BufferRange r) -> BuildSignal {
      if (r.room() < 16) return BuildSignal::bufferFull(16, r.cur, write);
      return write(r);
    };
  });
}

TEST(Builder, CustomStepsMeetTheProtocol) {
  for (std::size_t pad : {0u, 4020u, 4030u, 4040u}) {
    Put p = mconcat({putByteString(bs(Bytes(pad, 0))), putBuilder(sixteenBytes(0x11)), putBuilder(sixteenBytes(0x22))});
    Bytes all = bytesOf(p);
    ASSERT_EQ(all.size(), pad + 32);
    EXPECT_EQ(all[pad], 0x11);
    EXPECT_EQ(all[pad + 31], 0x22);
    for (std::size_t b : boundaries(p)) EXPECT_FALSE((b > pad && b < pad + 16) || (b > pad + 16 && b < pad + 32));
  }
  // Chunk insertion from a custom step.
  Builder insert = builder::fromBuildFn([](BuildStep k) -> BuildStep {
    return [k](BufferRange r) { return BuildSignal::insertChunk(r.cur, ByteString({9, 9}), k); };
  });
  auto chunks = chunksOf(mconcat({putWord8(1), putBuilder(insert), putWord8(2)}));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[1], (Bytes{9, 9}));
}

TEST(Encoder, MonoidLawsAndEmptyEncoders) {
  Put p = putWord8(1), q = putWord16be(0x0203), r = putStringUtf8(U"xyz");
  EXPECT_EQ(bytesOf(mappend(mappend(p, q), r)), bytesOf(mappend(p, mappend(q, r))));
  EXPECT_EQ(bytesOf(mappend(mempty(), p)), bytesOf(p));
  EXPECT_EQ(bytesOf(mappend(p, mempty())), bytesOf(p));
  EXPECT_TRUE(bytesOf(mempty()).empty());
  EXPECT_TRUE(bytesOf(mconcat({})).empty());
  EXPECT_TRUE(bytesOf(Put::pure()).empty());
  EXPECT_EQ(bytesOf(sconcat(p, {})), Bytes{1});
  EXPECT_EQ(bytesOf(sconcat(p, {q, p})), (Bytes{1, 2, 3, 1}));
}

TEST(Encoder, StimesRepeatsAndRejectsNonPositive) {
  Put p = putWord16be(0xABCD);
  for (int n : {1, 2, 3, 5, 6, 7, 64, 100}) {
    Bytes want;
    for (int i = 0; i < n; ++i) want.insert(want.end(), {0xAB, 0xCD});
    EXPECT_EQ(bytesOf(stimes(n, p)), want) << n;
  }
  for (int n : {0, -1}) {
    try {
      (void)stimes(n, p);
      FAIL() << n;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "stimes: positive multiplier expected");
    }
  }
}

TEST(Encoder, BindChoosesTheNextEncoderFromTheValue) {
  auto lengthThenZeros = [](int n) {
    PutM<int> m(PairS<int>{base::Lazy<int>::ready(n), putWord8(static_cast<std::uint8_t>(n)).builder()});
    return bind(m, [](int k) { return stimes(std::max(k, 1), putWord8(0)); });
  };
  EXPECT_EQ(bytesOf(lengthThenZeros(3)), (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(bytesOf(lengthThenZeros(1)), (Bytes{1, 0}));
}

TEST(Encoder, ValuesAreComputedOnlyWhenAskedFor) {
  PutM<int> broken(
      PairS<int>{base::Lazy<int>([]() -> int { throw std::runtime_error("value"); }), putWord8(7).builder()});
  auto [value, bytes] = runPutM(fmap([](int x) { return x + 1; }, broken));
  EXPECT_EQ(bytes.toStrict().unpack(), Bytes{7});
  EXPECT_THROW(value.force(), std::runtime_error);
  auto [v2, b2] = runPutM(PutM<std::string>::pure("x"));
  EXPECT_EQ(v2.force(), "x");
  EXPECT_TRUE(b2.null());
}

TEST(Encoder, LongSequencesRunInConstantStack) {
  // A million appends nested to the right and a million-element mconcat.
  Put right;
  for (int i = 0; i < 1000000; ++i) right = mappend(putWord32be(static_cast<std::uint32_t>(i)), right);
  EXPECT_EQ(runPut(right).length(), 4000000u);
  std::vector<Put> many(1000000, putWord8(1));
  EXPECT_EQ(runPut(mconcat(many)).length(), 1000000u);
}

// Encoded fixed-width lists: the blocks a thread keeps for its next encode, and swaps long
// enough to be stored around the caches.
std::vector<std::int64_t> valuesOf(std::size_t n, std::int64_t seed) {
  std::vector<std::int64_t> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(seed) * 0x0101010101u + i * 0x0102030405060708u);
  return v;
}
Bytes expectedOf(const std::vector<std::int64_t>& v) {
  Bytes out(8 + 8 * v.size());
  auto word = [&out](std::size_t at, std::uint64_t w) {
    for (std::size_t k = 0; k < 8; ++k) out[at + k] = static_cast<std::uint8_t>(w >> (56 - 8 * k));
  };
  word(0, v.size());
  for (std::size_t i = 0; i < v.size(); ++i) word(8 + 8 * i, static_cast<std::uint64_t>(v[i]));
  return out;
}

// Results kept while others are released and their blocks serve later encodes, of sizes that a
// kept block may serve, sizes it may not, and blocks too large to keep.
TEST(WrittenBlocks, ResultsStayIntactWhileBlocksAreReused) {
  struct Step {
    std::size_t n;
    bool keep;
  };
  // From 600000 on, past what the small spares hold: asked for huge pages, and the latest released
  // is kept, then serves a need of about its size (one within the small spares' sizes too). Up
  // to about a million elements such a block stays as it is; past that its later pages are given
  // back lazily, and a block reused from there is written over pages the system may have taken
  // meanwhile (the last steps: the whole block past the resident part, a few pages past it).
  const std::vector<Step> steps = {
      {10000, false},   {6000, true},    {10000, false},   {5001, false},   {100, true},      {20000, false},
      {10001, true},    {4000, false},   {9999, false},    {3, true},       {20000, true},    {12000, false},
      {2, false},       {10000, true},   {600000, false},  {600000, true},  {550000, false},  {550000, false},
      {320000, true},   {1200000, true}, {1000000, false}, {700000, false}, {700000, true},   {4000, false},
      {2000000, false}, {1500000, true}, {1100000, false}, {1100000, true}, {1050000, false}, {1049000, true}};
  std::vector<std::pair<base::LazyByteString, Bytes>> kept;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const auto values = valuesOf(steps[k].n, static_cast<std::int64_t>(k));
    auto out = encode(values);
    Bytes expected = expectedOf(values);
    ASSERT_EQ(bytesOf(out), expected) << "step " << k;
    if (steps[k].keep) kept.emplace_back(std::move(out), std::move(expected));
  }
  for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(bytesOf(kept[k].first), kept[k].second) << "kept " << k;
}

// A result may be released on a thread other than its own, and at any point of a thread's exit;
// the blocks a thread keeps are freed when it ends (the leak checker sees any that are not).
TEST(WrittenBlocks, ReleasedOnOtherThreadsAndAtThreadExit) {
  const auto values = valuesOf(3000, 7);
  const Bytes expected = expectedOf(values);
  std::vector<base::LazyByteString> made;
  std::thread([&] {
    for (int k = 0; k < 4; ++k) made.push_back(encode(values));
  }).join();
  // Released here, then serving this thread's next encodes.
  made.pop_back();
  EXPECT_EQ(bytesOf(encode(values)), expected);
  // Released on a thread that keeps some and then ends.
  std::thread([moved = std::move(made)]() mutable { moved.clear(); }).join();
  // Released after the thread's kept blocks are gone: a value made before them is destroyed after them.
  std::thread([&] {
    thread_local std::optional<base::LazyByteString> lastToGo;
    lastToGo.reset();
    (void)encode(values).length();  // a block kept from here on
    lastToGo = encode(values);
  }).join();
  made.clear();
  for (int k = 0; k < 3; ++k) made.push_back(encode(values));
  for (const auto& m : made) EXPECT_EQ(bytesOf(m), expected);
}

// Blocks of the larger kind (the latest released, its later pages given back lazily) made on one
// thread, released on another, reused there by encodes running at the same time as the other
// threads', and outliving the thread that kept them.
TEST(WrittenBlocks, LargeBlocksReusedAcrossThreads) {
  constexpr std::size_t kThreads = 3;
  const std::vector<std::size_t> first = {1200000, 700000}, then = {1100000, 650000};
  struct Made {
    base::LazyByteString out;
    Bytes expected;
  };
  auto made = [](std::size_t n, std::int64_t seed) {
    const auto values = valuesOf(n, seed);
    return Made{encode(values), expectedOf(values)};
  };
  std::vector<std::vector<Made>> results(kThreads);
  auto onThreads = [&](auto body) {
    std::vector<std::thread> ts;
    for (std::size_t t = 0; t < kThreads; ++t) ts.emplace_back(body, t);
    for (auto& th : ts) th.join();
  };
  onThreads([&](std::size_t t) {
    for (std::size_t n : first) results[t].push_back(made(n, static_cast<std::int64_t>(t)));
  });
  std::vector<std::vector<Made>> handed(kThreads);
  for (std::size_t t = 0; t < kThreads; ++t) {
    handed[(t + 1) % kThreads] = std::move(results[t]);
    results[t].clear();
  }
  std::vector<std::string> faults(kThreads);
  onThreads([&](std::size_t t) {
    std::vector<Made> theirs = std::move(handed[t]);
    for (const auto& m : theirs)
      if (bytesOf(m.out) != m.expected) faults[t] += "handed over; ";
    for (std::size_t k = 0; k < then.size(); ++k) {
      // Releases the other thread's block of about this size; the encode reuses it.
      theirs[k] = Made{};
      Made m = made(then[k], static_cast<std::int64_t>(10 + t));
      if (bytesOf(m.out) != m.expected) faults[t] += "reused " + std::to_string(k) + "; ";
      results[t].push_back(std::move(m));
    }
    // Released here and kept by this thread until it ends.
    results[t].pop_back();
  });
  for (std::size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(faults[t], "") << "thread " << t;
    ASSERT_EQ(results[t].size(), then.size() - 1);
    for (const auto& m : results[t]) EXPECT_EQ(bytesOf(m.out), m.expected) << "thread " << t;
  }
}

// Long swaps store around the caches where the output's lines line up with the input's; the bytes
// are each value's reversed either way, head and tail included. The length that starts it is
// lowered here so that small data reaches that path.
TEST(WrittenBlocks, StreamedSwapsGiveEachValuesBytesReversed) {
  constexpr std::size_t kFrom = 1024;
  struct Restore {
    ~Restore() { detail::streamSwapsFrom(std::size_t{32} << 20); }
  } restore;
  detail::streamSwapsFrom(kFrom);
  alignas(64) static std::uint8_t src[4096 + 128], dst[4096 + 192];
  for (std::size_t i = 0; i < sizeof src; ++i) src[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  struct Case {
    std::size_t width, srcOffset, dstOffset;
  };
  for (Case c : {Case{8, 0, 0}, Case{8, 24, 24}, Case{8, 8, 16}, Case{2, 6, 6}, Case{4, 60, 60}, Case{1, 3, 3}})
    for (std::size_t bytes : {kFrom - 8, kFrom, kFrom + 8, std::size_t{4096}}) {
      const std::size_t n = bytes / c.width;
      std::memset(dst, 0xAA, sizeof dst);
      const std::uint8_t* from = src + c.srcOffset;
      std::uint8_t* to = dst + 64 + c.dstOffset;
      detail::copyBE(to, from, n, c.width);
      for (std::size_t i = 0; i < n * c.width; ++i)
        ASSERT_EQ(to[i], from[i / c.width * c.width + c.width - 1 - i % c.width])
            << c.width << " " << c.srcOffset << " " << c.dstOffset << " " << n << " " << i;
      EXPECT_EQ(to[n * c.width], 0xAA) << "wrote past the end";
      EXPECT_EQ(to[-1], 0xAA) << "wrote before the start";
    }
}

}  // namespace
