/* The byte routines of short text. Plain loops: they sit under every text operation. */
#include "packlet/cbits.h"

#include <string.h>

/* The top bit of each of eight bytes. A word that shares no bit with it is all ASCII, whatever the
   byte order. */
#define ASCII_MASK UINT64_C(0x8080808080808080)

static inline int is_cont(uint8_t b) { return (b & 0xC0) == 0x80; }

/* Width from the lead byte alone; meaningful on valid UTF-8 only. */
static inline uint64_t lead_width(uint8_t b) {
  if (b < 0x80) return 1;
  switch (b >> 4) {
    case 0xE:
      return 3;
    case 0xF:
      return 4;
    default:
      return 2;
  }
}

static inline uint32_t decode_at(const uint8_t* p) {
  const uint32_t b0 = p[0];
  if (b0 < 0x80) return b0;
  switch (b0 >> 4) {
    case 0xE:
      return ((b0 & 0x0F) << 12) | ((uint32_t)(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    case 0xF:
      return ((b0 & 0x07) << 18) | ((uint32_t)(p[1] & 0x3F) << 12) | ((uint32_t)(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    default:
      return ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
  }
}

/* Each code point has exactly one byte that is not a continuation byte, so counting those counts
   code points. */
uint64_t packlet_length(const uint8_t* buf, uint64_t n) {
  uint64_t count = 0;
  for (uint64_t j = 0; j < n; ++j) count += !is_cont(buf[j]);
  return count;
}

uint64_t packlet_index_ofs(const uint8_t* buf, uint64_t n, uint64_t i) {
  if (n == 0 || i == 0) return 0;
  if (n <= i) return n;
  uint64_t ofs = 0;
  for (;;) {
    ofs += lead_width(buf[ofs]);
    if (i == 1) return ofs;
    --i;
    /* Past the end, or a lead byte whose width overshoots it: no such code point. */
    if (ofs >= n || i >= n - ofs) return n;
  }
}

/* Gives the offset where the i-th code point from the end starts, 0 being the last one, or n when
   there are too few. */
uint64_t packlet_index_ofs_rev(const uint8_t* buf, uint64_t n, uint64_t i) {
  if (n <= i) return n;
  uint64_t ofs = n;
  for (;;) {
    /* ofs is at least 1 here. Each branch looks one byte further back only after the previous one
       has shown that the byte exists, so nothing before buf is read. */
    if (buf[ofs - 1] < 0x80 || ofs < 2)
      ofs -= 1;
    else if (!is_cont(buf[ofs - 2]) || ofs < 3)
      ofs -= 2;
    else if (!is_cont(buf[ofs - 3]) || ofs < 4)
      ofs -= 3;
    else
      ofs -= 4;
    if (i == 0) return ofs;
    --i;
    /* At this point i + 1 more code points are wanted from ofs bytes, so ofs <= i cannot be met.
       Returning also keeps ofs above 0 for the next read. */
    if (ofs <= i) return n;
  }
}

uint32_t packlet_ofs_cp(const uint8_t* buf, uint64_t ofs) { return decode_at(buf + ofs); }

/* Decodes the code point that ends just before ofs, which must be a boundary above 0 in valid
   UTF-8. */
uint32_t packlet_ofs_cp_rev(const uint8_t* buf, uint64_t ofs) {
  const uint32_t c = buf[ofs - 1];
  if (c < 0x80) return c;
  const uint32_t b1 = buf[ofs - 2];
  /* Bit 0x40 is set in a lead byte and clear in a continuation byte, so it tells where the
     sequence starts. C3 A9 gives (3 << 6) | 0x29 = 0xE9. */
  if (b1 & 0x40) return ((b1 & 0x3F) << 6) | (c & 0x3F);
  const uint32_t b2 = buf[ofs - 3];
  if (b2 & 0x40) return ((b2 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (c & 0x3F);
  const uint32_t b3 = buf[ofs - 4];
  return ((b3 & 0x07) << 18) | ((b2 & 0x3F) << 12) | ((b1 & 0x3F) << 6) | (c & 0x3F);
}

uint64_t packlet_index_cp(const uint8_t* buf, uint64_t n, uint64_t i) {
  const uint64_t ofs = packlet_index_ofs(buf, n, i);
  /* Decoded values fit in 32 bits, so UINT64_MAX cannot be mistaken for a character. */
  return ofs < n ? (uint64_t)decode_at(buf + ofs) : UINT64_MAX;
}

uint64_t packlet_index_cp_rev(const uint8_t* buf, uint64_t n, uint64_t i) {
  const uint64_t ofs = packlet_index_ofs_rev(buf, n, i);
  return ofs < n ? (uint64_t)decode_at(buf + ofs) : UINT64_MAX;
}

static inline uint64_t load64(const uint8_t* p);

/* Returns 0 for valid input, 1 for ill-formed input, and minus the number of missing bytes when
   the input ends inside a sequence. E2 82 at the end gives 2 - 3 = -1; the bytes present in such a
   tail are not examined. */
int32_t packlet_is_valid_utf8(const uint8_t* buf, uint64_t n) {
  uint64_t i = 0;
  while (i < n) {
    const uint8_t c = buf[i];
    if (c < 0x80) {
      i += 1;
      /* Runs of ASCII go eight bytes at a time. */
      while (i + 8 <= n && (load64(buf + i) & ASCII_MASK) == 0) i += 8;
    } else if ((c & 0xE0) == 0xC0) {
      /* C0 and C1 could only encode values below 0x80, which have a one-byte form. */
      if ((c & 0x1E) == 0) return 1;
      if (i + 1 >= n) return -1;
      if (!is_cont(buf[i + 1])) return 1;
      i += 2;
    } else if ((c & 0xF0) == 0xE0) {
      if (i + 2 >= n) return (int32_t)(n - i) - 3;
      const uint8_t b1 = buf[i + 1];
      if (!is_cont(b1)) return 1;
      /* E0 followed by 80..9F is an overlong form of a value below U+0800. */
      if (((c & 0x0F) | (b1 & 0x20)) == 0) return 1;
      /* ED followed by A0..BF would encode a surrogate. */
      if (c == 0xED && (b1 & 0x20)) return 1;
      if (!is_cont(buf[i + 2])) return 1;
      i += 3;
    } else if ((c & 0xFC) == 0xF0) {
      if (i + 3 >= n) return (int32_t)(n - i) - 4;
      const uint8_t b1 = buf[i + 1];
      if (!is_cont(b1)) return 1;
      /* F0 followed by 80..8F is an overlong form of a value below U+10000. */
      if (((c & 0x03) | (b1 & 0x30)) == 0) return 1;
      if (!is_cont(buf[i + 2]) || !is_cont(buf[i + 3])) return 1;
      i += 4;
    } else if (c == 0xF4) {
      if (i + 3 >= n) return (int32_t)(n - i) - 4;
      /* After F4 the second byte may only be 80..8F, which keeps the value at or below U+10FFFF. */
      if ((buf[i + 1] & 0xF0) != 0x80) return 1;
      if (!is_cont(buf[i + 2]) || !is_cont(buf[i + 3])) return 1;
      i += 4;
    } else {
      return 1;
    }
  }
  return 0;
}

static inline uint64_t load64(const uint8_t* p) {
  uint64_t w;
  /* memcpy allows the load from any address, aligned or not. */
  memcpy(&w, p, sizeof w);
  return w;
}

/* Returns the length of the leading ASCII run. The word loop stops before the first word with a
   high bit, and the byte loop then finds the exact place in it. */
uint64_t packlet_ascii_length(const uint8_t* buf, uint64_t n) {
  uint64_t j = 0;
  if (n >= 8) {
    const uint64_t whole = n & ~(uint64_t)7;
    while (j < whole && (load64(buf + j) & ASCII_MASK) == 0) j += 8;
  }
  while (j < n && buf[j] < 0x80) ++j;
  return j;
}

int32_t packlet_is_ascii(const uint8_t* buf, uint64_t n) {
  /* A valid text of one byte can only be ASCII, so this answer relies on valid UTF-8. */
  if (n <= 1) return 1;
  const uint64_t whole = n & ~(uint64_t)7;
  for (uint64_t j = 0; j < whole; j += 8)
    if (load64(buf + j) & ASCII_MASK) return 0;
  /* The last zero to seven bytes land in a zeroed word, so the unused part adds no high bits. */
  uint64_t tail = 0;
  memcpy(&tail, buf + whole, (size_t)(n - whole));
  return (tail & ASCII_MASK) == 0;
}

/* One step of a zero-terminated literal at a lead position. Continuation bytes are looked at one
 * by one, so the terminator stops a cut sequence and nothing past it is read. Sets *in to the
 * bytes taken and *out to the bytes written; the answer says how they are written. */
enum mutf8_step { MUTF8_COPY, MUTF8_ZERO, MUTF8_REPLACE };

static enum mutf8_step mutf8_step_at(const uint8_t* s, uint64_t* in, uint64_t* out) {
  const uint8_t c = s[0];
  if (c < 0x80) {
    *in = *out = 1;
    return MUTF8_COPY;
  }
  /* C0 80 is how a zero-terminated literal spells U+0000. It must be caught before the range tests
     below, which exclude C0. */
  if (c == 0xC0 && s[1] == 0x80) {
    *in = 2, *out = 1;
    return MUTF8_ZERO;
  }
  uint64_t w = 0;
  /* The allowed range of the second byte. E0, F0 and F4 narrow it, to shut out overlong forms and
     values above U+10FFFF. */
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    w = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    w = 3;
    if (c == 0xE0) lo = 0xA0;
  } else if (c >= 0xF0 && c <= 0xF4) {
    w = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  }
  /* An encoded surrogate (ED A0..BF xx) is a whole sequence that becomes U+FFFD. */
  if (w != 0 && s[1] >= lo && s[1] <= hi) {
    /* A terminator is not a continuation byte, so k stops on it and the sequence counts as cut. */
    uint64_t k = 2;
    while (k < w && is_cont(s[k])) ++k;
    if (k == w) {
      *in = w;
      *out = (c == 0xED && (s[1] & 0x20)) ? 3 : w;
      return (c == 0xED && (s[1] & 0x20)) ? MUTF8_REPLACE : MUTF8_COPY;
    }
  }
  /* Not well formed: the lead byte alone becomes U+FFFD. */
  *in = 1, *out = 3;
  return MUTF8_REPLACE;
}

int64_t packlet_mutf8_strlen(const uint8_t* s) {
  uint64_t j = 0, len = 0, in, out;
  int changed = 0;
  while (s[j] != 0) {
    if (mutf8_step_at(s + j, &in, &out) != MUTF8_COPY) changed = 1;
    j += in;
    len += out;
  }
  /* The sign tells the caller what to do: j >= 0 means the bytes can be copied as they are, a
     negative result is minus the size after translation. The bytes 61 C0 80 give -2. */
  return changed ? -(int64_t)len : (int64_t)j;
}

/* dst must have room for the size that packlet_mutf8_strlen reports. Both walk with the same step
   function, so the sizes agree; no terminator is written. */
void packlet_mutf8_trans(const uint8_t* s, uint8_t* dst) {
  uint64_t j = 0, in, out;
  while (s[j] != 0) {
    switch (mutf8_step_at(s + j, &in, &out)) {
      case MUTF8_COPY:
        memcpy(dst, s + j, in);
        break;
      case MUTF8_ZERO:
        dst[0] = 0;
        break;
      case MUTF8_REPLACE:
        dst[0] = 0xEF, dst[1] = 0xBF, dst[2] = 0xBD;
        break;
    }
    dst += out;
    j += in;
  }
}
