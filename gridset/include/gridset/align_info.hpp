#pragma once
// Alignment measures: the width before the alignment character and, when it occurs, after it.
#include <cstdint>
#include <optional>
#include <string>

#include "base/export.hpp"
#include "base/monoid.hpp"
#include "base/semigroup.hpp"
#include "base/show.hpp"

namespace gridset {

/// The measure of a cell or a column at its alignment character.
struct AlignInfo {
  std::int64_t leftWidth = 0;
  std::optional<std::int64_t> rightWidth;
  friend bool operator==(const AlignInfo&, const AlignInfo&) = default;
};

/// Combines two measures: the larger left width, the larger present right width.
FAMILY_EXPORT AlignInfo combineAI(const AlignInfo& a, const AlignInfo& b) noexcept;
/// The aligned width: the left width, plus 1 and the right width when present (wrapping).
FAMILY_EXPORT std::int64_t widthAI(const AlignInfo& m) noexcept;
/// "AlignInfo 3 (Just 2)"; a negative left width is not parenthesised.
FAMILY_EXPORT std::string showAI(const AlignInfo& m);

}  // namespace gridset

template <>
struct base::Semigroup<gridset::AlignInfo> : base::SemigroupDefaults<gridset::AlignInfo> {
  static gridset::AlignInfo sappend(const gridset::AlignInfo& a, const gridset::AlignInfo& b) {
    return gridset::combineAI(a, b);
  }
};
template <>
struct base::Monoid<gridset::AlignInfo> : base::MonoidDefaults<gridset::AlignInfo> {
  static gridset::AlignInfo mempty() { return {}; }
};
template <>
struct base::Show<gridset::AlignInfo> {
  static void showsPrec(int d, const gridset::AlignInfo& m, std::string& out) {
    base::showCon(out, d, "AlignInfo", m.leftWidth, m.rightWidth);
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace gridset {
using base::operator<<;
}
