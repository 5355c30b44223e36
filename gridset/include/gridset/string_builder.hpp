#pragma once
// The output interface of every layout: a monoid that can be made from a string, a character,
// a packed text and a run of one character.
//
//   template <> struct gridset::StringBuilderOps<Out> : StringBuilderDefaults<Out> {
//     static Out mempty();
//     static void append(Out& acc, const Out& x);    // acc <> x, in place
//     static Out stringB(std::u32string_view s);      // required
//     static Out charB(char32_t c);                   // required
//     // textB, replicateCharB: defaulted from stringB and charB
//   };
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/export.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "gridset/detail/arith.hpp"

namespace gridset {

/// The StringBuilder table of B; specialised per output type.
template <class B>
struct StringBuilderOps;

/// Defaults of the table: `textB` through `stringB`, `replicateCharB` through `charB`.
template <class B>
struct StringBuilderDefaults {
  static B textB(const base::Text& t) { return StringBuilderOps<B>::stringB(t.unpack()); }
  static B replicateCharB(std::int64_t n, char32_t c) {
    B acc = StringBuilderOps<B>::mempty();
    if (n <= 0) return acc;
    const B one = StringBuilderOps<B>::charB(c);
    for (std::int64_t i = 0; i < n; ++i) StringBuilderOps<B>::append(acc, one);
    return acc;
  }
};

/// B is an output type of the layout.
template <class B>
concept StringBuilder = requires(B& acc, const B& x, std::u32string_view s, char32_t c, const base::Text& t) {
  { StringBuilderOps<B>::mempty() } -> std::same_as<B>;
  StringBuilderOps<B>::append(acc, x);
  { StringBuilderOps<B>::stringB(s) } -> std::same_as<B>;
  { StringBuilderOps<B>::charB(c) } -> std::same_as<B>;
  { StringBuilderOps<B>::textB(t) } -> std::same_as<B>;
  { StringBuilderOps<B>::replicateCharB(std::int64_t{}, c) } -> std::same_as<B>;
};

/// The output of a string's characters.
template <StringBuilder B>
B stringB(std::u32string_view s) {
  return StringBuilderOps<B>::stringB(s);
}
/// The output of one character.
template <StringBuilder B>
B charB(char32_t c) {
  return StringBuilderOps<B>::charB(c);
}
/// The output of a packed text.
template <StringBuilder B>
B textB(const base::Text& t) {
  return StringBuilderOps<B>::textB(t);
}
/// `c` repeated `n` times.
template <StringBuilder B>
B replicateCharB(std::int64_t n, char32_t c) {
  return StringBuilderOps<B>::replicateCharB(n, c);
}
/// `n` spaces.
template <StringBuilder B>
B spacesB(std::int64_t n) {
  return StringBuilderOps<B>::replicateCharB(n, U' ');
}
/// The spaces left of `n` columns when `k` are taken (n − k, saturating).
template <StringBuilder B>
B remSpacesBPrime(std::int64_t n, std::int64_t k) {
  return StringBuilderOps<B>::replicateCharB(detail::wsub(n, k), U' ');
}

/// Character strings; surrogates are kept.
template <>
struct StringBuilderOps<base::String> {
  static base::String mempty() { return {}; }
  static void append(base::String& acc, const base::String& x) { acc += x; }
  static base::String stringB(std::u32string_view s) { return base::String(s); }
  static base::String charB(char32_t c) { return base::String(1, c); }
  static base::String textB(const base::Text& t) { return t.unpack(); }
  static base::String replicateCharB(std::int64_t n, char32_t c) {
    return n <= 0 ? base::String() : base::String(static_cast<std::size_t>(n), c);
  }
};

/// Packed text; surrogates become U+FFFD.
template <>
struct StringBuilderOps<base::Text> {
  static base::Text mempty() { return {}; }
  static void append(base::Text& acc, const base::Text& x) { acc = acc + x; }
  static base::Text stringB(std::u32string_view s) { return base::Text::pack(s); }
  static base::Text charB(char32_t c) { return base::Text::singleton(c); }
  static base::Text textB(const base::Text& t) { return t; }
  static base::Text replicateCharB(std::int64_t n, char32_t c) {
    if (n <= 0) return {};
    return base::Text::replicate(static_cast<std::size_t>(n), base::Text::singleton(c));
  }
};

namespace detail {
/// Characters into UTF-8: surrogates and values past the code space as U+FFFD.
FAMILY_EXPORT void appendChars(std::string& out, std::u32string_view s);
}  // namespace detail

/// UTF-8 bytes; surrogates become U+FFFD.
template <>
struct StringBuilderOps<std::string> {
  static std::string mempty() { return {}; }
  static void append(std::string& acc, const std::string& x) { acc += x; }
  static std::string stringB(std::u32string_view s) {
    std::string out;
    detail::appendChars(out, s);
    return out;
  }
  static std::string charB(char32_t c) { return stringB(std::u32string_view(&c, 1)); }
  static std::string textB(const base::Text& t) { return t.toUtf8(); }
  static std::string replicateCharB(std::int64_t n, char32_t c) {
    if (n <= 0) return {};
    if (c < 0x80) return std::string(static_cast<std::size_t>(n), static_cast<char>(c));
    const std::string one = charB(c);
    std::string out;
    out.reserve(one.size() * static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) out += one;
    return out;
  }
};

namespace detail {
/// Characters into packed-text output: surrogates and values past the code space as U+FFFD.
FAMILY_EXPORT void appendChars(base::TextBuilder& b, std::u32string_view s);
/// n spaces (none when n ≤ 0), written in runs.
FAMILY_EXPORT void appendSpaces(base::TextBuilder& b, std::int64_t n);
}  // namespace detail

/// The packed-text builder; surrogates become U+FFFD. Builders are moved, never copied.
template <>
struct StringBuilderOps<base::TextBuilder> {
  static base::TextBuilder mempty() { return {}; }
  static void append(base::TextBuilder& acc, const base::TextBuilder& x) { acc.append(x); }
  static base::TextBuilder stringB(std::u32string_view s) {
    base::TextBuilder b;
    detail::appendChars(b, s);
    return b;
  }
  static base::TextBuilder charB(char32_t c) { return stringB(std::u32string_view(&c, 1)); }
  static base::TextBuilder textB(const base::Text& t) {
    base::TextBuilder b;
    b.append(t);
    return b;
  }
  static base::TextBuilder replicateCharB(std::int64_t n, char32_t c) {
    base::TextBuilder b;
    if (c == U' ') {
      detail::appendSpaces(b, n);
    } else {
      const base::TextBuilder one = charB(c);
      for (std::int64_t i = 0; i < n; ++i) b.append(one);
    }
    return b;
  }
};

/// The string-prepending function: every value the layout builds only puts characters in front
/// of its argument, so it is kept as those characters and applied once, however many pieces were
/// combined (no chain of closures, no stack growth on big tables).
struct Endo {
  base::String front;
  /// The characters, then `rest`.
  base::String appEndo(std::u32string_view rest = {}) const {
    base::String out;
    out.reserve(front.size() + rest.size());
    out.append(front).append(rest);
    return out;
  }
};

/// Composition: `f <> g` puts f's characters in front of g's.
template <>
struct StringBuilderOps<Endo> {
  static Endo mempty() { return {}; }
  static void append(Endo& acc, const Endo& x) { acc.front += x.front; }
  static Endo stringB(std::u32string_view s) { return {base::String(s)}; }
  static Endo charB(char32_t c) { return {base::String(1, c)}; }
  static Endo textB(const base::Text& t) { return {t.unpack()}; }
  /// A count of 0 or less is the identity.
  static Endo replicateCharB(std::int64_t n, char32_t c) {
    return {n <= 0 ? base::String() : base::String(static_cast<std::size_t>(n), c)};
  }
};

/// Appends `x` to `acc` through the output type's combination.
template <StringBuilder B>
void appendB(B& acc, const B& x) {
  StringBuilderOps<B>::append(acc, x);
}

}  // namespace gridset
