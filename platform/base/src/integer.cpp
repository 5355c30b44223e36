// Integer, Natural and Rational: the compiled parts (division, conversions, display).
#include "base/integer.hpp"

#include <cmath>
#include <functional>

namespace base {

namespace detail {
void throwDivideByZero() { throw ArithException(ArithException::DivideByZero); }
void throwZeroDenominator() { throw ArithException(ArithException::RatioZeroDenominator); }
}  // namespace detail

void Natural::throwUnderflow() { throw ArithException(ArithException::Underflow); }

// The fraction is cut off toward zero, so -2.7 gives -2. NaN and the infinities have no integer
// value and must be stopped before GMP sees them.
Integer::Integer(double d) {
  if (!std::isfinite(d)) error("Integer: conversion of a non-finite double");
  mpz_set_d(v_.get_mpz_t(), d);
}

// Takes a 128-bit two's complement pattern, with the sign told separately. For a negative value,
// subtracting from zero modulo 2^128 yields the magnitude: -5 arrives as 2^128 - 5 and gives 5.
// Even -2^127 works, because its magnitude fits the unsigned type.
void Integer::setWide(UInt128 bits, bool negative) {
  UInt128 mag = negative ? (static_cast<UInt128>(0) - bits) : bits;
  std::uint64_t words[2] = {static_cast<std::uint64_t>(mag), static_cast<std::uint64_t>(mag >> 64)};
  // The -1 means least significant word first, matching the order in words. mpz_import produces no
  // negative numbers, so the sign is applied afterwards.
  mpz_import(v_.get_mpz_t(), 2, -1, sizeof(std::uint64_t), 0, 0, words);
  if (negative) mpz_neg(v_.get_mpz_t(), v_.get_mpz_t());
}

// Gives the value modulo 2^128 in two's complement; higher limbs are dropped. GMP stores sign and
// magnitude, hence the negation at the end: -1 becomes all one bits. The shift by 64 relies on
// 64-bit limbs.
UInt128 Integer::low128() const noexcept {
  mpz_srcptr p = v_.get_mpz_t();
  UInt128 m = 0;
  std::size_t n = mpz_size(p);
  if (n > 0) m = mpz_getlimbn(p, 0);
  if (n > 1) m |= static_cast<UInt128>(mpz_getlimbn(p, 1)) << 64;
  return signum() < 0 ? static_cast<UInt128>(0) - m : m;
}

std::size_t Integer::hash() const noexcept {
  mpz_srcptr p = v_.get_mpz_t();
  // The start is 0, 1 or 2 for negative, zero or positive, so x and -x differ from the outset
  // although their limbs are the same.
  std::size_t h = static_cast<std::size_t>(mpz_sgn(p) + 1);
  for (std::size_t i = 0, n = mpz_size(p); i < n; ++i)
    h ^= std::hash<std::uint64_t>{}(mpz_getlimbn(p, i)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

// Accepts an optional '-' followed by at least one digit of the base, with letters in either case.
// A '+', a prefix such as "0x" or a lone "-" gives nullopt.
std::optional<Integer> Integer::fromString(std::string_view text, int base) {
  if (base < 2 || base > 36) return std::nullopt;
  std::size_t i = 0;
  bool neg = false;
  if (i < text.size() && text[i] == '-') neg = true, ++i;
  if (i == text.size()) return std::nullopt;
  // Checked here because mpz_set_str ignores white space and would take "1 2" as 12. The check
  // also refuses an embedded NUL, which would cut the string short at c_str().
  for (std::size_t j = i; j < text.size(); ++j) {
    char c = text[j];
    // 'f' becomes 15, which passes in base 16 but not in base 10; 99 exceeds every permitted base
    // and so marks a non-digit.
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'z' ? c - 'a' + 10
            : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                   : 99;
    if (v >= base) return std::nullopt;
  }
  std::string digits(text.substr(i));
  Integer r;
  if (mpz_set_str(r.get_mpz_t(), digits.c_str(), base) != 0) return std::nullopt;
  if (neg) mpz_neg(r.get_mpz_t(), r.get_mpz_t());
  return r;
}

std::string Integer::toString(int base) const {
  std::string out;
  if (base == 10) {
    showInteger(0, *this, out);
    return out;
  }
  // mpz_sizeinbase leaves out the sign and may be one too high, so two more places cover the sign
  // and the NUL, and the string is then cut to its real length.
  out.resize(mpz_sizeinbase(get_mpz_t(), base) + 2);
  mpz_get_str(out.data(), base, get_mpz_t());
  out.resize(std::char_traits<char>::length(out.data()));
  return out;
}

// Appends to out without clearing it. A negative number is put in parentheses when d is above 6:
// -5 gives "(-5)" for 7 but "-5" for 6.
void showInteger(int d, const Integer& x, std::string& out) {
  mpz_srcptr p = x.get_mpz_t();
  bool paren = d > 6 && mpz_sgn(p) < 0;
  if (paren) out.push_back('(');
  if (mpz_fits_slong_p(p)) {
    // The common case: no GMP string conversion.
    long v = mpz_get_si(p);
    if (v < 0) {
      out.push_back('-');
      // Negating in unsigned arithmetic also works for the least long, whose negation would
      // overflow as a signed value.
      showUnsignedInt(0UL - static_cast<unsigned long>(v), out);
    } else {
      showUnsignedInt(static_cast<unsigned long>(v), out);
    }
  } else {
    // Digits written straight into out: sign + digits + NUL at most.
    std::size_t start = out.size();
    out.resize(start + mpz_sizeinbase(p, 10) + 2);
    mpz_get_str(out.data() + start, 10, p);
    out.resize(start + std::char_traits<char>::length(out.data() + start));
  }
  if (paren) out.push_back(')');
}

Integer quot(const Integer& a, const Integer& b) { return a / b; }
Integer rem(const Integer& a, const Integer& b) { return a % b; }
std::pair<Integer, Integer> quotRem(const Integer& a, const Integer& b) {
  // GMP answers a zero divisor with a fatal signal rather than a C++ exception, so the test must
  // come before the call.
  if (b.isZero()) detail::throwDivideByZero();
  std::pair<Integer, Integer> r;
  // Rounds toward zero, and the remainder takes the sign of a: -7 and 2 give -3 and -1, where
  // divMod gives -4 and 1.
  mpz_tdiv_qr(r.first.get_mpz_t(), r.second.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
Integer div(const Integer& a, const Integer& b) {
  if (b.isZero()) detail::throwDivideByZero();
  Integer r;
  mpz_fdiv_q(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
Integer mod(const Integer& a, const Integer& b) {
  if (b.isZero()) detail::throwDivideByZero();
  Integer r;
  // A nonzero result has the sign of b: 7 and -2 give -1.
  mpz_fdiv_r(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
std::pair<Integer, Integer> divMod(const Integer& a, const Integer& b) {
  if (b.isZero()) detail::throwDivideByZero();
  std::pair<Integer, Integer> r;
  mpz_fdiv_qr(r.first.get_mpz_t(), r.second.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
Integer gcd(const Integer& a, const Integer& b) {
  Integer r;
  mpz_gcd(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
Integer lcm(const Integer& a, const Integer& b) {
  Integer r;
  mpz_lcm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return r;
}
Integer pow(const Integer& a, unsigned long n) {
  Integer r;
  mpz_pow_ui(r.get_mpz_t(), a.get_mpz_t(), n);
  return r;
}
// A negative exponent raises the inverse of a modulo m to the power |n|. For 3, -2 and 7 the
// inverse is 5, and 25 mod 7 gives 4. Where no inverse exists, as for 2 modulo 4, it throws the
// same exception as for a zero modulus.
Integer powMod(const Integer& a, const Integer& n, const Integer& m) {
  if (m.isZero()) detail::throwDivideByZero();
  Integer r;
  if (n.signum() < 0) {
    if (mpz_invert(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) == 0) detail::throwDivideByZero();
    mpz_powm(r.get_mpz_t(), r.get_mpz_t(), abs(n).get_mpz_t(), m.get_mpz_t());
  } else {
    mpz_powm(r.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t(), m.get_mpz_t());
  }
  return r;
}
// Rounds down, so 10 gives 3; a negative argument raises the underflow exception.
Integer isqrt(const Integer& a) {
  if (a.signum() < 0) Natural::throwUnderflow();
  Integer r;
  mpz_sqrt(r.get_mpz_t(), a.get_mpz_t());
  return r;
}

std::optional<Natural> Natural::fromString(std::string_view text, int base) {
  // The sign alone is enough to refuse the text, so "-0" gives nullopt here although
  // Integer::fromString reads it as 0.
  if (!text.empty() && text[0] == '-') return std::nullopt;
  auto i = Integer::fromString(text, base);
  if (!i) return std::nullopt;
  return Natural(std::move(*i));
}
std::optional<Natural> minusNaturalMaybe(const Natural& a, const Natural& b) {
  // Comparing first keeps a negative difference from ever reaching the Natural constructor.
  if (a < b) return std::nullopt;
  return Natural(a.toInteger() - b.toInteger());
}
Natural gcd(const Natural& a, const Natural& b) { return Natural(gcd(a.toInteger(), b.toInteger())); }
Natural pow(const Natural& a, unsigned long n) { return Natural(pow(a.toInteger(), n)); }

namespace {

// The correctly rounded binary floating-point value of n / d for n >= 0, d > 0 (round to
// nearest, ties to even) with `mantBits` significant bits and least normal exponent `emin`,
// as a double (exact for float's parameters too; the caller narrows).
double quotientToBinary(mpz_srcptr n, mpz_srcptr d, long mantBits, long emin, long emax) {
  if (mpz_sgn(n) == 0) return 0.0;
  // The difference in bit lengths estimates the exponent to within one. For 1/3 it is 1 - 2 = -1,
  // so s is 67 and q = floor(2^67 / 3) has 66 bits; topExp is then 65 - 67 = -2, and 1/3 does lie
  // in [1/4, 1/2).
  long e = static_cast<long>(mpz_sizeinbase(n, 2)) - static_cast<long>(mpz_sizeinbase(d, 2));
  // Scale so that the quotient q has 66 or 67 bits: value = (q + frac) * 2^-s.
  long s = 66 - e;
  mpz_class num, den, q, r;
  if (s >= 0) {
    mpz_mul_2exp(num.get_mpz_t(), n, static_cast<unsigned long>(s));
    mpz_set(den.get_mpz_t(), d);
  } else {
    mpz_set(num.get_mpz_t(), n);
    mpz_mul_2exp(den.get_mpz_t(), d, static_cast<unsigned long>(-s));
  }
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  // Records that something nonzero lies below q, without which a value just above a tie would look
  // like an exact tie.
  bool sticky = mpz_sgn(r.get_mpz_t()) != 0;
  long len = static_cast<long>(mpz_sizeinbase(q.get_mpz_t(), 2));
  long topExp = len - 1 - s;  // the value is in [2^topExp, 2^(topExp+1))
  if (topExp > emax) return HUGE_VAL;
  // For double, 2^-1074 keeps 53 - 52 = 1 bit. At 2^-1075 no bit is kept and rounding alone
  // chooses between zero and the least subnormal; anything with a lower exponent is zero.
  long prec = topExp >= emin ? mantBits : mantBits - (emin - topExp);  // fewer bits when subnormal
  if (prec < 0) return 0.0;
  long drop = len - prec;  // > 0 always (len >= 66)
  auto k = static_cast<mp_bitcnt_t>(drop);
  // The highest dropped bit is worth half a unit of the result; rest tells whether anything below
  // it is set.
  bool half = mpz_tstbit(q.get_mpz_t(), k - 1) != 0;
  bool rest = sticky || (k >= 2 && mpz_scan1(q.get_mpz_t(), 0) < k - 1);
  mpz_class m;
  mpz_fdiv_q_2exp(m.get_mpz_t(), q.get_mpz_t(), k);
  std::uint64_t mant = mpz_get_ui(m.get_mpz_t());
  // Rounds up above half, and at exactly half only when mant is odd. A carry to 2^mantBits does no
  // harm, as that power of two is still exact.
  if (half && (rest || (mant & 1))) ++mant;
  double v = std::ldexp(static_cast<double>(mant), static_cast<int>(drop - s));
  // A value rounded up past the largest finite one of the format is infinite.
  return v >= std::ldexp(1.0, static_cast<int>(emax) + 1) ? HUGE_VAL : v;
}
double quotientToDouble(mpz_srcptr n, mpz_srcptr d) { return quotientToBinary(n, d, 53, -1022, 1023); }
// Rounding straight to 24 bits makes the narrowing exact. Going through a 53-bit double would
// round twice: 2^54 + 2^30 + 1 would first lose its 1, then look like a tie and fall to 2^54
// instead of rising to 2^54 + 2^31.
float quotientToFloat(mpz_srcptr n, mpz_srcptr d) { return static_cast<float>(quotientToBinary(n, d, 24, -126, 127)); }

}  // namespace

double toDouble(const Integer& a) {
  if (mpz_fits_slong_p(a.get_mpz_t())) {
    long v = mpz_get_si(a.get_mpz_t());
    // Up to 2^53 in magnitude every integer is exactly a double; larger ones take the rounding
    // path below.
    if (v >= -(1L << 53) && v <= (1L << 53)) return static_cast<double>(v);
  }
  mpz_class one(1), mag;
  // quotientToBinary needs a numerator of at least zero, so the magnitude is converted and the
  // sign put back; rounding to nearest even is symmetric, so this changes no result.
  mpz_abs(mag.get_mpz_t(), a.get_mpz_t());
  double r = quotientToDouble(mag.get_mpz_t(), one.get_mpz_t());
  return a.signum() < 0 ? -r : r;
}
double toDouble(const Natural& a) { return toDouble(a.toInteger()); }

float toFloat(const Integer& a) {
  mpz_class one(1), mag;
  mpz_abs(mag.get_mpz_t(), a.get_mpz_t());
  float r = quotientToFloat(mag.get_mpz_t(), one.get_mpz_t());
  return a.signum() < 0 ? -r : r;
}
float toFloat(const Rational& x) {
  mpz_class mag;
  mpz_abs(mag.get_mpz_t(), x.numerator().get_mpz_t());
  float r = quotientToFloat(mag.get_mpz_t(), x.denominator().get_mpz_t());
  return x.numerator().signum() < 0 ? -r : r;
}

double toDouble(const Rational& x) {
  mpz_class mag;
  mpz_abs(mag.get_mpz_t(), x.numerator().get_mpz_t());
  double r = quotientToDouble(mag.get_mpz_t(), x.denominator().get_mpz_t());
  return x.numerator().signum() < 0 ? -r : r;
}

Rational toRational(double d) {
  if (!std::isfinite(d)) error("toRational: non-finite double");
  int exp = 0;
  double m = std::frexp(d, &exp);                    // d = m * 2^exp, 0.5 <= |m| < 1
  // A double has at most 53 significant bits, so scaling by 2^53 leaves a whole number that fits a
  // long. For 0.75 this is 0.75 * 2^53 over 2^53, with nothing rounded.
  auto mant = static_cast<long>(std::ldexp(m, 53));  // exact
  exp -= 53;
  Integer n(mant);
  if (exp >= 0) return Rational(n << static_cast<std::size_t>(exp));
  return Rational(std::move(n), Integer(1) << static_cast<std::size_t>(-exp));
}

Integer floor(const Rational& r) { return div(r.numerator(), r.denominator()); }
// Rounds up: -7/2 gives -3, while floor gives -4.
Integer ceiling(const Rational& r) {
  Integer q;
  mpz_cdiv_q(q.get_mpz_t(), r.numerator().get_mpz_t(), r.denominator().get_mpz_t());
  return q;
}
Integer truncate(const Rational& r) { return quot(r.numerator(), r.denominator()); }
// Rounds to nearest with ties to even. 5/2 gives q = 2 and m = 1, a tie with q even, so 2 stays;
// 7/2 gives q = 3, odd, so 4. Flooring first makes negatives work alike: -5/2 starts at -3 and
// rises to -2.
Integer round(const Rational& r) {
  auto [q, m] = divMod(r.numerator(), r.denominator());  // r = q + m/den, 0 <= m < den
  int c = mpz_cmp(Integer(m * 2L).get_mpz_t(), r.denominator().get_mpz_t());
  if (c > 0 || (c == 0 && q.odd())) ++q;
  return q;
}

}  // namespace base
