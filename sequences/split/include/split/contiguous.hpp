#pragma once
// Splitting input held in one piece: a span of elements, or UTF-8 text in a std::string_view.
// Every piece is a view into the input (nothing is copied); the splitter's policies act as on
// lazy lists. UTF-8 is split by code point, decoded as base::fromUtf8 does (an ill-formed part
// is one U+FFFD), so that a delimiter never matches inside a character.
//
//   std::vector<std::string_view> f = split::splitOn(",", "a,b,,c");        // "a" "b" "" "c"
//   auto w = split::split(split::startsWithOneOf("ACS"), "ACamelCaseString");  // "A" "Camel" ...
//   std::vector<std::string> owned = split::toStrings(f);
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/export.hpp"
#include "split/detail/core.hpp"
#include "split/internals.hpp"

namespace split {

namespace detail {
template <class T>
Shape shapeOf(const Splitter<T>& s) {
  return {s.delimPolicy, s.condensePolicy, s.initBlankPolicy, s.finalBlankPolicy};
}
template <class T>
struct SpanInput {
  const std::vector<std::function<bool(const T&)>>* predicates;
  std::span<const T> xs;
  static Match find(const void* p, std::size_t from) {
    const SpanInput& in = *static_cast<const SpanInput*>(p);
    const auto& ps = *in.predicates;
    const std::size_t k = ps.size(), n = in.xs.size();
    for (std::size_t i = from; i < n && n - i >= k; ++i) {
      std::size_t j = 0;
      while (j < k && ps[j](in.xs[i + j])) ++j;
      if (j == k) return {i, k};
    }
    return {Match::npos, 0};
  }
};
}  // namespace detail

/// The pieces of contiguous elements under s, as views into xs.
template <class T>
std::vector<std::span<const T>> split(const Splitter<T>& s, std::span<const T> xs) {
  const detail::SpanInput<T> in{&s.delimiter.predicates, xs};
  const auto rs = detail::splitRanges(xs.size(), s.delimiter.predicates.empty(),
                                      detail::Finder{&in, &detail::SpanInput<T>::find}, detail::shapeOf(s));
  std::vector<std::span<const T>> out;
  out.reserve(rs.size());
  for (const auto& r : rs) out.push_back(xs.subspan(r.begin, r.end - r.begin));
  return out;
}

/// The pieces of UTF-8 text under a splitter of code points, as views into xs.
FAMILY_EXPORT std::vector<std::string_view> split(const Splitter<char32_t>& s, std::string_view xs);

// Ready-made splitters of code points from UTF-8 text.
FAMILY_EXPORT Splitter<char32_t> oneOf(std::string_view elts);
FAMILY_EXPORT Splitter<char32_t> onSublist(std::string_view sub);
FAMILY_EXPORT Splitter<char32_t> startsWith(std::string_view sub);
FAMILY_EXPORT Splitter<char32_t> startsWithOneOf(std::string_view elts);
FAMILY_EXPORT Splitter<char32_t> endsWith(std::string_view sub);
FAMILY_EXPORT Splitter<char32_t> endsWithOneOf(std::string_view elts);

/// The fields between occurrences of sub: n delimiters give n + 1 pieces.
FAMILY_EXPORT std::vector<std::string_view> splitOn(std::string_view sub, std::string_view xs);
/// The fields between any of the characters of elts.
FAMILY_EXPORT std::vector<std::string_view> splitOneOf(std::string_view elts, std::string_view xs);
/// The fields, each ended by an occurrence of sub.
FAMILY_EXPORT std::vector<std::string_view> endBy(std::string_view sub, std::string_view xs);
/// The fields, each ended by any of the characters of elts.
FAMILY_EXPORT std::vector<std::string_view> endByOneOf(std::string_view elts, std::string_view xs);
/// The fields between the characters that satisfy p.
template <class P>
std::vector<std::string_view> splitWhen(P p, std::string_view xs) {
  return split(dropDelims(whenElt<char32_t>(std::move(p))), xs);
}
/// The non-blank runs between characters that satisfy p.
template <class P>
std::vector<std::string_view> wordsBy(P p, std::string_view xs) {
  return split(dropBlanks(dropDelims(whenElt<char32_t>(std::move(p)))), xs);
}
/// The lines ended by characters that satisfy p.
template <class P>
std::vector<std::string_view> linesBy(P p, std::string_view xs) {
  return split(dropFinalBlank(dropDelims(whenElt<char32_t>(std::move(p)))), xs);
}

// ---------------------------------------------------------------------------
// Pieces as strings

/// Each piece copied into its own string.
FAMILY_EXPORT std::vector<std::string> toStrings(const std::vector<std::string_view>& pieces);
/// A piece of code points in UTF-8 (a surrogate or a value past U+10FFFF as U+FFFD).
FAMILY_EXPORT std::string toString(const List<char32_t>& piece);
/// Each piece of code points in UTF-8.
FAMILY_EXPORT std::vector<std::string> toStrings(const List<List<char32_t>>& pieces);
/// UTF-8 text as a list of its code points (decoded as base::fromUtf8 does), to split lazily.
FAMILY_EXPORT List<char32_t> codePoints(std::string_view utf8);

}  // namespace split
