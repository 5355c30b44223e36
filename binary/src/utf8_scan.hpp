#pragma once
// Well-formed UTF-8 recognised 16 bytes at a time, so that text that is well-formed (all but
// always) goes to and from the wire as one copy of its bytes.
//
// A block holding only ASCII, two-byte forms and their continuation bytes is decided from three
// masks; a block with a longer form or anything else is walked form by form, with the same
// rules as base::decodeUtf8Char.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace binary::detail {

#if defined(__SSE2__)
// The block of the m (1..16) bytes at p + i, where `avail` bytes are readable from p + i: the
// 16 bytes there when readable, else the 16 that end with the block's last byte when they lie
// at or after p, else a copy padded with zeros. mask() gives a byte class's bits for the block's
// bytes only, bit k for byte i + k.
class Utf8Block {
 public:
  Utf8Block(const std::uint8_t* p, std::size_t i, std::size_t m, std::size_t avail) noexcept
      : in_(m == 16 ? 0xFFFFu : (1u << m) - 1) {
    if (avail >= 16) {
      v_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    } else if (i + m >= 16) {
      v_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + m - 16));
      shift_ = static_cast<unsigned>(16 - m);
    } else {
      alignas(16) std::uint8_t b[16] = {};
      std::memcpy(b, p + i, m);
      v_ = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
    }
  }
  unsigned in() const noexcept { return in_; }
  unsigned mask(__m128i bytes) const noexcept {
    return (static_cast<unsigned>(_mm_movemask_epi8(bytes)) >> shift_) & in_;
  }
  // Bytes 0x80..0xFF.
  unsigned high() const noexcept { return mask(v_); }
  // Continuation bytes, 0x80..0xBF.
  unsigned continuation() const noexcept { return mask(_mm_cmplt_epi8(v_, signedByte(0xC0))); }
  // First bytes of two-byte forms, 0xC2..0xDF.
  unsigned lead2() const noexcept {
    return mask(_mm_and_si128(_mm_cmpgt_epi8(v_, signedByte(0xC1)), _mm_cmplt_epi8(v_, signedByte(0xE0))));
  }

 private:
  static __m128i signedByte(int b) noexcept { return _mm_set1_epi8(static_cast<char>(b)); }
  __m128i v_;
  unsigned shift_ = 0;
  unsigned in_;
};
// Set bits of a block's mask, from a table of bytes: without the POPCNT instruction in the
// baseline, std::popcount is a library call.
struct BitsSetTable {
  std::uint8_t of[256];
  constexpr BitsSetTable() : of() {
    for (unsigned v = 0; v < 256; ++v) of[v] = static_cast<std::uint8_t>(std::popcount(v));
  }
};
inline constexpr BitsSetTable kBitsSet{};
inline std::size_t bitsSet16(unsigned x) noexcept { return kBitsSet.of[x & 0xFFu] + kBitsSet.of[x >> 8]; }
#endif

// Whether the `len` bytes at p are well-formed UTF-8; if so, `count` is their number of code
// points. `avail` (at least len) bytes are readable from p: blocks are loaded past len when
// they can be, and the bytes there are ignored.
inline bool wellFormedUtf8(const std::uint8_t* p, std::size_t len, std::size_t avail, std::size_t& count) noexcept {
#if defined(__SSE2__)
  std::size_t i = 0, continuations = 0;
  // 1 where the byte at i must continue a two-byte form whose first byte ended the last block.
  unsigned carry = 0;
  while (i < len) {
    const std::size_t m = len - i < 16 ? len - i : 16;
    const Utf8Block block(p, i, m, avail - i);
    const unsigned high = block.high();
    if (high == 0) {
      if (carry) return false;
      i += m;
      continue;
    }
    const unsigned cont = block.continuation();
    const unsigned lead2 = block.lead2();
    if ((cont | lead2) == high) {
      // Each continuation byte right after a first byte C2..DF, and each such byte before one.
      if (cont != (((lead2 << 1) | carry) & block.in())) return false;
      carry = (lead2 >> (m - 1)) & 1u;
      continuations += bitsSet16(cont);
      i += m;
      continue;
    }
    // Form by form from the first byte of the form that holds byte i.
    const std::size_t stop = i + m;
    i -= carry;
    carry = 0;
    while (i < stop) {
      const base::Utf8Decoded d =
          base::decodeUtf8Char(reinterpret_cast<const char*>(p + i), reinterpret_cast<const char*>(p + len));
      if (!d.valid) return false;
      continuations += d.length - 1u;
      i += d.length;
    }
  }
  if (carry) return false;
  count = len - continuations;
  return true;
#else
  (void)avail;
  return base::validateUtf8Count(std::string_view(reinterpret_cast<const char*>(p), len), count);
#endif
}

// The bytes taken by the first n (> 0) characters at p read as the wire's reader splits them (a
// form's length from its first byte alone), or false when they are not all among the `avail`
// bytes at p. Continuation bytes only ever follow the first byte of their form in well-formed
// text, so the n-th character starts at the n-th byte that is not one.
inline bool extentOfCharacters(const std::uint8_t* p, std::size_t avail, std::size_t n, std::size_t& len) noexcept {
  std::size_t i = 0, left = n;
#if defined(__SSE2__)
  while (i < avail) {
    const std::size_t m = avail - i < 16 ? avail - i : 16;
    const Utf8Block block(p, i, m, avail - i);
    const unsigned in = m == 16 ? 0xFFFFu : (1u << m) - 1;
    unsigned starts = ~block.continuation() & in;
    const std::size_t here = bitsSet16(starts);
    if (here < left) {
      left -= here;
      i += m;
      continue;
    }
    while (--left != 0) starts &= starts - 1;
    i += static_cast<std::size_t>(std::countr_zero(starts));
    break;
  }
#else
  for (; i < avail; ++i)
    if (!base::isUtf8Continuation(p[i]) && --left == 0) break;
#endif
  if (i >= avail) return false;
  const std::uint8_t b = p[i];
  const std::size_t width = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (width > avail - i) return false;
  len = i + width;
  return true;
}

}  // namespace binary::detail
