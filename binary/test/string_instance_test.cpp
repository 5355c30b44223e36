// std::string: the wire form of the character string of the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

// Text is written and read in blocks of 16 bytes, so where a form lies against a block's edge
// or the end of the text or input matters. Each piece, well-formed or not, goes at every byte
// offset of texts of several lengths (a cut through a two-byte form is one more fault), and the
// results must be those of the character string and the character reader.
struct Placed {
  std::string text;
  std::string where;
};
std::vector<Placed> piecesAtEveryOffset() {
  const std::string pieces[] = {
      "\xC3\xA9",         "\xC2\x80",         "\xDF\xBF",     "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\x80",         "\xBF",
      "\xC0\x80",         "\xC1\xBF",         "\xC3",         "\xC3\xC3",
      "\xE2\x82",         "\xED\xA0\x80",     "\xE0\x80\x80", "\xF0\x80\x80\x80",
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF",         "\xC3\xA9\xA9",
  };
  // ASCII with a Greek letter (two bytes) every few characters.
  const std::string base =
      "ab\xCE\xB1"
      "cdef\xCE\xB2ghij\xCF\x80klmnopq\xCE\xBCrstu\xCF\x89vwxyz01234";
  std::vector<Placed> out;
  for (const std::size_t len : std::initializer_list<std::size_t>{0, 7, 14, 15, 16, 17, 31, 32, 33, base.size()}) {
    const std::string text = base.substr(0, len);
    for (std::size_t k = 0; k < std::size(pieces); ++k) {
      for (std::size_t at = 0; at <= text.size(); ++at) {
        out.push_back({text.substr(0, at) + pieces[k] + text.substr(at),
                       " piece " + std::to_string(k) + " at " + std::to_string(at) + " of " + std::to_string(len)});
      }
    }
  }
  return out;
}

TEST(Utf8String, WritesAsTheCharacterStringWhereverAFormLies) {
  for (const Placed& c : piecesAtEveryOffset()) {
    const std::u32string text = base::fromUtf8(c.text);
    EXPECT_EQ(bytesOf(binary::put(c.text)), bytesOf(binary::put(text))) << c.where;
    EXPECT_EQ(bytesOf(binary::put(std::vector<std::string>{c.text, "x", c.text})),
              bytesOf(binary::put(std::vector<std::u32string>{text, U"x", text})))
        << c.where;
    EXPECT_EQ(bytesOf(binary::put(std::pair<std::string, std::int64_t>{c.text, 7})),
              bytesOf(binary::put(std::pair<std::u32string, std::int64_t>{text, 7})))
        << c.where;
  }
}

TEST(Utf8String, ReadsAsTheCharacterReaderWhereverAFormLies) {
  const auto counted = [](std::int64_t n, const std::string& body) {
    Bytes out;
    for (int k = 7; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * k)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  // The characters the reader makes of the body: a form's length comes from its first byte.
  const auto characters = [](const std::string& body) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < body.size(); ++n) {
      const auto b = static_cast<unsigned char>(body[i]);
      i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return n;
  };
  const auto same = [](const auto& utf8, const auto& points, const std::string& where) {
    ASSERT_EQ(utf8.isLeft(), points.isLeft()) << where;
    if (utf8.isLeft()) {
      EXPECT_EQ(std::get<1>(utf8.left()), std::get<1>(points.left())) << where;
      EXPECT_EQ(std::get<2>(utf8.left()), std::get<2>(points.left())) << where;
    } else {
      EXPECT_EQ(std::get<1>(utf8.right()), std::get<1>(points.right())) << where;
      EXPECT_EQ(std::get<2>(utf8.right()), base::toUtf8(std::get<2>(points.right()))) << where;
    }
  };
  std::size_t shift = 0;
  for (const Placed& c : piecesAtEveryOffset()) {
    const std::int64_t n = characters(c.text);
    // The count the body fills, one short of it (the rest then follows the text) and one over.
    for (const std::int64_t count : {n, n - 1, n + 1}) {
      if (count < 0) continue;
      const std::string where = c.where + " count " + std::to_string(count);
      const Bytes alone = counted(count, c.text);
      same(binary::decodeOrFail<std::string>(lazyOf({alone})), binary::decodeOrFail<std::u32string>(lazyOf({alone})),
           where);
      // The direct reader on input that ends with the text: nothing past it may be read.
      const auto exact = std::make_unique<std::uint8_t[]>(alone.size());
      std::copy(alone.begin(), alone.end(), exact.get());
      const std::uint8_t* p = exact.get();
      std::string direct;
      const auto points = binary::decodeOrFail<std::u32string>(lazyOf({alone}));
      if (binary::Binary<std::string>::readDirect(p, exact.get() + alone.size(), direct)) {
        ASSERT_TRUE(points.isRight()) << where;
        EXPECT_EQ(direct, base::toUtf8(std::get<2>(points.right()))) << where;
        EXPECT_EQ(p - exact.get(), std::get<1>(points.right())) << where;
      }
      // In a list, after a string that moves it through every place against a block, and
      // before one more string.
      const std::string pad(shift++ % 17, 'p');
      Bytes listed = counted(3, "");
      for (const Bytes& part : {counted(static_cast<std::int64_t>(pad.size()), pad), alone, counted(1, "t")})
        listed.insert(listed.end(), part.begin(), part.end());
      const auto utf8 = binary::decodeOrFail<std::vector<std::string>>(lazyOf({listed}));
      const auto listedPoints = binary::decodeOrFail<std::vector<std::u32string>>(lazyOf({listed}));
      ASSERT_EQ(utf8.isLeft(), listedPoints.isLeft()) << where << " in a list";
      if (utf8.isLeft()) {
        EXPECT_EQ(std::get<1>(utf8.left()), std::get<1>(listedPoints.left())) << where << " in a list";
        EXPECT_EQ(std::get<2>(utf8.left()), std::get<2>(listedPoints.left())) << where << " in a list";
      } else {
        std::vector<std::string> expected;
        for (const auto& t : std::get<2>(listedPoints.right())) expected.push_back(base::toUtf8(t));
        EXPECT_EQ(std::get<2>(utf8.right()), expected) << where << " in a list";
      }
    }
  }
}

}  // namespace
