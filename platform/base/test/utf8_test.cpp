/*
 * Tests conversion between UTF-8 bytes and UTF-32 text, both strict and lenient. Valid text must
 * survive a round trip. For malformed bytes, strict decoding returns no value, validation gives
 * the offset of the first bad sequence, and lenient decoding substitutes U+FFFD. Fixed tables pin
 * known cases, and a simple decoder in this file then serves as the reference for fromUtf8 over
 * many generated inputs.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using base::fromUtf8;
using base::toUtf8;

TEST(Utf8, RoundTripsEveryWidth) {
  // Holds the code points on both sides of each change of width: 7F and 80, 7FF and 800, FFFF and
  // 10000, then the maximum 10FFFF.
  const std::u32string s = U"a\u00e9\u20ac\U0001F600\u007f\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF";
  const std::string u = toUtf8(s);
  EXPECT_EQ(u,
            "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"
            "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
  EXPECT_EQ(fromUtf8(u), s);
  EXPECT_EQ(base::decodeUtf8(u), s);
  EXPECT_TRUE(base::isValidUtf8(u));
  std::size_t n = 0;
  EXPECT_TRUE(base::validateUtf8Count(u, n));
  // The count is of code points, not bytes: 11 here for 29 bytes.
  EXPECT_EQ(n, s.size());
  EXPECT_EQ(base::countUtf8CodePoints(u), s.size());
}

TEST(Utf8, RoundTripsAllScalarValues) {
  std::u32string all;
  // Surrogates are left out because toUtf8 turns them into U+FFFD, so they could not come back
  // unchanged.
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (base::isScalarValue(c)) all.push_back(c);
  const std::string u = toUtf8(all);
  EXPECT_TRUE(base::isValidUtf8(u));
  EXPECT_EQ(fromUtf8(u), all);
  EXPECT_EQ(*base::decodeUtf8(u), all);
}

TEST(Utf8, UnencodableCodePointsBecomeReplacement) {
  EXPECT_EQ(toUtf8(U"\xD800"), "\xEF\xBF\xBD");
  EXPECT_EQ(toUtf8(std::u32string(1, char32_t(0xDFFF))), "\xEF\xBF\xBD");
  EXPECT_EQ(toUtf8(std::u32string(1, char32_t(0x110000))), "\xEF\xBF\xBD");
  EXPECT_EQ(toUtf8(std::u32string(1, char32_t(0xFFFFFFFF))), "\xEF\xBF\xBD");
  char buf[4];
  EXPECT_EQ(base::encodeUtf8Char(0xD800, buf), 3u);
  // The width of an unencodable code point is that of its replacement, so a size computed with
  // utf8Width matches what encodeUtf8Char writes.
  EXPECT_EQ(base::utf8Width(0xD800), 3u);
}

struct Invalid {
  const char* name;
  std::string bytes;
  std::u32string lenient;  // maximal-subpart substitution
  // Byte offset where the bad sequence starts, not where it breaks off: 2 for "ab\xE2\x82".
  std::size_t firstBad;
};

TEST(Utf8, InvalidInput) {
  const char32_t R = base::replacementChar;
  // The number of replacements depends on how far a sequence was still well formed. E2 82 is a
  // proper beginning and gives one, while E0 80 AF gives three, because 80 may not follow E0 and
  // each byte then stands alone.
  const Invalid cases[] = {
      {"overlong 2", "\xC0\xAF", {R, R}, 0},
      {"overlong 3", "a\xE0\x80\xAF", {U'a', R, R, R}, 1},
      {"overlong 4", "\xF0\x80\x80\xAF", {R, R, R, R}, 0},
      {"surrogate", "\xED\xA0\x80", {R, R, R}, 0},
      {"low surrogate", "x\xED\xBF\xBFy", {U'x', R, R, R, U'y'}, 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, 0},
      {"F5 lead", "\xF5\x80\x80\x80", {R, R, R, R}, 0},
      {"FF", "\xFF", {R}, 0},
      {"truncated 2", "\xC3", {R}, 0},
      {"truncated 3", "ab\xE2\x82", {U'a', U'b', R}, 2},
      {"truncated 4", "\xF0\x9F\x98", {R}, 0},
      {"truncated then ascii",
       "\xF0\x9F"
       "A",
       {R, U'A'},
       0},
      {"stray continuation", "\x80\xBF", {R, R}, 0},
      {"valid after bad", "\xC3(\xC3\xA9", {R, U'(', U'\u00e9'}, 0},
      {"long ascii then bad", std::string(40, 'z') + "\xC3", std::u32string(40, U'z') + R, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fromUtf8(c.bytes), c.lenient);
    EXPECT_FALSE(base::decodeUtf8(c.bytes).has_value());
    EXPECT_FALSE(base::isValidUtf8(c.bytes));
    EXPECT_EQ(base::validateUtf8(c.bytes), c.firstBad);
    std::size_t n;
    EXPECT_FALSE(base::validateUtf8Count(c.bytes, n));
    std::string repaired;
    // The result counts code points of the repaired text, replacements included, not bytes or
    // repairs.
    EXPECT_EQ(base::repairUtf8(c.bytes, repaired), c.lenient.size());
    EXPECT_EQ(repaired, toUtf8(c.lenient));
  }
}

TEST(Utf8, SingleCharacterDecoding) {
  const std::string s = "\xE2\x82\xAC!";
  auto d = base::decodeUtf8Char(s.data(), s.data() + s.size());
  EXPECT_EQ(d.codePoint, U'\u20ac');
  EXPECT_EQ(d.length, 3);
  EXPECT_TRUE(d.valid);
  // A truncated sequence at the end of the buffer never reads past it.
  const std::string t = "\xE2\x82";
  d = base::decodeUtf8Char(t.data(), t.data() + t.size());
  EXPECT_EQ(d.codePoint, base::replacementChar);
  // The length covers the whole truncated part, so a caller advancing by it lands exactly on the
  // end of the buffer.
  EXPECT_EQ(d.length, 2);
  EXPECT_FALSE(d.valid);
  std::size_t w;
  // This call gets no end pointer, so the caller must already know that a complete, valid sequence
  // is there.
  EXPECT_EQ(base::decodeValidUtf8Char("\xF0\x9F\x98\x80", w), U'\U0001F600');
  EXPECT_EQ(w, 4u);
  std::string out;
  base::appendUtf8(out, U'\u00e9');
  base::appendUtf8(out, U'x');
  EXPECT_EQ(out, "\xC3\xA9x");
}

// Maximal-subpart substitution one byte at a time, straight from the table of well-formed
// sequences: what the word-at-a-time decoder must agree with.
std::u32string lenientByBytes(std::string_view s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned b0 = static_cast<unsigned char>(s[i]);
    std::size_t trail = 0;
    unsigned lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    // C0 and C1 are excluded, since they could only encode values below 80, which fit in one byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      trail = 1;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      trail = 2;
      cp = b0 & 0x0F;
      // After E0, a second byte below A0 would encode a value under 800, which is overlong.
      lo = b0 == 0xE0 ? 0xA0 : 0x80;
      // After ED, a second byte of A0 or more would give a surrogate, D800 to DFFF.
      hi = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      trail = 3;
      cp = b0 & 0x07;
      lo = b0 == 0xF0 ? 0x90 : 0x80;
      // F4 8F BF BF is U+10FFFF, so a second byte above 8F would leave the code space.
      hi = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
      out.push_back(base::replacementChar);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (std::size_t k = 0; k < trail; ++k, ++j) {
      const unsigned b = j < s.size() ? static_cast<unsigned char>(s[j]) : 0;
      if (j >= s.size() || b < (k == 0 ? lo : 0x80) || b > (k == 0 ? hi : 0xBF)) {
        ok = false;
        break;
      }
      // Each trailing byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC.
      cp = (cp << 6) | (b & 0x3F);
    }
    out.push_back(ok ? cp : base::replacementChar);
    // After a failure j is at the byte that did not fit, which is read again as a possible lead.
    // So F0 9F 41 gives one replacement and then 'A'.
    i = j;
  }
  return out;
}

// Every length up to a few words, with each interesting byte or sequence at every offset of
// ASCII, of text that is already non-ASCII, and inside random bytes.
TEST(Utf8, LenientDecodingMatchesByteAtATimeDecoding) {
  const std::string inserts[] = {"\x80",
                                 "\xBF",
                                 "\xC0",
                                 "\xC1",
                                 "\xC2",
                                 "\xDF",
                                 "\xE0",
                                 "\xED",
                                 "\xEF",
                                 "\xF0",
                                 "\xF4",
                                 "\xF5",
                                 "\xFF",
                                 "\xC3\xA9",
                                 "\xE0\xA0",
                                 "\xE0\x9F\x80",
                                 "\xED\xA0\x80",
                                 "\xE2\x82\xAC",
                                 "\xF0\x8F",
                                 "\xF0\x9F\x98",
                                 "\xF0\x9F\x98\x80",
                                 "\xF4\x90\x80\x80",
                                 std::string(1, '\0')};
  // The fixed seed makes the noise the same on each run, so a failure can be repeated.
  std::uint64_t x = 7;
  auto next = [&x] {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    // Takes the top byte because the low bits of such a generator repeat after short periods.
    return static_cast<unsigned>(x >> 56);
  };
  for (std::size_t len = 0; len <= 40; ++len) {
    std::string ascii, mixed, noise;
    for (std::size_t k = 0; k < len; ++k) {
      ascii.push_back(static_cast<char>('a' + k % 26));
      // Puts the two-byte sequence C3 BC at positions 3 and 4 of every seven. At some lengths,
      // such as 4, the text ends between the two bytes.
      mixed.push_back(k % 7 == 3 ? '\xC3' : k % 7 == 4 ? '\xBC' : static_cast<char>('A' + k % 26));
      noise.push_back(static_cast<char>(next()));
    }
    for (const std::string* base : {&ascii, &mixed, &noise})
      for (std::size_t at = 0; at <= len; ++at)
        for (const std::string& ins : inserts) {
          std::string s = *base;
          s.insert(at, ins);
          // Every cut as well: views ending inside a sequence, and words read across their end.
          for (std::size_t cut : {s.size(), s.size() > 0 ? s.size() - 1 : 0}) {
            // With the shorter cut, the string still holds one more byte after the view, so a
            // decoder that took it into account would differ from the reference.
            const std::string_view v(s.data(), cut);
            ASSERT_EQ(fromUtf8(v), lenientByBytes(v)) << "length " << len << ", at " << at << ", cut " << cut;
          }
        }
  }
}

TEST(Utf8, EmptyInput) {
  EXPECT_EQ(toUtf8(U""), "");
  EXPECT_EQ(fromUtf8(""), U"");
  // Empty input decodes to an empty string held in the optional, unlike the missing value that
  // marks invalid input.
  EXPECT_EQ(base::decodeUtf8(""), std::u32string());
  EXPECT_TRUE(base::isValidUtf8(""));
}

}  // namespace
