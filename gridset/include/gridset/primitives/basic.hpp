#pragma once
// Fills and fits of whole sequences: copies of a filler at the start, the end or both sides, and
// character strings cut to a width with their cut marks written over the kept ends.
#include <cstdint>
#include <string>

#include "base/export.hpp"
#include "base/utf8.hpp"
#include "gridset/columns.hpp"
#include "gridset/detail/arith.hpp"

namespace gridset::primitives::basic {

/// `n` spaces; empty when n ≤ 0.
inline base::String spaces(std::int64_t n) {
  return n <= 0 ? base::String() : base::String(static_cast<std::size_t>(n), U' ');
}

/// `l` after n − k copies of `x`; never shortened.
template <class L>
L fillStartPrime(const typename L::value_type& x, std::int64_t n, std::int64_t k, const L& l) {
  const std::int64_t d = detail::wsub(n, k);
  if (d <= 0) return l;
  L out(static_cast<std::size_t>(d), x);
  out.insert(out.end(), l.begin(), l.end());
  return out;
}
/// `l` after copies of `x` up to n elements; never shortened.
template <class L>
L fillStart(const typename L::value_type& x, std::int64_t n, const L& l) {
  return fillStartPrime(x, n, static_cast<std::int64_t>(l.size()), l);
}
/// Exactly n elements: `l` cut, or padded at the end with `x`.
template <class L>
L fillEnd(const typename L::value_type& x, std::int64_t n, const L& l) {
  if (n <= 0) return L();
  const auto want = static_cast<std::size_t>(n);
  if (l.size() >= want) return L(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(want));
  L out(l.begin(), l.end());
  out.resize(want, x);
  return out;
}
/// `l` centred between copies of `x`, the odd copy at the end; never shortened.
template <class L>
L fillBothPrime(const typename L::value_type& x, std::int64_t n, std::int64_t k, const L& l) {
  const std::int64_t d = detail::wsub(n, k);
  if (d <= 0) return l;
  const std::int64_t before = detail::floorHalf(d), after = d - before;
  L out(static_cast<std::size_t>(before), x);
  out.insert(out.end(), l.begin(), l.end());
  out.insert(out.end(), static_cast<std::size_t>(after), x);
  return out;
}
/// `fillBothPrime` with the length counted.
template <class L>
L fillBoth(const typename L::value_type& x, std::int64_t n, const L& l) {
  return fillBothPrime(x, n, static_cast<std::int64_t>(l.size()), l);
}

/// The space fills of character strings.
inline base::String fillLeft(std::int64_t n, const base::String& s) { return fillStart(U' ', n, s); }
inline base::String fillLeftPrime(std::int64_t n, std::int64_t k, const base::String& s) {
  return fillStartPrime(U' ', n, k, s);
}
inline base::String fillRight(std::int64_t n, const base::String& s) { return fillEnd(U' ', n, s); }
inline base::String fillCenter(std::int64_t n, const base::String& s) { return fillBoth(U' ', n, s); }
inline base::String fillCenterPrime(std::int64_t n, std::int64_t k, const base::String& s) {
  return fillBothPrime(U' ', n, k, s);
}

/// `s` with its first characters replaced by the left mark; the length is kept.
FAMILY_EXPORT base::String applyMarkLeftWith(const CutMark& cm, base::String s);
/// `s` with its last characters replaced by the end of the right mark; the length is kept.
FAMILY_EXPORT base::String applyMarkRightWith(const CutMark& cm, base::String s);
/// `s` kept from its start: padded at the end, or cut and marked there.
FAMILY_EXPORT base::String fitRightWith(const CutMark& cm, std::int64_t n, const base::String& s);
/// `s` kept from its end: padded at the start, or cut and marked there.
FAMILY_EXPORT base::String fitLeftWith(const CutMark& cm, std::int64_t n, const base::String& s);
/// `s` centred: padded on both sides, or cut on both sides and marked.
FAMILY_EXPORT base::String fitCenterWith(const CutMark& cm, std::int64_t n, const base::String& s);

}  // namespace gridset::primitives::basic
