/*
 * Splits byte strings into UTF-8 characters. charLength decides where each character ends, and
 * counting, dropping, reversing and decoding all step by its result, so they agree on the
 * boundaries. A byte that starts no well-formed sequence has length 1, so the loops move forward
 * at each step and stop exactly at the end of the string.
 */
#include "utf8.hpp"

namespace promptloop::detail {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t charLength(const std::string& s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 1;
  // Tested before s[i + 1] is read: a lead byte whose sequence runs past the end counts alone.
  if (n == 1 || i + n > s.size()) return 1;
  // The second byte's narrower ranges rule out overlong forms, surrogates and values above U+10FFFF.
  const auto c1 = static_cast<unsigned char>(s[i + 1]);
  const unsigned lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  const unsigned hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  if (c1 < lo || c1 > hi) return 1;
  for (std::size_t k = 2; k < n; ++k)
    if (!isContinuation(static_cast<unsigned char>(s[i + k]))) return 1;
  return n;
}

std::size_t countChars(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) ++n;
  return n;
}

std::string dropChars(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  for (; i < s.size() && n > 0; --n) i += charLength(s, i);
  return s.substr(i);
}

std::string reverseChars(const std::string& s) {
  std::string out(s.size(), '\0');
  std::size_t end = s.size();
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = charLength(s, i);
    // Fills out from the back: for "\xc3\xa9x", end goes from 3 to 1 to 0.
    end -= len;
    s.copy(out.data() + end, len, i);
    i += len;
  }
  return out;
}

char32_t firstCodePoint(const std::string& s) {
  if (s.empty()) return 0xFFFD;
  const std::size_t len = charLength(s, 0);
  const auto c0 = static_cast<unsigned char>(s[0]);
  if (len == 1) return c0 < 0x80 ? c0 : 0xFFFD;
  // Keeps the lead byte's payload bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
  char32_t cp = c0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return cp;
}

}  // namespace promptloop::detail
