/*
 * Appends characters to the drawing outputs: code points to a text builder or, encoded as UTF-8,
 * to a byte string, and well-formed UTF-8 to a string of code points. It also pads with spaces and
 * enlarges the byte sink's buffer.
 */
#include "gridset/detail/sink.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace gridset::detail {

void appendChars(base::TextBuilder& b, std::u32string_view s) {
  // Surrogates and values above U+10FFFF each become one U+FFFD, so the number of code points is
  // kept.
  for (char32_t c : s) b.push_back((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? char32_t{0xFFFD} : c);
}

void appendChars(std::string& out, std::u32string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] < 0x80) ++i;  // frames and glue are mostly ASCII
  // Allows four bytes for each code point after the ASCII prefix: 4 code points with i = 2 reserve
  // 4 + 2 * 3 = 10 more.
  out.reserve(out.size() + s.size() + (s.size() - i) * 3);
  for (std::size_t k = 0; k < i; ++k) out.push_back(static_cast<char>(s[k]));
  for (; i < s.size(); ++i) base::appendUtf8(out, s[i]);
}

void appendValidUtf8(base::String& out, std::string_view s) {
  const char* p = s.data();
  const char* const end = p + s.size();
  out.reserve(out.size() + s.size());
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      out.push_back(static_cast<char32_t>(static_cast<unsigned char>(*p++)));
      continue;
    }
    std::size_t len = 0;
    out.push_back(base::decodeValidUtf8Char(p, len));
    p += len;
  }
}

void appendSpaces(base::TextBuilder& b, std::int64_t n) {
  static constexpr std::string_view run = "                                                                ";
  while (n > 0) {
    const auto k = static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(run.size())));
    b.appendAscii(run.substr(0, k));
    n -= static_cast<std::int64_t>(k);
  }
}

void Sink<std::string>::grow(std::size_t n) {
  // Compared with the room left, because size + n itself could wrap round.
  if (n > buf.max_size() - size) throw std::length_error("gridset: the output outgrows a string");
  // size counts the bytes in use, buf.size() the room.
  buf.resize(std::max({size + n, 2 * buf.size(), std::size_t(64)}));
}

}  // namespace gridset::detail
