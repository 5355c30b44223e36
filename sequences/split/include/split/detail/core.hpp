#pragma once
// The compiled core of splitting input held in one piece: the typed faces find the delimiter's
// matches, and the core cuts the input at them and shapes the chunks under the policies, all as
// index ranges, so that every piece is a view of the input.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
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
/// Bit i set where byte p[i] equals the byte repeated in c, for the 64 bytes at p.
inline std::uint64_t equalBits(const char* p, __m128i c) noexcept {
  const auto bits = [&](int k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    return std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))));
  };
  return bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
}
/// Whether the k bytes at a and b agree (k small: a delimiter's inner bytes).
inline bool sameBytes(const char* a, const char* b, std::size_t k) noexcept {
  for (std::size_t j = 0; j < k; ++j)
    if (a[j] != b[j]) return false;
  return true;
}

/// Calls at(i) for each occurrence of sub (not empty) in s, leftmost first, the search going on
/// after each one (occurrences do not overlap). 64 positions are looked at a time, as the bits of
/// where the delimiter's first and last bytes stand: a field's length then costs nothing, and
/// fields of irregular length mispredict no branch of their own.
template <class F>
void forEachMatch(std::string_view s, std::string_view sub, F&& at) {
  const char* const p = s.data();
  const std::size_t n = s.size(), k = sub.size();
  if (k > n) return;
  const std::size_t starts = n - k + 1;  // the positions a match may start at
  const __m128i first = _mm_set1_epi8(sub[0]);
  std::size_t i = 0;
  if (k == 1) {
    for (; i + 64 <= starts; i += 64)
      for (std::uint64_t m = equalBits(p + i, first); m; m &= m - 1) at(i + std::size_t(__builtin_ctzll(m)));
    for (; i < n; ++i)
      if (p[i] == sub[0]) at(i);
    return;
  }
  const __m128i last = _mm_set1_epi8(sub[k - 1]);
  std::size_t from = 0;  // where the next match may start
  for (; i + 64 <= starts; i += 64)
    for (std::uint64_t m = equalBits(p + i, first) & equalBits(p + i + k - 1, last); m; m &= m - 1) {
      const std::size_t c = i + std::size_t(__builtin_ctzll(m));
      if (c < from || !sameBytes(p + c + 1, sub.data() + 1, k - 2)) continue;
      at(c);
      from = c + k;
    }
  for (i = i > from ? i : from; i < starts; ++i)
    if (sameBytes(p + i, sub.data(), k)) {
      at(i);
      i += k - 1;
    }
}

/// How many times sub (not empty) occurs in s without overlapping: the fields are counted
/// first, so that they are placed without regrowing (the search is cheaper than the copies).
inline std::size_t countBytes(std::string_view s, std::string_view sub) noexcept {
  std::size_t n = 0;
  if (sub.size() > 1) {
    forEachMatch(s, sub, [&n](std::size_t) { ++n; });
    return n;
  }
  // One byte: 16 at a time, each lane counting up to 255 before the lanes are summed.
  const char* const p = s.data();
  const __m128i c = _mm_set1_epi8(sub[0]), zero = _mm_setzero_si128();
  std::size_t i = 0;
  while (s.size() - i >= 16) {
    const std::size_t blocks = (s.size() - i) / 16 < 255 ? (s.size() - i) / 16 : 255;
    __m128i lanes = zero;
    for (std::size_t b = 0; b < blocks; ++b, i += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), c));
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    n += std::size_t(_mm_cvtsi128_si64(sums)) + std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
  for (; i < s.size(); ++i) n += p[i] == sub[0];
  return n;
}

/// Appends to out the fields of s between occurrences of sub (not empty), each as the piece
/// (base + begin, length): n occurrences give n + 1 fields, the last running to the end of s.
/// The cut is forced inline so that a caller's build at -O2 places a field without a call.
template <class Out, class E>
void appendFields(std::string_view s, std::string_view sub, Out& out, const E* base) {
  struct Cut {
    Out& out;
    const E* base;
    std::size_t from, k;
    [[gnu::always_inline]] void operator()(std::size_t at) {
      out.emplace_back(base + from, at - from);
      from = at + k;
    }
  } cut{out, base, 0, sub.size()};
  forEachMatch(s, sub, cut);
  out.emplace_back(base + cut.from, s.size() - cut.from);
}

/// The pieces of an input of n elements as ranges. A delimiter of no elements (`empty`) matches
/// before every element and `f` is not used.
FAMILY_EXPORT std::vector<Range> splitRanges(std::size_t n, bool empty, const Finder& f, const Shape& s);

}  // namespace detail
}  // namespace split
