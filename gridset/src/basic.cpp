/*
 * Fits strings to n characters: a longer one is cut and then overwritten with the cut marks, a
 * shorter one is filled with spaces.
 */
#include <algorithm>

#include "gridset/primitives/basic.hpp"

namespace gridset::primitives::basic {

base::String applyMarkLeftWith(const CutMark& cm, base::String s) {
  const std::size_t m = std::min(s.size(), cm.leftMark.size());
  std::copy_n(cm.leftMark.begin(), m, s.begin());
  return s;
}

base::String applyMarkRightWith(const CutMark& cm, base::String s) {
  const std::size_t m = std::min(s.size(), cm.rightMark.size());
  // A mark longer than the string loses its front, so its outer end still lands on the string's
  // last character.
  std::copy(cm.rightMark.end() - static_cast<std::ptrdiff_t>(m), cm.rightMark.end(),
            s.end() - static_cast<std::ptrdiff_t>(m));
  return s;
}

base::String fitRightWith(const CutMark& cm, std::int64_t n, const base::String& s) {
  const auto len = static_cast<std::int64_t>(s.size());
  // With n at or below zero nothing is kept, and the mark, limited to the string's size, adds
  // nothing.
  if (len > n) return applyMarkRightWith(cm, n <= 0 ? base::String() : s.substr(0, static_cast<std::size_t>(n)));
  return fillEnd(U' ', n, s);
}

base::String fitLeftWith(const CutMark& cm, std::int64_t n, const base::String& s) {
  const auto len = static_cast<std::int64_t>(s.size());
  if (len > n) return applyMarkLeftWith(cm, n <= 0 ? base::String() : s.substr(static_cast<std::size_t>(len - n)));
  return fillStart(U' ', n, s);
}

base::String fitCenterWith(const CutMark& cm, std::int64_t n, const base::String& s) {
  const auto len = static_cast<std::int64_t>(s.size());
  if (n >= len) return fillCenterPrime(n, len, s);
  // For len 7 and n 4, h is 3 and q is 2, so characters 1 to 4, counted from 0, stay.
  const std::int64_t h = len / 2, q = detail::floorHalf(n);
  base::String kept;
  if (n > 0) {
    // The run of n characters from h − q (h − q ≥ 0 since n < len).
    kept = s.substr(static_cast<std::size_t>(h - q), static_cast<std::size_t>(n));
  }
  if (detail::wsub(len, n) == 1) return applyMarkLeftWith(cm, std::move(kept));
  // The left mark goes on last and wins where the two overlap.
  return applyMarkLeftWith(cm, applyMarkRightWith(cm, std::move(kept)));
}

}  // namespace gridset::primitives::basic
