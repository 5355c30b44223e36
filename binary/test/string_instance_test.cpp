// std::string: the wire form of the character string of the same text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "support.hpp"

namespace {

TEST(Utf8String, SameBytesAsTheCharacterString) {
  const struct {
    const char* name;
    std::string utf8;
  } cases[] = {
      {"empty", ""},
      {"ascii", "plain text"},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"nul inside", std::string("a\0b", 3)},
      {"stray continuation", "a\x80z"},
      {"overlong", "\xC0\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"truncated", "\xE2\x82"},
      {"truncated then text", "\xF0\x9F\x98x"},
      {"invalid lead", "\xF5\xFF"},
  };
  for (const auto& c : cases) {
    const std::u32string text = base::fromUtf8(c.utf8);
    const Bytes wire = bytesOf(binary::runPut(binary::put(c.utf8)));
    EXPECT_EQ(wire, bytesOf(binary::runPut(binary::put(text)))) << c.name;
    EXPECT_EQ(binary::decode<std::string>(binary::encode(c.utf8)), base::toUtf8(text)) << c.name;
    EXPECT_EQ(binary::decode<std::u32string>(binary::encode(c.utf8)), text) << c.name;
    // In lists and pairs the text is written straight into bytes: the same bytes.
    EXPECT_EQ(bytesOf(binary::put(std::vector<std::string>{c.utf8, "x", c.utf8})),
              bytesOf(binary::put(std::vector<std::u32string>{text, U"x", text})))
        << c.name;
    EXPECT_EQ(bytesOf(binary::put(std::pair<std::string, std::int64_t>{c.utf8, 7})),
              bytesOf(binary::put(std::pair<std::u32string, std::int64_t>{text, 7})))
        << c.name;
  }
  // The count is of characters, not of bytes.
  EXPECT_EQ(bytesOf(binary::put(std::string("\xC3\xA9\xE2\x82\xAC"))),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
}

TEST(Utf8String, ReadsCharacterStrings) {
  // A surrogate travels in a character string but has no UTF-8 form.
  const std::u32string surrogate{U'a', static_cast<char32_t>(0xD800), U'b'};
  EXPECT_EQ(binary::decode<std::string>(binary::encode(surrogate)),
            "a\xEF\xBF\xBD"
            "b");
  const std::vector<std::string> list{"x", "", "\xE2\x82\xAC"};
  EXPECT_EQ(bytesOf(binary::runPut(binary::put(list))),
            bytesOf(binary::runPut(binary::put(std::vector<std::u32string>{U"x", U"", U"\u20AC"}))));
  EXPECT_EQ(binary::decode<std::vector<std::string>>(binary::encode(list)), list);
  // What the character decoder refuses, this one refuses too.
  const auto bad = binary::decodeOrFail<std::string>(lazyOf({{0, 0, 0, 0, 0, 0, 0, 2, 'a', 0xF5, 0x80, 0x80, 0x80}}));
  ASSERT_TRUE(bad.isLeft());
  EXPECT_EQ(std::get<2>(bad.left()), "Not a valid Unicode code point!");
  const auto cut = binary::decodeOrFail<std::string>(lazyOf({{0, 0, 0, 0, 0, 0, 0, 3, 'a'}}));
  ASSERT_TRUE(cut.isLeft());
  EXPECT_EQ(std::get<2>(cut.left()), "not enough bytes");
}

}  // namespace
