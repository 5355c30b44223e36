#pragma once
// The input types a parser reads: code-point strings, token lists, bytes and text, strict and
// chunked. Each gives its first token (peek) and drops it in place (advance).

#include <span>
#include <string_view>

#include "base/bytestring.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tessel/detail/fwd.hpp"

namespace tessel {

// A code-point string; the caller's string must outlive the run and any input kept from it.
template <>
struct Stream<std::u32string_view> {
  using Token = char32_t;
  static bool peek(const std::u32string_view& s, char32_t& t) noexcept {
    if (s.empty()) return false;
    t = s.front();
    return true;
  }
  static void advance(std::u32string_view& s) noexcept { s.remove_prefix(1); }
};

// A list of tokens of any type; the caller's storage must outlive the run.
template <class T>
struct Stream<std::span<const T>> {
  using Token = T;
  static bool peek(const std::span<const T>& s, T& t) {
    if (s.empty()) return false;
    t = s.front();
    return true;
  }
  static void advance(std::span<const T>& s) noexcept { s = s.subspan(1); }
};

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
