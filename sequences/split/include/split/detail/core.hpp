#pragma once
// The compiled core of splitting input held in one piece: the typed faces find the delimiter's
// matches, and the core cuts the input at them and shapes the chunks under the policies, all as
// index ranges, so that every piece is a view of the input.
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/export.hpp"

namespace split {

/// What becomes of the matched delimiters.
enum class DelimPolicy { Drop, Keep, KeepLeft, KeepRight };
/// What happens between delimiters that follow each other directly.
enum class CondensePolicy { Condense, DropBlankFields, KeepBlankFields };
/// Whether a blank field at the start or end stays.
enum class EndPolicy { DropBlank, KeepBlank };

/// The constructor names ("Drop", "KeepBlankFields", ...).
FAMILY_EXPORT std::string_view policyName(DelimPolicy p);
FAMILY_EXPORT std::string_view policyName(CondensePolicy p);
FAMILY_EXPORT std::string_view policyName(EndPolicy p);

namespace detail {

/// Elements [begin, end) of the input.
struct Range {
  std::size_t begin, end;
};
/// The leftmost match starting at or after a position: where, and how many elements (at least
/// one); `at == npos` when there is none.
struct Match {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t at, length;
};
/// How the typed face finds matches in its input.
struct Finder {
  const void* input;
  Match (*find)(const void* input, std::size_t from);
};
struct Shape {
  DelimPolicy delim;
  CondensePolicy condense;
  EndPolicy init, fin;
};
/// The first c in s at or after `from`, or npos. Fields are mostly short: a few bytes are looked
/// at in place before memchr is called.
inline std::size_t findByte(std::string_view s, char c, std::size_t from) noexcept {
  const std::size_t n = s.size();
  const std::size_t near = n - from > 16 ? from + 16 : n;
  for (std::size_t i = from; i < near; ++i)
    if (s[i] == c) return i;
  if (near == n) return std::string_view::npos;
  const void* m = std::memchr(s.data() + near, c, n - near);
  return m ? static_cast<std::size_t>(static_cast<const char*>(m) - s.data()) : std::string_view::npos;
}
/// The first occurrence of sub (not empty) in s at or after `from`, or npos.
inline std::size_t findBytes(std::string_view s, std::string_view sub, std::size_t from) noexcept {
  if (sub.size() == 1) return findByte(s, sub[0], from);
  for (;;) {
    const std::size_t at = findByte(s, sub[0], from);
    if (at == std::string_view::npos || s.size() - at < sub.size()) return std::string_view::npos;
    std::size_t k = 1;
    while (k < sub.size() && s[at + k] == sub[k]) ++k;
    if (k == sub.size()) return at;
    from = at + 1;
  }
}

/// How many times sub (not empty) occurs in s without overlapping: the fields are counted
/// first, so that they are placed without regrowing (the search is cheaper than the copies).
inline std::size_t countBytes(std::string_view s, std::string_view sub) noexcept {
  std::size_t n = 0;
  if (sub.size() == 1) {
    for (char c : s) n += c == sub[0];
    return n;
  }
  for (std::size_t at = findBytes(s, sub, 0); at != std::string_view::npos; at = findBytes(s, sub, at + sub.size()))
    ++n;
  return n;
}

/// The pieces of an input of n elements as ranges. A delimiter of no elements (`empty`) matches
/// before every element and `f` is not used.
FAMILY_EXPORT std::vector<Range> splitRanges(std::size_t n, bool empty, const Finder& f, const Shape& s);

}  // namespace detail
}  // namespace split
