/* Byte routines under every short-text operation, callable from C. Apart from
 * packlet_is_valid_utf8, which accepts any bytes, each routine expects valid UTF-8 and
 * offsets on code-point boundaries; none allocates, fails or calls back. */
#ifndef PACKLET_CBITS_H
#define PACKLET_CBITS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Number of code points in buf[0..n). */
uint64_t packlet_length(const uint8_t* buf, uint64_t n);
/** Byte offset where code point i starts; n when there is no code point i. */
uint64_t packlet_index_ofs(const uint8_t* buf, uint64_t n, uint64_t i);
/** Byte offset where the code point i from the end (0 = the last) starts; n when there is none. */
uint64_t packlet_index_ofs_rev(const uint8_t* buf, uint64_t n, uint64_t i);
/** The code point whose bytes start at ofs. */
uint32_t packlet_ofs_cp(const uint8_t* buf, uint64_t ofs);
/** The code point whose bytes end just before ofs. */
uint32_t packlet_ofs_cp_rev(const uint8_t* buf, uint64_t ofs);
/** Code point i; all bits set when there is none. */
uint64_t packlet_index_cp(const uint8_t* buf, uint64_t n, uint64_t i);
/** Code point i counted from the end; all bits set when there is none. */
uint64_t packlet_index_cp_rev(const uint8_t* buf, uint64_t n, uint64_t i);
/** 0 valid, 1 invalid, -k when the buffer ends k bytes short inside its last sequence. */
int32_t packlet_is_valid_utf8(const uint8_t* buf, uint64_t n);
/** Number of leading bytes below 0x80. Reads no byte at or past n. */
uint64_t packlet_ascii_length(const uint8_t* buf, uint64_t n);
/** 1 when every byte is below 0x80 (and for n <= 1, unread), else 0. Reads no byte at or past n. */
int32_t packlet_is_ascii(const uint8_t* buf, uint64_t n);
/** Byte length of a zero-terminated modified-UTF-8 literal that needs no translation, or the
 *  negative of the length packlet_mutf8_trans will write. Safe on any bytes: nothing past the
 *  terminator is read, and a byte that starts no well-formed sequence is translated as U+FFFD. */
int64_t packlet_mutf8_strlen(const uint8_t* s);
/** Writes the literal as UTF-8 (C0 80 as 00, encoded surrogates and ill-formed bytes as
 *  EF BF BD) to dst. */
void packlet_mutf8_trans(const uint8_t* s, uint8_t* dst);

#ifdef __cplusplus
}
#endif

#endif /* PACKLET_CBITS_H */
