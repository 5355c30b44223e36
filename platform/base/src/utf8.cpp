#include "base/utf8.hpp"

#include <algorithm>
#include <bit>

namespace base {

namespace {

inline std::uint64_t load64(const char* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// The number of ASCII bytes before the first byte with its high bit set, given a loaded word's
// high bits (non-zero).
inline std::size_t asciiPrefix(std::uint64_t high) noexcept {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(high)) >> 3;
  else
    return static_cast<std::size_t>(std::countl_zero(high)) >> 3;
}

// The number of bytes before the first one with its high bit set (n when there is none).
inline std::size_t asciiPrefixLength(const char* p, std::size_t n) noexcept {
  if (n < 8) {
    std::size_t i = 0;
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
  }
  std::size_t i = 0;
  for (; n - i >= 8; i += 8) {
    const std::uint64_t high = load64(p + i) & kHighBits;
    if (high != 0) return i + asciiPrefix(high);
  }
  if (i == n) return n;
  // The last word overlaps ASCII already seen, so its first high bit is at i or after.
  const std::uint64_t high = load64(p + n - 8) & kHighBits;
  return high == 0 ? n : n - 8 + asciiPrefix(high);
}

// Length of the well-formed sequence at p, or 0 when the sequence at p is ill-formed.
inline std::size_t wellFormedLength(const unsigned char* s, std::size_t n) noexcept {
  const unsigned b0 = s[0];
  if (b0 < 0x80) return 1;
  if (b0 < 0xC2) return 0;
  if (b0 < 0xE0) return (n >= 2 && isUtf8Continuation(s[1])) ? 2 : 0;
  if (b0 < 0xF0) {
    if (n < 3) return 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 == 0xE0)
      lo = 0xA0;
    else if (b0 == 0xED)
      hi = 0x9F;
    return (s[1] >= lo && s[1] <= hi && isUtf8Continuation(s[2])) ? 3 : 0;
  }
  if (b0 < 0xF5) {
    if (n < 4) return 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 == 0xF0)
      lo = 0x90;
    else if (b0 == 0xF4)
      hi = 0x8F;
    return (s[1] >= lo && s[1] <= hi && isUtf8Continuation(s[2]) && isUtf8Continuation(s[3])) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::size_t validateUtf8(std::string_view sv) noexcept {
  const char* p = sv.data();
  const std::size_t n = sv.size();
  std::size_t i = 0;
  while (i < n) {
    // Long ASCII runs, 32 bytes at a time.
    while (n - i >= 32 &&
           ((load64(p + i) | load64(p + i + 8) | load64(p + i + 16) | load64(p + i + 24)) & kHighBits) == 0)
      i += 32;
    if (i >= n) break;
    if (n - i >= 8) {
      // Skip ASCII a word at a time, then to the first non-ASCII byte of the word.
      const std::uint64_t high = load64(p + i) & kHighBits;
      if (high == 0) {
        i += 8;
        continue;
      }
      i += asciiPrefix(high);
    } else if (static_cast<unsigned char>(p[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = wellFormedLength(reinterpret_cast<const unsigned char*>(p + i), n - i);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

bool validateUtf8Count(std::string_view sv, std::size_t& codePoints) noexcept {
  const char* p = sv.data();
  const std::size_t n = sv.size();
  std::size_t i = 0, count = 0;
  while (i < n) {
    const std::size_t runStart = i;
    while (n - i >= 32 &&
           ((load64(p + i) | load64(p + i + 8) | load64(p + i + 16) | load64(p + i + 24)) & kHighBits) == 0)
      i += 32;
    count += i - runStart;
    if (i >= n) break;
    if (n - i >= 8) {
      const std::uint64_t high = load64(p + i) & kHighBits;
      if (high == 0) {
        i += 8;
        count += 8;
        continue;
      }
      const std::size_t ascii = asciiPrefix(high);
      i += ascii;
      count += ascii;
    } else if (static_cast<unsigned char>(p[i]) < 0x80) {
      ++i;
      ++count;
      continue;
    }
    const std::size_t len = wellFormedLength(reinterpret_cast<const unsigned char*>(p + i), n - i);
    if (len == 0) return false;
    i += len;
    ++count;
  }
  codePoints = count;
  return true;
}

std::size_t countUtf8CodePoints(std::string_view sv) noexcept {
  const auto* s = reinterpret_cast<const unsigned char*>(sv.data());
  std::size_t count = 0;
  // A simple loop over bytes the compiler vectorises: count the non-continuation bytes.
  for (std::size_t i = 0, n = sv.size(); i < n; ++i) count += (s[i] & 0xC0) != 0x80;
  return count;
}

std::string toUtf8(std::u32string_view s) {
  std::size_t bytes = 0;
  for (char32_t c : s) bytes += utf8Width(c);
  std::string out(bytes, '\0');
  char* o = out.data();
  for (char32_t c : s) {
    if (c < 0x80)
      *o++ = static_cast<char>(c);
    else
      o += encodeUtf8Char(c, o);
  }
  return out;
}

std::u32string fromUtf8(std::string_view sv) {
  const char* p = sv.data();
  const char* end = p + sv.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  const std::size_t ascii = asciiPrefixLength(p, sv.size());
  // ASCII decodes to itself: made at its size in one pass, the common case for short texts.
  if (ascii == sv.size()) return std::u32string(bytes, bytes + ascii);
  std::u32string out;
  out.reserve(ascii + countUtf8CodePoints(sv.substr(ascii)));
  out.resize(ascii);
  std::copy(bytes, bytes + ascii, out.begin());
  p += ascii;
  while (p < end) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      out.push_back(b);
      ++p;
      continue;
    }
    const Utf8Decoded d = decodeUtf8Char(p, end);
    out.push_back(d.codePoint);
    p += d.length;
  }
  return out;
}

std::optional<std::u32string> decodeUtf8(std::string_view sv) {
  std::size_t count = 0;
  if (!validateUtf8Count(sv, count)) return std::nullopt;
  std::u32string out(count, U'\0');
  const char* p = sv.data();
  const char* end = p + sv.size();
  char32_t* o = out.data();
  while (p < end) {
    std::size_t len;
    *o++ = decodeValidUtf8Char(p, len);
    p += len;
  }
  return out;
}

std::size_t repairUtf8(std::string_view sv, std::string& out) {
  out.reserve(out.size() + sv.size() + 8);
  const char* p = sv.data();
  const char* end = p + sv.size();
  std::size_t count = 0;
  while (p < end) {
    const char* run = p;
    while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
    if (p != run) {
      out.append(run, static_cast<std::size_t>(p - run));
      count += static_cast<std::size_t>(p - run);
      if (p == end) break;
    }
    const Utf8Decoded d = decodeUtf8Char(p, end);
    if (d.valid)
      out.append(p, d.length);
    else
      appendUtf8(out, replacementChar);
    p += d.length;
    ++count;
  }
  return count;
}

}  // namespace base
