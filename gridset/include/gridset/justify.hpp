#pragma once
// Justification: words filled greedily into lines of a width, every line but the last
// stretched to the width by widening its gaps.
#include <cstdint>
#include <string>
#include <vector>

#include "base/export.hpp"
#include "base/show.hpp"
#include "base/utf8.hpp"
#include "gridset/detail/arith.hpp"

namespace gridset {

/// One laid-out line: its length with single spaces, its word count and its words.
struct Line {
  std::int64_t lineLength = 0;
  std::int64_t lineWordCount = 0;
  std::vector<base::String> lineWords;
  friend bool operator==(const Line&, const Line&) = default;
};

/// The state of the fitting pass; words and lines most recent first.
struct FitState {
  std::int64_t fitStateLineLen = 0;
  std::int64_t fitStateWordCount = 0;
  std::vector<base::String> fitStateWords;
  std::vector<Line> fitStateLines;
};

/// `total` split into `count` parts differing by at most one, the larger first (floor division).
template <class F>
auto dimorphicSummandsBy(F f, std::int64_t total, std::int64_t count) {
  using T = decltype(f(std::int64_t{}));
  std::vector<T> out;
  if (count == 0) return out;
  const std::int64_t q = detail::floorDiv(total, count);
  const std::int64_t r = detail::wsub(total, detail::wmul(q, count));
  const std::int64_t larger = r, smaller = detail::wsub(count, r);
  if (larger > 0) out.insert(out.end(), static_cast<std::size_t>(larger), f(detail::wadd(q, 1)));
  if (smaller > 0) out.insert(out.end(), static_cast<std::size_t>(smaller), f(q));
  return out;
}
/// `dimorphicSummandsBy` with the parts themselves.
FAMILY_EXPORT std::vector<std::int64_t> dimorphicSummands(std::int64_t total, std::int64_t count);

/// The same parts with larger and smaller interleaved, larger first; a count of 0 raises the
/// division-by-zero `base::ArithException`.
template <class F>
auto mixedDimorphicSummandsBy(F f, std::int64_t total, std::int64_t count) {
  using T = decltype(f(std::int64_t{}));
  const std::int64_t q = detail::floorDiv(total, count);
  std::int64_t large = detail::wsub(total, detail::wmul(q, count)), small = detail::wsub(count, large);
  std::vector<T> out;
  const T big = f(detail::wadd(q, 1)), little = f(q);
  // A side that has run out (or, for a negative count, never had parts) ends the pairing.
  while (large > 0 && small > 0) {
    out.push_back(big);
    out.push_back(little);
    --large, --small;
  }
  if (large > 0) out.insert(out.end(), static_cast<std::size_t>(large), big);
  if (small > 0 && large <= 0) out.insert(out.end(), static_cast<std::size_t>(small), little);
  return out;
}

/// Greedy first fit: a word joins the line unless it would make it longer than `width`.
FAMILY_EXPORT std::vector<Line> fitWords(std::int64_t width, const std::vector<base::String>& words);
/// One line stretched to `width` by its gaps; a single word, or a line already as long, stays.
FAMILY_EXPORT base::String concatPadLine(std::int64_t width, const Line& line);
/// The words as justified lines; the last line is never stretched.
FAMILY_EXPORT std::vector<base::String> justify(std::int64_t width, const std::vector<base::String>& words);
/// `justify` of the words of `text` (split at white space).
FAMILY_EXPORT std::vector<base::String> justifyText(std::int64_t width, std::u32string_view text);

}  // namespace gridset

template <>
struct base::Show<gridset::Line> {
  static void showsPrec(int d, const gridset::Line& l, std::string& out) {
    base::showParen(out, d >= 11, [&] {
      out.append("Line {lineLength = ").append(std::to_string(l.lineLength));
      out.append(", lineWordCount = ").append(std::to_string(l.lineWordCount));
      out.append(", lineWords = ");
      base::showsPrec(0, l.lineWords, out);
      out.push_back('}');
    });
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace gridset {
using base::operator<<;
}
