// The one-call operations: encode, decode and files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "instance_support.hpp"

namespace {
using namespace binary;

TEST(OneCall, DecodeReportsPositions) {
  EXPECT_TRUE(bytesOf(encode(base::Unit{})).empty());
  EXPECT_EQ(decode<base::Unit>(LazyByteString()), base::Unit{});
  // Input after the value is no error: decode drops the third byte, while decodeOrFail hands it
  // back as the rest.
  EXPECT_EQ(decode<std::uint16_t>(lazyOf({{1, 2, 3}})), 0x0102);
  auto r = decodeOrFail<std::uint16_t>(lazyOf({{1, 2, 3}}));
  EXPECT_EQ(std::get<0>(r.right()).unpack(), Bytes{3});
  try {
    // The first byte is consumed by the pair's first half; the four-byte read then finds one byte
    // and takes none, hence position 1.
    decode<std::pair<std::uint8_t, std::uint32_t>>(lazyOf({{1, 2}}));
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Binary.Get.runGet at position 1: not enough bytes");
  }
}

// Every cut of `input` into two chunks, and every prefix of it, decodes as the decoder's own run
// over one-byte chunks does: the same value or message, offset and input left over.
template <class T>
void agreesWithTheRun(const Bytes& input, const char* what) {
  // The bound is inclusive, so the cuts include an empty head, an empty tail and, as the last
  // prefix, the whole input. An input of n bytes is decoded at 2(n + 1) splits.
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    const Bytes head(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(cut));
    const Bytes tail(input.begin() + static_cast<std::ptrdiff_t>(cut), input.end());
    for (const bool truncated : {false, true}) {
      SCOPED_TRACE(std::string(what) + (truncated ? ", prefix of " : ", cut at ") + std::to_string(cut));
      const std::vector<Bytes> parts = truncated ? std::vector<Bytes>{head} : std::vector<Bytes>{head, tail};
      // With one byte per chunk no multi-byte value lies whole in a chunk, which keeps the
      // reference run off any shortcut for contiguous input. Empty parts add no chunk here, though
      // they stay in the parts given to decodeOrFail.
      std::vector<Bytes> ones;
      for (const Bytes& part : parts)
        for (std::uint8_t b : part) ones.push_back({b});
      const auto expected = runGetOrFail(binary::get<T>(), lazyOf(ones));
      const auto got = decodeOrFail<T>(lazyOf(parts));
      // This has to be fatal: the branches below read the same side of both results.
      ASSERT_EQ(got.isLeft(), expected.isLeft());
      if (expected.isLeft()) {
        const auto& [rest, offset, message] = expected.left();
        EXPECT_EQ(std::get<1>(got.left()), offset);
        EXPECT_EQ(std::get<2>(got.left()), message);
        EXPECT_EQ(bytesOf(std::get<0>(got.left())), bytesOf(rest));
        try {
          decode<T>(lazyOf(parts));
          ADD_FAILURE() << "decode succeeded";
        } catch (const base::ErrorCall& e) {
          // decode reports the same failure as decodeOrFail, but as an exception whose text
          // carries the offset and message.
          EXPECT_EQ(std::string(e.what()),
                    "Data.Binary.Get.runGet at position " + std::to_string(offset) + ": " + message);
        }
      } else {
        const auto& [rest, offset, value] = expected.right();
        EXPECT_EQ(std::get<1>(got.right()), offset);
        EXPECT_EQ(bytesOf(std::get<0>(got.right())), bytesOf(rest));
        EXPECT_EQ(std::get<2>(got.right()), value);
        EXPECT_EQ(decode<T>(lazyOf(parts)), value);
      }
    }
  }
}

// The extra byte belongs to no value, so a reader that goes too far shows up in the offset and in
// the leftover input.
Bytes withTrailer(const base::LazyByteString& encoded) {
  Bytes b = bytesOf(encoded);
  b.push_back(0xAA);
  return b;
}

// A value read straight from the first chunk where it lies there whole, otherwise by the
// decoder: the two must not differ wherever the input is cut or ends.
TEST(OneCall, DecodeIsTheRunWhereverTheInputIsCut) {
  const Bytes count2 = {0, 0, 0, 0, 0, 0, 0, 2};
  const Bytes count3 = {0, 0, 0, 0, 0, 0, 0, 3};
  agreesWithTheRun<std::vector<std::int64_t>>(withTrailer(encode(std::vector<std::int64_t>{1, -2, 0x0102030405060708})),
                                              "int64 list");
  // The first eight bytes are a count of -1; the ninth is there to be left over.
  agreesWithTheRun<std::vector<std::int64_t>>(Bytes(9, 0xFF), "negative count");
  // The count is 2^40, but only three bytes of the first element follow, so the failure must come
  // from the input running out rather than from the size of the count.
  agreesWithTheRun<std::vector<std::int64_t>>({0, 0, 1, 0, 0, 0, 0, 0, 1, 2, 3}, "count beyond the input");
  agreesWithTheRun<std::vector<std::u32string>>(
      withTrailer(encode(std::vector<std::u32string>{U"", U"a\u00e9\u20ac\U0001F600", U"abcdefghij\U0010FFFF"})),
      "string list");
  // The surrogate is written as a number because a universal character name may not denote one.
  agreesWithTheRun<std::u32string>(
      withTrailer(encode(std::u32string{U'\u00e9', U't', U' ', U'\u20ac', char32_t{0xD800}, U'\U00010000', U'!'})),
      "mixed widths");
  // Lead bytes as the reader takes them: C3 41, 80 80 and a surrogate's form.
  Bytes lenient = count3;
  // Three characters of two, two and three bytes use up seven of these; the final 0x61 must stay
  // in the leftover input.
  lenient.insert(lenient.end(), {0xC3, 0x41, 0x80, 0x80, 0xED, 0xA0, 0x80, 0x61});
  agreesWithTheRun<std::u32string>(lenient, "lenient forms");
  Bytes tooHigh = count2;
  // F4 90 80 80 carries 0x110000, one past the last code point. Whatever the decoder's run makes
  // of it, the direct read must do the same, also with another character behind it.
  tooHigh.insert(tooHigh.end(), {0x41, 0xF4, 0x90, 0x80, 0x80, 0x41});
  agreesWithTheRun<std::u32string>(tooHigh, "above U+10FFFF");
  Bytes lastIsLong = count2;
  // No trailer here: the last character ends exactly where the input does, so reading even one
  // byte further would leave the buffer.
  lastIsLong.insert(lastIsLong.end(), {0x41, 0xF0, 0x90, 0x80, 0x80});
  agreesWithTheRun<std::u32string>(lastIsLong, "four-byte form at the end");
  // The integer's place depends on the encoded width of the string before it: 8 count bytes and
  // two characters of 2 bytes put it at offset 12.
  agreesWithTheRun<std::pair<std::u32string, std::int64_t>>(
      withTrailer(encode(std::pair<std::u32string, std::int64_t>(U"\u03b1\u03b2", -5))), "pair");
  agreesWithTheRun<std::optional<std::u32string>>(withTrailer(encode(std::optional<std::u32string>(U"x\u00ff"))),
                                                  "optional");
}

