#pragma once
// Where a cell is written piece by piece: straight into the output's buffer for character
// strings, packed text and the prepending function, through the interface for any other output.
// Runs of spaces are whole pieces.
#include <cstdint>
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

/// UTF-8 bytes: cells of UTF-8 text are copied as they are.
template <>
struct Sink<std::string> {
  std::string acc;
  void string(std::u32string_view s) { appendChars(acc, s); }
  void utf8(std::string_view s) { acc.append(s); }
  void text(const base::Text& t) { acc.append(t.utf8()); }
  void spaces(std::int64_t n) {
    // The padding of a cell is short: copied from a run rather than filled.
    static constexpr std::string_view run = "                                ";
    if (n <= 0) return;
    if (n <= static_cast<std::int64_t>(run.size()))
      acc.append(run.data(), static_cast<std::size_t>(n));
    else
      acc.append(static_cast<std::size_t>(n), ' ');
  }
  void out(const std::string& b) { acc.append(b); }
  std::string finish() { return std::move(acc); }
};

}  // namespace gridset::detail
