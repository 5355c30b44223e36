#pragma once
// The compiled core of splitting input held in one piece: the typed faces find the delimiter's
// matches, and the core cuts the input at them and shapes the chunks under the policies, all as
// index ranges, so that every piece is a view of the input.
#include <cstddef>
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
/// The pieces of an input of n elements as ranges. A delimiter of no elements (`empty`) matches
/// before every element and `f` is not used.
FAMILY_EXPORT std::vector<Range> splitRanges(std::size_t n, bool empty, const Finder& f, const Shape& s);

}  // namespace detail
}  // namespace split
