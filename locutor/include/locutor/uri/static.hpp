#pragma once
// URI literals.
//
// uri<U"http://example.org/">() and relativeReference<U"../x">() are checked while the
// program is compiled (by a constexpr recogniser with the grammar's exact acceptance): an
// invalid text fails the compilation with "Invalid URI literal" (or "Invalid relative
// reference literal"). The record itself is built on first use and kept.
//
// staticURI and staticRelativeReference check a text when they run: an invalid text raises the
// program error "Invalid URI: " (or "Invalid relative reference: ") followed by the text,
// unchanged; the _uri and _relativeReference literal operators go through them.
#include <cstddef>
#include <string_view>

#include "base/export.hpp"
#include "locutor/detail/static_check.hpp"
#include "locutor/uri.hpp"

namespace locutor {

/// The URI of s; text that is not one raises "Invalid URI: " and the text.
FAMILY_EXPORT URI staticURI(std::u32string_view s);
/// The relative reference of s; other text raises "Invalid relative reference: " and the text.
FAMILY_EXPORT URI staticRelativeReference(std::u32string_view s);
namespace detail {
FAMILY_EXPORT URI staticURIUtf8(std::string_view s);
FAMILY_EXPORT URI staticRelativeReferenceUtf8(std::string_view s);
}  // namespace detail
/// The same on UTF-8 text (the message holds the text with each ill-formed part as U+FFFD).
template <Utf8Text S>
URI staticURI(const S& s) {
  return detail::staticURIUtf8(s);
}
template <Utf8Text S>
URI staticRelativeReference(const S& s) {
  return detail::staticRelativeReferenceUtf8(s);
}

/// A string literal as a template argument.
template <std::size_t N>
struct FixedText {
  char32_t s[N];
  consteval FixedText(const char32_t (&a)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = a[i];
  }
  constexpr std::u32string_view view() const { return {s, N - 1}; }
};

/// The URI of the literal S, checked while the program is compiled and parsed once.
template <FixedText S>
const URI& uri() {
  static_assert(detail::static_check::isURI(S.view()), "Invalid URI literal");
  static const URI u = staticURI(S.view());
  return u;
}
/// The relative reference of the literal S, checked while the program is compiled.
template <FixedText S>
const URI& relativeReference() {
  static_assert(detail::static_check::isRelativeReference(S.view()), "Invalid relative reference literal");
  static const URI u = staticRelativeReference(S.view());
  return u;
}

namespace literals {
/// U"http://example.org/"_uri, U"../x?y"_relativeReference
inline URI operator""_uri(const char32_t* s, std::size_t n) { return staticURI(std::u32string_view(s, n)); }
inline URI operator""_relativeReference(const char32_t* s, std::size_t n) {
  return staticRelativeReference(std::u32string_view(s, n));
}
/// "http://example.org/"_uri, "../x?y"_relativeReference
inline URI operator""_uri(const char* s, std::size_t n) { return detail::staticURIUtf8(std::string_view(s, n)); }
inline URI operator""_relativeReference(const char* s, std::size_t n) {
  return detail::staticRelativeReferenceUtf8(std::string_view(s, n));
}
}  // namespace literals

}  // namespace locutor