// Gives each test a directory of its own process, named by process id so that concurrent runs
// don't share files. It is created before the test and removed with its contents afterwards.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("binary_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(Files, EncodeAndDecode) {
  const std::vector<std::u32string> value = {U"a", U"\x20AC"};
  encodeFile(path("v.bin"), value);
  EXPECT_EQ(decodeFile<std::vector<std::u32string>>(path("v.bin")), value);
  // Overwriting a longer file leaves only the new bytes.
  encodeFile(path("v.bin"), std::uint8_t{7});
  // The list before it took 28 bytes: a count of 8, then 8 + 1 and 8 + 3 for the strings. A size
  // of 1 shows that the file was truncated, not just written over from the start.
  EXPECT_EQ(std::filesystem::file_size(path("v.bin")), 1u);
  // Trailing bytes are ignored.
  { std::ofstream(path("t.bin"), std::ios::binary) << std::string("\x01\x02\x03", 3); }
  auto r = decodeFileOrFail<std::uint16_t>(path("t.bin"));
  ASSERT_TRUE(r.isRight());
  // Unlike decodeOrFail, the file form returns the bare value on success, without offset or rest.
  EXPECT_EQ(r.right(), 0x0102);
}

TEST_F(Files, FailuresAndMissingFiles) {
  { std::ofstream(path("empty.bin"), std::ios::binary); }
  auto r = decodeFileOrFail<std::int64_t>(path("empty.bin"));
  ASSERT_TRUE(r.isLeft());
  // On failure the pair holds the offset and then the message.
  EXPECT_EQ(r.left().first, 0);
  EXPECT_EQ(r.left().second, "not enough bytes");
  try {
    decodeFile<std::int64_t>(path("empty.bin"));
    FAIL();
  } catch (const base::ErrorCall& e) {
    // decodeFile throws the bare message, without the position prefix that decode puts before it.
    EXPECT_STREQ(e.what(), "not enough bytes");
  }
  EXPECT_THROW(decodeFile<std::int64_t>(path("missing.bin")), base::IOError);
  // Left is kept for input that doesn't decode; a file that can't be opened throws even from the
  // OrFail form.
  EXPECT_THROW(decodeFileOrFail<std::int64_t>(path("missing.bin")), base::IOError);
  // The parent directories don't exist, and encodeFile doesn't create them.
  EXPECT_THROW(encodeFile(path("no/such/dir.bin"), 1), base::IOError);
}

TEST(OneCall, LongListsInConstantStack) {
  // Ten million elements, about 80 MB encoded: recursion per element would exhaust the stack at
  // this length.
  std::vector<std::int64_t> xs(10000000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<std::int64_t>(i) * 3 - 7;
  LazyByteString bytes = encode(xs);
  EXPECT_EQ(bytes.length(), 8 + 8 * xs.size());
  EXPECT_EQ(decode<std::vector<std::int64_t>>(bytes), xs);
  // From small chunks, one element through the slow path at every boundary.
  std::vector<std::int64_t> ys(xs.begin(), xs.begin() + 200000);
  Bytes flat = bytesOf(encode(ys));
  std::vector<Bytes> chunks;
  // 4093 is not a multiple of 8, so chunk ends fall inside elements at varying places. The first
  // one comes five bytes into element 510, as 4093 - 8 = 510 * 8 + 5.
  for (std::size_t at = 0; at < flat.size(); at += 4093) {
    // The minimum keeps the last chunk within the data: 1600008 bytes make 390 full chunks and one
    // of 3738.
    chunks.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(at),
                        flat.begin() + static_cast<std::ptrdiff_t>(std::min(flat.size(), at + 4093)));
  }
  EXPECT_EQ(decode<std::vector<std::int64_t>>(lazyOf(chunks)), ys);
  // A list of records goes element by element through the generic path.
  std::vector<std::optional<std::u32string>> opts(100000, std::optional<std::u32string>(U"ab"));
  // Each record takes 11 bytes: a tag, an eight-byte count and two characters.
  EXPECT_EQ(decode<std::vector<std::optional<std::u32string>>>(encode(opts)), opts);
}

}  // namespace
