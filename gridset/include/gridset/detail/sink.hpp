#pragma once
// Where a cell is written piece by piece: straight into the output's buffer for character
// strings, packed text and the prepending function, through the interface for any other output.
// Runs of spaces are whole pieces.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "gridset/string_builder.hpp"

namespace gridset::detail {

/// Well-formed UTF-8 decoded onto out.
FAMILY_EXPORT void appendValidUtf8(base::String& out, std::string_view s);

// Every sink also takes `utf8(s)`: well-formed UTF-8 bytes, written as their code points.
template <class B>
struct Sink {
  B acc = StringBuilderOps<B>::mempty();
  void string(std::u32string_view s) { StringBuilderOps<B>::append(acc, StringBuilderOps<B>::stringB(s)); }
  void utf8(std::string_view s) { string(base::fromUtf8(s)); }
  void text(const base::Text& t) { StringBuilderOps<B>::append(acc, StringBuilderOps<B>::textB(t)); }
  void spaces(std::int64_t n) {
    if (n > 0) StringBuilderOps<B>::append(acc, StringBuilderOps<B>::replicateCharB(n, U' '));
  }
  void out(const B& b) { StringBuilderOps<B>::append(acc, b); }
  B finish() { return std::move(acc); }
};

template <>
struct Sink<base::String> {
  base::String acc;
  void string(std::u32string_view s) { acc.append(s); }
  void utf8(std::string_view s) { appendValidUtf8(acc, s); }
  void text(const base::Text& t) {
    for (char32_t c : t) acc.push_back(c);
  }
  void spaces(std::int64_t n) {
    if (n > 0) acc.append(static_cast<std::size_t>(n), U' ');
  }
  void out(const base::String& b) { acc.append(b); }
  base::String finish() { return std::move(acc); }
};

template <>
struct Sink<Endo> {
  Sink<base::String> s;
  void string(std::u32string_view v) { s.string(v); }
  void utf8(std::string_view v) { s.utf8(v); }
  void text(const base::Text& t) { s.text(t); }
  void spaces(std::int64_t n) { s.spaces(n); }
  void out(const Endo& b) { s.out(b.front); }
  Endo finish() { return Endo{s.finish()}; }
};

/// Packed text and its builder: written into one builder.
struct TextSink {
  base::TextBuilder acc;
  void string(std::u32string_view s) { appendChars(acc, s); }
  void utf8(std::string_view s) { acc.appendUtf8(s); }
  void text(const base::Text& t) { acc.append(t); }
  void spaces(std::int64_t n) {
    // The padding of a cell is short: one copy from a run, no call.
    static constexpr std::string_view run = "                                ";
    if (n <= 0) return;
    if (n <= static_cast<std::int64_t>(run.size()))
      acc.appendAscii(run.substr(0, static_cast<std::size_t>(n)));
    else
      appendSpaces(acc, n);
  }
};

template <>
struct Sink<base::Text> : TextSink {
  void out(const base::Text& b) { acc.append(b); }
  base::Text finish() { return acc.toText(); }
};

template <>
struct Sink<base::TextBuilder> : TextSink {
  void out(const base::TextBuilder& b) { acc.append(b); }
  base::TextBuilder finish() { return std::move(acc); }
};

/// UTF-8 bytes: cells of UTF-8 text are copied as they are. The string is grown ahead of what
/// is written (`size` bytes of it are output so far), so that the many small copies of cells,
/// padding and glue are made in place: an append to a std::string is a call, and a memcpy call,
/// each.
template <>
struct Sink<std::string> {
  std::string buf;
  std::size_t size = 0;

  void string(std::u32string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] < 0x80) ++i;
    char* d = room(s.size() * 4);
    for (std::size_t k = 0; k < i; ++k) d[k] = static_cast<char>(s[k]);
    d += i;
    for (; i < s.size(); ++i) d += base::encodeUtf8Char(s[i], d);
    size = static_cast<std::size_t>(d - buf.data());
  }
  [[gnu::always_inline]] void utf8(std::string_view s) {
    const std::size_t n = s.size();
    char* d = room(n);
    const char* p = s.data();
    // Short copies as two overlapping fixed-size moves, which compile to plain loads and stores.
    if (n > 16) {
      std::memcpy(d, p, n);
    } else if (n >= 8) {
      std::memcpy(d, p, 8);
      std::memcpy(d + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(d, p, 4);
      std::memcpy(d + n - 4, p + n - 4, 4);
    } else if (n > 0) {
      d[0] = p[0];
      d[n / 2] = p[n / 2];
      d[n - 1] = p[n - 1];
    }
    size += n;
  }
  void text(const base::Text& t) { utf8(t.utf8()); }
  [[gnu::always_inline]] void spaces(std::int64_t n) {
    if (n <= 0) return;
    const auto k = static_cast<std::size_t>(n);
    if (k <= 16) {
      // A whole run of 16 is stored (the room is there) and the size moves by k.
      static constexpr char run[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
      std::memcpy(room(16), run, 16);
    } else {
      std::memset(room(k), ' ', k);
    }
    size += k;
  }
  void out(const std::string& b) { utf8(b); }
  /// Room for n more bytes.
  void reserveMore(std::size_t n) { room(n); }
  std::string finish() {
    buf.resize(size);
    size = 0;
    return std::move(buf);
  }

 private:
  // Where n more bytes go.
  char* room(std::size_t n) {
    if (buf.size() - size < n) grow(n);
    return buf.data() + size;
  }
  FAMILY_EXPORT void grow(std::size_t n);
};

}  // namespace gridset::detail
