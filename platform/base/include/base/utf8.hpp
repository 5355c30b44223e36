#pragma once
// Character strings and UTF-8.
//
// A character string is a std::u32string of code points (base::String). Any value up to U+10FFFF is
// a character, the surrogate code points U+D800..U+DFFF included, as in a `String`.
//
// Encoding (toUtf8, encodeUtf8Char): a surrogate or a value above U+10FFFF cannot be written in
// UTF-8 and is written as U+FFFD (EF BF BD).
//
// Decoding follows the Unicode Standard (chapter 3, "U+FFFD substitution of maximal subparts"):
// the well-formed sequences are those of Table 3-7, so overlong forms, encoded surrogates
// (ED A0..BF ..), values above U+10FFFF, truncated sequences and stray continuation bytes are
// ill-formed. The lenient decoder (fromUtf8, decodeUtf8Char) replaces each maximal subpart of an
// ill-formed sequence by one U+FFFD and goes on; the strict one (decodeUtf8, validateUtf8) reports
// the failure and where it is.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include "base/export.hpp"

namespace base {

/// Text as code points.
using String = std::u32string;

/// What malformed input decodes to.
inline constexpr char32_t replacementChar = U'\uFFFD';
/// The largest code point.
inline constexpr char32_t maxCodePoint = 0x10FFFF;

/// True for the code points that UTF-8 can carry (not a surrogate, at most U+10FFFF).
constexpr bool isScalarValue(char32_t c) noexcept { return c < 0xD800 || (c > 0xDFFF && c <= maxCodePoint); }
/// A UTF-16 surrogate: never a scalar value.
constexpr bool isSurrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }
/// A UTF-8 continuation byte (10xxxxxx).
constexpr bool isUtf8Continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

/// Bytes taken by the UTF-8 form of c (3 for a surrogate or a value out of range: U+FFFD).
constexpr std::size_t utf8Width(char32_t c) noexcept {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  if (c <= maxCodePoint) return 4;
  return 3;
}

/// Writes the UTF-8 form of c at out (room for 4 bytes) and returns the count written.
/// A surrogate or a value above U+10FFFF is written as U+FFFD.
inline std::size_t encodeUtf8Char(char32_t c, char* out) noexcept {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000 || c > maxCodePoint) {
    if (c > maxCodePoint || isSurrogate(c)) c = replacementChar;
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

/// Appends the UTF-8 form of c to s.
inline void appendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
    return;
  }
  char buf[4];
  s.append(buf, encodeUtf8Char(c, buf));
}

/// One decoded character: the code point (U+FFFD when not valid), the bytes it took (at least 1
/// whenever input remained) and whether the bytes were a well-formed sequence.
struct Utf8Decoded {
  char32_t codePoint;
  std::uint8_t length;
  bool valid;
};

/// Decodes the character at the start of [p, end) (p < end). An ill-formed start gives
/// {U+FFFD, length of its maximal subpart, false}.
inline Utf8Decoded decodeUtf8Char(const char* p, const char* end) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const std::size_t n = static_cast<std::size_t>(end - p);
  const unsigned b0 = s[0];
  if (b0 < 0x80) return {b0, 1, true};
  if (b0 < 0xC2) return {replacementChar, 1, false};
  auto cont = [&](std::size_t i) { return i < n && isUtf8Continuation(s[i]); };
  if (b0 < 0xE0) {
    if (!cont(1)) return {replacementChar, 1, false};
    return {((b0 & 0x1Fu) << 6) | (s[1] & 0x3Fu), 2, true};
  }
  if (b0 < 0xF0) {
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 == 0xE0)
      lo = 0xA0;
    else if (b0 == 0xED)
      hi = 0x9F;
    if (n < 2 || s[1] < lo || s[1] > hi) return {replacementChar, 1, false};
    if (!cont(2)) return {replacementChar, 2, false};
    return {((b0 & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu), 3, true};
  }
  if (b0 < 0xF5) {
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 == 0xF0)
      lo = 0x90;
    else if (b0 == 0xF4)
      hi = 0x8F;
    if (n < 2 || s[1] < lo || s[1] > hi) return {replacementChar, 1, false};
    if (!cont(2)) return {replacementChar, 2, false};
    if (!cont(3)) return {replacementChar, 3, false};
    return {((b0 & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu), 4, true};
  }
  return {replacementChar, 1, false};
}

/// Decodes the character at p in text already known to be valid UTF-8 (no checks); sets len.
inline char32_t decodeValidUtf8Char(const char* p, std::size_t& len) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  const unsigned b0 = s[0];
  if (b0 < 0x80) {
    len = 1;
    return b0;
  }
  if (b0 < 0xE0) {
    len = 2;
    return ((b0 & 0x1Fu) << 6) | (s[1] & 0x3Fu);
  }
  if (b0 < 0xF0) {
    len = 3;
    return ((b0 & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
  }
  len = 4;
  return ((b0 & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
}

/// Byte offset of the start of the character that ends at `end` in valid UTF-8 (begin < end).
inline const char* utf8PreviousChar(const char* begin, const char* end) noexcept {
  const char* p = end - 1;
  while (p > begin && isUtf8Continuation(static_cast<unsigned char>(*p))) --p;
  return p;
}

// ---- whole strings ----------------------------------------------------------------------------

/// The UTF-8 form of s; surrogates and values above U+10FFFF become U+FFFD.
FAMILY_EXPORT std::string toUtf8(std::u32string_view s);
/// Lenient decoding: each maximal subpart of an ill-formed sequence becomes one U+FFFD.
FAMILY_EXPORT std::u32string fromUtf8(std::string_view s);
/// Strict decoding: nothing when s is not well-formed UTF-8.
FAMILY_EXPORT std::optional<std::u32string> decodeUtf8(std::string_view s);

/// Offset of the first byte of the first ill-formed sequence, or s.size() when s is valid UTF-8.
FAMILY_EXPORT std::size_t validateUtf8(std::string_view s) noexcept;
/// Whether all of s is well-formed UTF-8.
inline bool isValidUtf8(std::string_view s) noexcept { return validateUtf8(s) == s.size(); }
/// Validates and counts the code points in one pass; false (count unspecified) when ill-formed.
FAMILY_EXPORT bool validateUtf8Count(std::string_view s, std::size_t& codePoints) noexcept;
/// The number of code points in valid UTF-8 (the bytes that are not continuation bytes).
FAMILY_EXPORT std::size_t countUtf8CodePoints(std::string_view s) noexcept;
/// Writes the lenient decoding's UTF-8 (valid UTF-8: ill-formed parts replaced by U+FFFD) to out
/// and returns its code-point count.
FAMILY_EXPORT std::size_t repairUtf8(std::string_view s, std::string& out);

}  // namespace base
