/* binary32 bit-level routines, exported with C linkage. */
#include <stdint.h>

#define SIGN 0x80000000U
#define MAG 0x7FFFFFFFU
#define EXP 0x7F800000U
#define PAYLOAD 0x003FFFFFU
#define QNAN 0x7FC00000U
#define NEG_MAX_FINITE 0xFF7FFFFFU

static inline uint32_t bits_of(float x) {
  union {
    float value;
    uint32_t bits;
  } pun = {.value = x};
  return pun.bits;
}

static inline float from_bits(uint32_t u) {
  union {
    uint32_t bits;
    float value;
  } pun = {.bits = u};
  return pun.value;
}

static inline int32_t exponent_field(uint32_t u) { return (int32_t)((u >> 23) & 0xFF); }

/* For 1 and 1 + 2^-12 the exponent fields are 127, 127 and 115, so b = 126 - 115 = 11 and 12 bits
   agree. */
int32_t feqrelf(float x, float y) {
  if (x == y) return 24;
  uint32_t db = bits_of(x - y) & MAG;
  int32_t ex = exponent_field(bits_of(x));
  int32_t ey = exponent_field(bits_of(y));
  int32_t ed = exponent_field(db);
  int32_t sum = ex + ey - 1;
  int32_t b = (sum < 0 ? -1 : sum / 2) - ed;
  if (ed == 0) {
    /* The factor is 2^23, which lifts even the smallest subnormal, 2^-149, to the normal 2^-126,
       so its exponent field becomes readable. */
    float s = from_bits(db) * 8388608.0f;
    return b + 24 - exponent_field(bits_of(s));
  }
  if (b > 0) return b + 1;
  if (b < 0) return 0;
  /* With b = 0, 1 and 1.5 share an exponent and score 1, while 1 and 2 do not and score 0. */
  return ex == ey ? 1 : 0;
}

int32_t identicalf(float x, float y) { return bits_of(x) == bits_of(y) ? 1 : 0; }

float copysignf(float x, float y) { return from_bits((bits_of(x) & MAG) | (bits_of(y) & SIGN)); }

float ieeesuccf(float x) {
  uint32_t u = bits_of(x);
  if ((u & EXP) == EXP) {
    if (u == (SIGN | EXP)) return from_bits(NEG_MAX_FINITE);
    return x;
  }
  /* Adding 1 carries from a full significand into the exponent, so the largest finite value steps
     to infinity. */
  if ((u & SIGN) == 0) return from_bits(u + 1);
  if (u == SIGN) return from_bits(1);
  return from_bits(u - 1);
}

/* Flipping the sign before and after turns the step up into a step down; a NaN gets its own sign
   back. */
float ieeepredf(float x) { return from_bits(bits_of(ieeesuccf(from_bits(bits_of(x) ^ SIGN))) ^ SIGN); }

float ieeemeanf(float x, float y) {
  if ((x >= 0 && y >= 0) || (x <= 0 && y <= 0)) {
    uint32_t m = (bits_of(x) & MAG) + (bits_of(y) & MAG);
    return from_bits((bits_of(x) & SIGN) | (m >> 1));
  }
  return from_bits(QNAN);
}

/* Payload bits above the low 22 are dropped. */
float mknanf(uint32_t payload) { return from_bits((payload & PAYLOAD) | QNAN); }

uint32_t getnanf(float x) { return bits_of(x) & PAYLOAD; }
