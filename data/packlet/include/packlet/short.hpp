#pragma once
// The public face of short text: the value and its operations, with the thin compositions
// callers reach for by their list names.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "packlet/internal.hpp"

namespace packlet {

/// The same as fromString.
inline ShortText pack(std::u32string_view s) { return fromString(s); }
inline ShortText pack(std::string_view utf8) { return fromString(utf8); }
/// The same as toString.
inline std::u32string unpack(const ShortText& t) { return toString(t); }
/// The first n code points.
inline ShortText take(std::int64_t n, const ShortText& t) { return splitAt(n, t).first; }
/// All but the first n code points.
inline ShortText drop(std::int64_t n, const ShortText& t) { return splitAt(n, t).second; }
/// The last n code points.
inline ShortText takeEnd(std::int64_t n, const ShortText& t) { return splitAtEnd(n, t).second; }
/// All but the last n code points.
inline ShortText dropEnd(std::int64_t n, const ShortText& t) { return splitAtEnd(n, t).first; }

/// The prefix whose characters satisfy p.
template <class P>
ShortText takeWhile(const P& p, const ShortText& t) {
  return span(p, t).first;
}
/// All after that prefix.
template <class P>
ShortText dropWhile(const P& p, const ShortText& t) {
  return span(p, t).second;
}
/// The suffix whose characters satisfy p.
template <class P>
ShortText takeWhileEnd(const P& p, const ShortText& t) {
  return spanEnd(p, t).second;
}
/// All before that suffix.
template <class P>
ShortText dropWhileEnd(const P& p, const ShortText& t) {
  return spanEnd(p, t).first;
}
/// span with the negation of p.
template <class P>
std::pair<ShortText, ShortText> break_(const P& p, const ShortText& t) {
  return span([&p](char32_t c) { return !p(c); }, t);
}
/// spanEnd with the negation of p.
template <class P>
std::pair<ShortText, ShortText> breakEnd(const P& p, const ShortText& t) {
  return spanEnd([&p](char32_t c) { return !p(c); }, t);
}
/// Some character satisfies p.
template <class P>
bool any(const P& p, const ShortText& t) {
  return find(p, t).has_value();
}
/// The character at i, or absent.
inline std::optional<char32_t> indexAt(const ShortText& t, std::int64_t i) { return indexMaybe(t, i); }

}  // namespace packlet
