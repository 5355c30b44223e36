/* binary64 bit-level routines, exported with C linkage. */
#include <stdint.h>

#define SIGN 0x8000000000000000ULL
#define MAG 0x7FFFFFFFFFFFFFFFULL
#define EXP 0x7FF0000000000000ULL
#define PAYLOAD 0x0007FFFFFFFFFFFFULL
#define QNAN 0x7FF8000000000000ULL
#define NEG_MAX_FINITE 0xFFEFFFFFFFFFFFFFULL

static inline uint64_t bits_of(double x) {
  union {
    double value;
    uint64_t bits;
  } pun = {.value = x};
  return pun.bits;
}

static inline double from_bits(uint64_t u) {
  union {
    uint64_t bits;
    double value;
  } pun = {.bits = u};
  return pun.value;
}

static inline int64_t exponent_field(uint64_t u) { return (int64_t)((u >> 52) & 0x7FF); }

/* Counts agreeing significand bits, 0 to 53, from how far the exponent of the difference lies
   below the operands' mean exponent. For 1 and 1 + 2^-26 the fields are 1023, 1023 and 997, so b =
   1022 - 997 = 25 and the result is 26. */
int32_t feqrel(double x, double y) {
  /* Also settles equal infinities, whose difference would be NaN. */
  if (x == y) return 53;
  uint64_t db = bits_of(x - y) & MAG;
  int64_t ex = exponent_field(bits_of(x));
  int64_t ey = exponent_field(bits_of(y));
  int64_t ed = exponent_field(db);
  int64_t sum = ex + ey - 1;
  /* floor division: only ex = ey = 0 makes the sum negative (-1). */
  int64_t b = (sum < 0 ? -1 : sum / 2) - ed;
  if (ed == 0) {
    /* Subnormal difference: scaling by 2^52 is exact and yields a normal value. */
    double s = from_bits(db) * 4503599627370496.0;
    /* For 0 and 2^-1074, b is -1 and s is 2^-1022 with field 1, giving 51. */
    return (int32_t)(b + 53 - exponent_field(bits_of(s)));
  }
  if (b > 0) return (int32_t)(b + 1);
  if (b < 0) return 0;
  return ex == ey ? 1 : 0;
}

int32_t identical(double x, double y) { return bits_of(x) == bits_of(y) ? 1 : 0; }

double copysign(double x, double y) { return from_bits((bits_of(x) & MAG) | (bits_of(y) & SIGN)); }

double ieeesucc(double x) {
  uint64_t u = bits_of(x);
  if ((u & EXP) == EXP) {
    if (u == (SIGN | EXP)) return from_bits(NEG_MAX_FINITE);
    return x;
  }
  if ((u & SIGN) == 0) return from_bits(u + 1);
  if (u == SIGN) return from_bits(1);
  /* For negative values a smaller pattern is a greater number; the smallest negative subnormal
     steps to -0. */
  return from_bits(u - 1);
}

double ieeepred(double x) { return from_bits(bits_of(ieeesucc(from_bits(bits_of(x) ^ SIGN))) ^ SIGN); }

double ieeemean(double x, double y) {
  if ((x >= 0 && y >= 0) || (x <= 0 && y <= 0)) {
    /* Both magnitudes are below 2^63, so the sum cannot overflow. Halving it averages exponents
       too: 1 and 4 give 2. */
    uint64_t m = (bits_of(x) & MAG) + (bits_of(y) & MAG);
    return from_bits((bits_of(x) & SIGN) | (m >> 1));
  }
  return from_bits(QNAN);
}

double mknan(uint64_t payload) { return from_bits((payload & PAYLOAD) | QNAN); }

uint64_t getnan(double x) { return bits_of(x) & PAYLOAD; }
