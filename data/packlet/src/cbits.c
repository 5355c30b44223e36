/* The byte routines of short text. Plain loops: they sit under every text operation. */
#include "packlet/cbits.h"

#include <string.h>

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

uint64_t packlet_index_ofs_rev(const uint8_t* buf, uint64_t n, uint64_t i) {
  if (n <= i) return n;
  uint64_t ofs = n;
  for (;;) {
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
    if (ofs <= i) return n;
  }
}

uint32_t packlet_ofs_cp(const uint8_t* buf, uint64_t ofs) { return decode_at(buf + ofs); }

uint32_t packlet_ofs_cp_rev(const uint8_t* buf, uint64_t ofs) {
  const uint32_t c = buf[ofs - 1];
  if (c < 0x80) return c;
  const uint32_t b1 = buf[ofs - 2];
  if (b1 & 0x40) return ((b1 & 0x3F) << 6) | (c & 0x3F);
  const uint32_t b2 = buf[ofs - 3];
  if (b2 & 0x40) return ((b2 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (c & 0x3F);
  const uint32_t b3 = buf[ofs - 4];
  return ((b3 & 0x07) << 18) | ((b2 & 0x3F) << 12) | ((b1 & 0x3F) << 6) | (c & 0x3F);
}

uint64_t packlet_index_cp(const uint8_t* buf, uint64_t n, uint64_t i) {
  const uint64_t ofs = packlet_index_ofs(buf, n, i);
  return ofs < n ? (uint64_t)decode_at(buf + ofs) : UINT64_MAX;
}

uint64_t packlet_index_cp_rev(const uint8_t* buf, uint64_t n, uint64_t i) {
  const uint64_t ofs = packlet_index_ofs_rev(buf, n, i);
  return ofs < n ? (uint64_t)decode_at(buf + ofs) : UINT64_MAX;
}

static inline uint64_t load64(const uint8_t* p);

int32_t packlet_is_valid_utf8(const uint8_t* buf, uint64_t n) {
  uint64_t i = 0;
  while (i < n) {
    const uint8_t c = buf[i];
    if (c < 0x80) {
      i += 1;
      /* Runs of ASCII go eight bytes at a time. */
      while (i + 8 <= n && (load64(buf + i) & ASCII_MASK) == 0) i += 8;
    } else if ((c & 0xE0) == 0xC0) {
      if ((c & 0x1E) == 0) return 1;
      if (i + 1 >= n) return -1;
      if (!is_cont(buf[i + 1])) return 1;
      i += 2;
    } else if ((c & 0xF0) == 0xE0) {
      if (i + 2 >= n) return (int32_t)(n - i) - 3;
      const uint8_t b1 = buf[i + 1];
      if (!is_cont(b1)) return 1;
      if (((c & 0x0F) | (b1 & 0x20)) == 0) return 1;
      if (c == 0xED && (b1 & 0x20)) return 1;
      if (!is_cont(buf[i + 2])) return 1;
      i += 3;
    } else if ((c & 0xFC) == 0xF0) {
      if (i + 3 >= n) return (int32_t)(n - i) - 4;
      const uint8_t b1 = buf[i + 1];
      if (!is_cont(b1)) return 1;
      if (((c & 0x03) | (b1 & 0x30)) == 0) return 1;
      if (!is_cont(buf[i + 2]) || !is_cont(buf[i + 3])) return 1;
      i += 4;
    } else if (c == 0xF4) {
      if (i + 3 >= n) return (int32_t)(n - i) - 4;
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
  memcpy(&w, p, sizeof w);
  return w;
}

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
  if (n <= 1) return 1;
  const uint64_t whole = n & ~(uint64_t)7;
  for (uint64_t j = 0; j < whole; j += 8)
    if (load64(buf + j) & ASCII_MASK) return 0;
  uint64_t tail = 0;
  memcpy(&tail, buf + whole, (size_t)(n - whole));
  return (tail & ASCII_MASK) == 0;
}

int64_t packlet_mutf8_strlen(const uint8_t* s) {
  if (s[0] == 0) return 0;
  uint64_t j = 0;
  int64_t zeros = 0;
  int surrogate = 0;
  while (s[j] != 0) {
    const uint8_t c = s[j];
    if (c == 0xC0 && s[j + 1] == 0x80) ++zeros;
    if (c == 0xED && (s[j + 1] & 0x20)) surrogate = 1;
    j += lead_width(c);
  }
  if (zeros == 0 && !surrogate) return (int64_t)j;
  return zeros - (int64_t)j;
}

void packlet_mutf8_trans(const uint8_t* s, uint8_t* dst) {
  uint64_t j = 0;
  while (s[j] != 0) {
    const uint8_t c = s[j];
    if (c < 0x80) {
      *dst++ = c;
      j += 1;
    } else if ((c >> 4) == 0xE) {
      if (c == 0xED && (s[j + 1] & 0x20)) {
        *dst++ = 0xEF;
        *dst++ = 0xBF;
        *dst++ = 0xBD;
      } else {
        memcpy(dst, s + j, 3);
        dst += 3;
      }
      j += 3;
    } else if ((c >> 4) == 0xF) {
      memcpy(dst, s + j, 4);
      dst += 4;
      j += 4;
    } else {
      if (c == 0xC0 && s[j + 1] == 0x80) {
        *dst++ = 0;
      } else {
        dst[0] = c;
        dst[1] = s[j + 1];
        dst += 2;
      }
      j += 2;
    }
  }
}
