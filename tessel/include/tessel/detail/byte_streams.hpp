#pragma once
// Bytes and text as parser input, strict and chunked, apart from the code-point strings every
// grammar reads, so that a grammar that never reads them does not compile them.
#include "base/bytestring.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tessel/detail/fwd.hpp"

namespace tessel {

// Bytes read one byte per character, no decoding.
template <>
struct Stream<base::ByteString> {
  using Token = char32_t;
  static bool peek(const base::ByteString& s, char32_t& t) noexcept {
    if (s.null()) return false;
    t = static_cast<char32_t>(s.unsafeHead());
    return true;
  }
  static void advance(base::ByteString& s) noexcept { s = s.unsafeTail(); }
};

// Text read one code point per token.
template <>
struct Stream<base::Text> {
  using Token = char32_t;
  static bool peek(const base::Text& s, char32_t& t) noexcept {
    if (s.null()) return false;
    std::size_t w;
    t = base::decodeValidUtf8Char(s.data(), w);
    return true;
  }
  static void advance(base::Text& s) noexcept {
    std::size_t w;
    base::decodeValidUtf8Char(s.data(), w);
    s = s.unsafeSliceBytes(w, s.lengthBytes() - w, s.length() - 1);
  }
};

// Chunked bytes and text: the same tokens as their strict forms, across chunk boundaries.
template <>
struct Stream<base::LazyByteString> {
  using Token = char32_t;
  static bool peek(const base::LazyByteString& s, char32_t& t) {
    auto u = s.uncons();
    if (!u) return false;
    t = static_cast<char32_t>(u->first);
    return true;
  }
  static void advance(base::LazyByteString& s) { s = s.uncons()->second; }
};
template <>
struct Stream<base::LazyText> {
  using Token = char32_t;
  static bool peek(const base::LazyText& s, char32_t& t) {
    auto u = s.uncons();
    if (!u) return false;
    t = u->first;
    return true;
  }
  static void advance(base::LazyText& s) { s = s.uncons()->second; }
};

}  // namespace tessel
