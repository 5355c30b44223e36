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

// The text read straight from the bytes at hand must be what the character reader gives,
// re-encoded: the same text, failure, message and offset, wherever the chunks are cut.
TEST(Utf8String, ReadsAsTheCharacterReaderDoesFromAnyChunks) {
  const auto counted = [](std::int64_t n, Bytes body) {
    Bytes out;
    for (int k = 7; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * k)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  const struct {
    const char* name;
    Bytes wire;
  } cases[] = {
      {"empty", counted(0, {})},
      {"ascii past one word", counted(19, Bytes(19, 'q'))},
      {"ascii then two bytes", counted(10, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0xC3, 0xA9})},
      {"three and four bytes", counted(2, {0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80})},
      {"continuation as lead", counted(2, {0x80, 0x41, 'z'})},
      {"second byte not a continuation", counted(1, {0xC3, 0x41})},
      {"overlong", counted(1, {0xC0, 0xAF})},
      {"surrogate", counted(3, {'a', 0xED, 0xA0, 0x80, 'b'})},
      {"above U+10FFFF", counted(2, {'a', 0xF4, 0x90, 0x80, 0x80})},
      {"cut inside a form", counted(2, {'a', 0xE2, 0x82})},
      {"more characters than bytes", counted(5, {'a', 'b'})},
      {"negative count", counted(-1, {'a'})},
  };
  const auto same = [](const auto& utf8, const auto& points, const char* name, const std::string& how) {
    ASSERT_EQ(utf8.isLeft(), points.isLeft()) << name << how;
    if (utf8.isLeft()) {
      EXPECT_EQ(std::get<1>(utf8.left()), std::get<1>(points.left())) << name << how;
      EXPECT_EQ(std::get<2>(utf8.left()), std::get<2>(points.left())) << name << how;
    } else {
      EXPECT_EQ(std::get<1>(utf8.right()), std::get<1>(points.right())) << name << how;
      EXPECT_EQ(std::get<2>(utf8.right()), base::toUtf8(std::get<2>(points.right()))) << name << how;
    }
  };
  for (const auto& c : cases) {
    Bytes listed = counted(2, c.wire);
    const Bytes tail = counted(1, {'t'});
    listed.insert(listed.end(), tail.begin(), tail.end());
    for (std::size_t cut = 0; cut <= c.wire.size(); ++cut) {
      const std::string how = " cut at " + std::to_string(cut);
      const Bytes a(c.wire.begin(), c.wire.begin() + static_cast<std::ptrdiff_t>(cut));
      const Bytes b(c.wire.begin() + static_cast<std::ptrdiff_t>(cut), c.wire.end());
      same(binary::decodeOrFail<std::string>(lazyOf({a, b})), binary::decodeOrFail<std::u32string>(lazyOf({a, b})),
           c.name, how);
      const Bytes la(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(cut + 8));
      const Bytes lb(listed.begin() + static_cast<std::ptrdiff_t>(cut + 8), listed.end());
      const auto utf8 = binary::decodeOrFail<std::vector<std::string>>(lazyOf({la, lb}));
      const auto points = binary::decodeOrFail<std::vector<std::u32string>>(lazyOf({la, lb}));
      ASSERT_EQ(utf8.isLeft(), points.isLeft()) << c.name << how << " in a list";
      if (utf8.isLeft()) {
        EXPECT_EQ(std::get<1>(utf8.left()), std::get<1>(points.left())) << c.name << how << " in a list";
        EXPECT_EQ(std::get<2>(utf8.left()), std::get<2>(points.left())) << c.name << how << " in a list";
      } else {
        std::vector<std::string> expected;
        for (const auto& t : std::get<2>(points.right())) expected.push_back(base::toUtf8(t));
        EXPECT_EQ(std::get<2>(utf8.right()), expected) << c.name << how << " in a list";
      }
    }
  }
}

}  // namespace
