/* The byte routines driven from C, through the C header alone. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "packlet/cbits.h"

/* One row of the validator table: want is 0 for well-formed bytes, 1 for malformed ones, and minus
   the number of bytes still missing when the input ends inside a character. */
struct valid_case {
  const char* bytes;
  uint64_t n;
  int32_t want;
};

/* Returns 0 when every case holds, else the source line of the first that does not. */
int packlet_c_check(void) {
  /* Missing bytes are counted from the length the lead byte asks for, even if a byte already
     present cannot continue it: E0 41 wants -1, while the full-length E0 41 41 wants 1. */
  static const struct valid_case cases[] = {
      {"", 0, 0},
      {"\xC3", 1, -1},
      {"\xE2", 1, -2},
      {"\xE2\x82", 2, -1},
      {"\xF0\x9F\x98", 3, -1},
      {"\xE0\x41", 2, -1},
      {"\xE0\x41\x41", 3, 1},
      {"\xC0\x80", 2, 1},
      {"\xC1\xBF", 2, 1},
      {"\xE0\x9F\xBF", 3, 1},
      {"\xED\xA0\x80", 3, 1},
      {"\xF0\x8F\xBF\xBF", 4, 1},
      {"\xF4\x90\x80\x80", 4, 1},
      {"\xF5\x80\x80\x80", 4, 1},
      {"\x80", 1, 1},
      {"\xFF", 1, 1},
      {"\xEF\xBF\xBD", 3, 0},
      {"\xF4\x8F\xBF\xBF", 4, 0},
      {"\xED\x9F\xBF", 3, 0},
      {"a\xC3\xA9\xF0\x9F\x98\x80", 7, 0},
  };
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k)
    if (packlet_is_valid_utf8((const uint8_t*)cases[k].bytes, cases[k].n) != cases[k].want) return __LINE__;

  const uint8_t ea[] = {0xC3, 0xA9, 0x61};
  if (packlet_length(ea, 3) != 2) return __LINE__;
  if (packlet_index_ofs(ea, 3, 0) != 0 || packlet_index_ofs(ea, 3, 1) != 2 || packlet_index_ofs(ea, 3, 2) != 3)
    return __LINE__;
  /* Counted from the end, a character that is not there also gives n, since 0 is a real offset. */
  if (packlet_index_ofs_rev(ea, 3, 0) != 2 || packlet_index_ofs_rev(ea, 3, 1) != 0 ||
      packlet_index_ofs_rev(ea, 3, 2) != 3)
    return __LINE__;
  if (packlet_index_cp(ea, 3, 0) != 0xE9 || packlet_index_cp(ea, 3, 1) != 0x61 ||
      packlet_index_cp(ea, 3, 2) != UINT64_MAX)
    return __LINE__;
  if (packlet_index_cp_rev(ea, 3, 0) != 0x61 || packlet_index_cp_rev(ea, 3, 1) != 0xE9) return __LINE__;
  /* The backward reader takes the offset just past a character and the forward one its first byte,
     so offset 2 serves both. */
  if (packlet_ofs_cp_rev(ea, 2) != 0xE9 || packlet_ofs_cp(ea, 2) != 0x61) return __LINE__;

  if (packlet_length(ea, 0) != 0 || packlet_index_cp(ea, 0, 0) != UINT64_MAX ||
      packlet_index_cp_rev(ea, 0, 0) != UINT64_MAX || packlet_is_ascii(ea, 0) != 1 || packlet_ascii_length(ea, 0) != 0)
    return __LINE__;

  uint8_t nine[9];
  memset(nine, 'a', sizeof nine);
  nine[8] = 0x80;
  if (packlet_is_ascii(nine, 9) != 0 || packlet_ascii_length(nine, 9) != 8) return __LINE__;
  /* ea[0] is C3, yet the answer is 1: in well-formed text a lone byte must be ASCII. */
  if (packlet_is_ascii(ea, 1) != 1) return __LINE__; /* the one-byte shortcut */

  uint8_t out[8];
  if (packlet_mutf8_strlen((const uint8_t*)"abc") != 3) return __LINE__;
  if (packlet_mutf8_strlen((const uint8_t*)"") != 0) return __LINE__;
  /* The minus sign says the bytes must be rewritten, and the size is the length afterwards: a, a
     zero byte and b. */
  if (packlet_mutf8_strlen((const uint8_t*)"a\xC0\x80"
                                           "b") != -3)
    return __LINE__;
  packlet_mutf8_trans((const uint8_t*)"a\xC0\x80"
                                      "b",
                      out);
  if (memcmp(out, "a\0b", 3) != 0) return __LINE__;
  /* A surrogate becomes U+FFFD, also three bytes long, so only the sign tells that a translation
     is needed. */
  if (packlet_mutf8_strlen((const uint8_t*)"\xED\xA0\x80") != -3) return __LINE__;
  packlet_mutf8_trans((const uint8_t*)"\xED\xA0\x80", out);
  if (memcmp(out, "\xEF\xBF\xBD", 3) != 0) return __LINE__;
  return 0;
}
