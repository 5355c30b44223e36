/*
 * Checks the binary form of short text in both directions: the exact bytes that are written, and
 * which input is accepted, refused or left unread. Two helpers turn a Put into plain bytes and
 * plain bytes into lazy input, so the tests can compare against literals. The last test feeds the
 * decoder one byte at a time.
 */
#include "packlet/binary.hpp"

#include <gtest/gtest.h>

#include "binary/get.hpp"
#include "binary/put.hpp"

namespace packlet {
namespace {

std::string encode(const binary::Put& p) { return binary::runPut(p).toStrict().toString(); }

base::LazyByteString lazy(std::string_view s) { return base::LazyByteString::fromStrict(base::ByteString(s)); }

TEST(BinaryShortText, WireForm) {
  // The explicit length of 11, eight for the prefix and three for the text, is needed because the
  // literal contains zero bytes.
  EXPECT_EQ(encode(binary::put(fromString(U"h\u00E9"))), std::string("\0\0\0\0\0\0\0\x03h\xC3\xA9", 11));
  EXPECT_EQ(encode(binary::putList(std::vector<ShortText>{fromString(U"a"), fromString(U"bc")})),
            std::string("\0\0\0\0\0\0\0\x02"
                        "\0\0\0\0\0\0\0\x01"
                        "a"
                        "\0\0\0\0\0\0\0\x02"
                        "bc",
                        27));
}

TEST(BinaryShortText, ToBuilderCopiesTheBytes) {
  // The samples cover empty, one-, two- and four-byte characters and a longer run. Appending b to
  // itself shows that a builder can be used twice.
  for (std::u32string_view s : {U"", U"a", U"h\u00E9\U0001F600", U"a text longer than one inline builder cell"}) {
    const ShortText t = fromString(s);
    const binary::Builder b = toBuilder(t);
    EXPECT_EQ(binary::toLazyByteString(b).toStrict().toString(), std::string(t.view()));
    EXPECT_EQ(binary::toLazyByteString(binary::builder::append(b, b)).toStrict().toString(),
              std::string(t.view()) + std::string(t.view()));
  }
}

TEST(BinaryShortText, Decoding) {
  struct Case {
    std::string input;
    std::optional<std::u32string> value;
    std::string message;
  };
  // In order: a plain text, an overlong C0 80, a length of -2 that reads as 0, and a prefix that
  // promises five bytes where two follow.
  const Case cases[] = {
      {std::string("\0\0\0\0\0\0\0\x03h\xC3\xA9", 11), U"h\u00E9", ""},
      {std::string("\0\0\0\0\0\0\0\x02\xC0\x80", 10), std::nullopt, "Binary.get(ShortText): Invalid UTF-8 stream"},
      {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 8), U"", ""},
      {std::string("\0\0\0\0\0\0\0\x05"
                   "ab",
                   10),
       std::nullopt, "not enough bytes"},
  };
  for (const auto& c : cases) {
    auto r = binary::runGetOrFail(binary::get<ShortText>(), lazy(c.input));
    if (c.value) {
      ASSERT_TRUE(r.isRight()) << c.input.size();
      EXPECT_EQ(toString(std::get<2>(r.right())), *c.value);
    } else {
      ASSERT_TRUE(r.isLeft());
      EXPECT_EQ(std::get<2>(r.left()), c.message);
    }
  }
}

TEST(BinaryShortText, InvalidBytesLeaveTheFollowingInput) {
  // The prefix claims one byte, FF, which is consumed before validation fails, so the unread input
  // starts at "rest".
  auto r = binary::runGetOrFail(binary::get<ShortText>(), lazy(std::string("\0\0\0\0\0\0\0\x01\xFFrest", 13)));
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(std::get<0>(r.left()).toStrict().toString(), "rest");
}

TEST(BinaryShortText, OneByteChunks) {
  const std::string wire = encode(binary::put(fromString(U"chunked \U0001F600")));
  auto d = binary::runGetIncremental(binary::get<ShortText>());
  // The cuts fall inside the length prefix and inside the four-byte character.
  for (char c : wire) d = binary::pushChunk(d, base::ByteString(std::string_view(&c, 1)));
  d = binary::pushEndOfInput(d);
  ASSERT_TRUE(d.isDone());
  EXPECT_EQ(toString(d.done().value), U"chunked \U0001F600");
}

}  // namespace
}  // namespace packlet
