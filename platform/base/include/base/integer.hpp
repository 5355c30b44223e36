#pragma once
// Arbitrary-precision numbers over GMP: Integer, Natural (never negative) and Ratio<T>
// (Rational = Ratio<Integer>), with the conversions to and from machine numbers.
//
// Integer is a thin value wrapper over mpz_class rather than mpz_class itself: gmpxx's
// expression templates make `a + b` a lazy expression object that holds references
// (`auto c = a + b;` dangles, and `show(a + b)` would need instances for every expression
// type); the wrapper's operators return Integer, reuse the storage of rvalue operands, and
// take machine integers without building a temporary Integer.
//
// Division: operator/ and operator% truncate (the C++ convention, = quot/rem); div/mod floor
// (the result of mod has the divisor's sign). Any division by zero raises
// ArithException DivideByZero "divide by zero".
#include <gmpxx.h>

#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/int128.hpp"
#include "base/show.hpp"

namespace base {

namespace detail {
/// The 128-bit integers are not std::is_integral in strict C++20 mode, so they are listed.
template <class T>
concept MachineInt = (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                      !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> &&
                      !std::is_same_v<T, wchar_t>) ||
                     std::is_same_v<T, Int128> || std::is_same_v<T, UInt128>;
template <class T>
inline constexpr bool isSignedInt = std::is_signed_v<T> || std::is_same_v<T, Int128>;
template <class T>
concept SmallSigned = MachineInt<T> && isSignedInt<T> && sizeof(T) <= sizeof(long);
[[noreturn]] FAMILY_EXPORT void throwDivideByZero();
}  // namespace detail

/// An integer of any size over GMP; `/` and `%` truncate, `div`/`mod` floor. Exported as a type, so
/// that a library built with hidden visibility exports its class instances over it.
class FAMILY_EXPORT Integer {
 public:
  Integer() noexcept = default;
  template <detail::MachineInt T>
  Integer(T v) {  // NOLINT: implicit, as integer literals are Integers
    if constexpr (sizeof(T) <= sizeof(long)) {
      if constexpr (std::is_signed_v<T>)
        mpz_set_si(v_.get_mpz_t(), static_cast<long>(v));
      else
        mpz_set_ui(v_.get_mpz_t(), static_cast<unsigned long>(v));
    } else if constexpr (detail::isSignedInt<T>) {
      setWide(static_cast<UInt128>(v), v < 0);
    } else {
      setWide(static_cast<UInt128>(v), false);
    }
  }
  explicit Integer(const mpz_class& v) : v_(v) {}
  explicit Integer(mpz_class&& v) noexcept : v_(std::move(v)) {}
  /// The integer part (truncation toward zero). NaN and infinities raise ErrorCall.
  explicit Integer(double d);

  /// Parses an optional '-' and digits of the given base (2..36); nothing else.
  static std::optional<Integer> fromString(std::string_view text, int base = 10);
  /// Digits in the given base, '-' for negative values.
  std::string toString(int base = 10) const;

  const mpz_class& mpz() const noexcept { return v_; }
  mpz_class& mpz() noexcept { return v_; }
  mpz_srcptr get_mpz_t() const noexcept { return v_.get_mpz_t(); }
  mpz_ptr get_mpz_t() noexcept { return v_.get_mpz_t(); }

  int signum() const noexcept { return mpz_sgn(v_.get_mpz_t()); }
  bool isZero() const noexcept { return signum() == 0; }
  bool even() const noexcept { return mpz_even_p(v_.get_mpz_t()) != 0; }
  bool odd() const noexcept { return !even(); }
  /// Number of bits of the absolute value (0 for 0).
  std::size_t bitLength() const noexcept { return isZero() ? 0 : mpz_sizeinbase(v_.get_mpz_t(), 2); }
  bool testBit(std::size_t i) const noexcept { return mpz_tstbit(v_.get_mpz_t(), i) != 0; }
  /// Whether the value is in the range of T (a machine integer of at most 64 bits).
  template <detail::MachineInt T>
  requires(sizeof(T) <= 8) bool fits() const noexcept {
    if constexpr (std::is_signed_v<T>) {
      if constexpr (sizeof(T) <= sizeof(long))
        return mpz_fits_slong_p(v_.get_mpz_t()) &&
               mpz_get_si(v_.get_mpz_t()) >= static_cast<long>(std::numeric_limits<T>::min()) &&
               mpz_get_si(v_.get_mpz_t()) <= static_cast<long>(std::numeric_limits<T>::max());
      else
        return *this >= Integer(std::numeric_limits<T>::min()) && *this <= Integer(std::numeric_limits<T>::max());
    } else {
      if constexpr (sizeof(T) <= sizeof(unsigned long))
        return mpz_fits_ulong_p(v_.get_mpz_t()) &&
               mpz_get_ui(v_.get_mpz_t()) <= static_cast<unsigned long>(std::numeric_limits<T>::max());
      else
        return signum() >= 0 && *this <= Integer(std::numeric_limits<T>::max());
    }
  }
  /// The low 128 bits of the two's complement representation.
  UInt128 low128() const noexcept;
  /// The low 64 bits of the two's complement representation.
  std::uint64_t low64() const noexcept {
    std::uint64_t m = mpz_size(v_.get_mpz_t()) == 0 ? 0 : mpz_getlimbn(v_.get_mpz_t(), 0);
    return signum() < 0 ? std::uint64_t{0} - m : m;
  }
  std::size_t hash() const noexcept;

  // Compound assignment.
  Integer& operator+=(const Integer& b) {
    mpz_add(ptr(), ptr(), b.ptr());
    return *this;
  }
  Integer& operator-=(const Integer& b) {
    mpz_sub(ptr(), ptr(), b.ptr());
    return *this;
  }
  Integer& operator*=(const Integer& b) {
    mpz_mul(ptr(), ptr(), b.ptr());
    return *this;
  }
  Integer& operator/=(const Integer& b) {
    checkDivisor(b);
    mpz_tdiv_q(ptr(), ptr(), b.ptr());
    return *this;
  }
  Integer& operator%=(const Integer& b) {
    checkDivisor(b);
    mpz_tdiv_r(ptr(), ptr(), b.ptr());
    return *this;
  }
  Integer& operator&=(const Integer& b) {
    mpz_and(ptr(), ptr(), b.ptr());
    return *this;
  }
  Integer& operator|=(const Integer& b) {
    mpz_ior(ptr(), ptr(), b.ptr());
    return *this;
  }
  Integer& operator^=(const Integer& b) {
    mpz_xor(ptr(), ptr(), b.ptr());
    return *this;
  }
  Integer& operator<<=(std::size_t n) {
    mpz_mul_2exp(ptr(), ptr(), n);
    return *this;
  }
  /// Arithmetic shift (floor division by 2^n).
  Integer& operator>>=(std::size_t n) {
    mpz_fdiv_q_2exp(ptr(), ptr(), n);
    return *this;
  }
  // With a small signed machine integer: no temporary Integer.
  template <detail::SmallSigned T>
  Integer& operator+=(T v) {
    long b = v;
    if (b >= 0)
      mpz_add_ui(ptr(), ptr(), static_cast<unsigned long>(b));
    else
      mpz_sub_ui(ptr(), ptr(), 0UL - static_cast<unsigned long>(b));
    return *this;
  }
  template <detail::SmallSigned T>
  Integer& operator-=(T v) {
    long b = v;
    if (b >= 0)
      mpz_sub_ui(ptr(), ptr(), static_cast<unsigned long>(b));
    else
      mpz_add_ui(ptr(), ptr(), 0UL - static_cast<unsigned long>(b));
    return *this;
  }
  template <detail::SmallSigned T>
  Integer& operator*=(T v) {
    mpz_mul_si(ptr(), ptr(), static_cast<long>(v));
    return *this;
  }
  Integer& operator++() {
    mpz_add_ui(ptr(), ptr(), 1);
    return *this;
  }
  Integer& operator--() {
    mpz_sub_ui(ptr(), ptr(), 1);
    return *this;
  }

  // Hidden friends, so that a Natural argument never converts to reach them.
  template <detail::SmallSigned T>
  friend Integer operator+(Integer a, T b) {
    return std::move(a += b);
  }
  template <detail::SmallSigned T>
  friend Integer operator+(T a, Integer b) {
    return std::move(b += a);
  }
  template <detail::SmallSigned T>
  friend Integer operator-(Integer a, T b) {
    return std::move(a -= b);
  }
  template <detail::SmallSigned T>
  friend Integer operator*(Integer a, T b) {
    return std::move(a *= b);
  }
  template <detail::SmallSigned T>
  friend Integer operator*(T a, Integer b) {
    return std::move(b *= a);
  }

  friend bool operator==(const Integer& a, const Integer& b) noexcept { return mpz_cmp(a.ptr(), b.ptr()) == 0; }
  friend std::strong_ordering operator<=>(const Integer& a, const Integer& b) noexcept {
    return mpz_cmp(a.ptr(), b.ptr()) <=> 0;
  }
  template <detail::MachineInt T>
  friend bool operator==(const Integer& a, T b) noexcept {
    return cmpMachine(a, b) == 0;
  }
  template <detail::MachineInt T>
  friend std::strong_ordering operator<=>(const Integer& a, T b) noexcept {
    return cmpMachine(a, b) <=> 0;
  }

 private:
  template <class T>
  static int cmpMachine(const Integer& a, T b) noexcept {
    if constexpr (sizeof(T) <= sizeof(long)) {
      if constexpr (std::is_signed_v<T>)
        return mpz_cmp_si(a.ptr(), static_cast<long>(b));
      else
        return mpz_cmp_ui(a.ptr(), static_cast<unsigned long>(b));
    } else {
      return mpz_cmp(a.ptr(), Integer(b).ptr());
    }
  }
  void setWide(UInt128 bits, bool negative);
  static void checkDivisor(const Integer& b) {
    if (b.isZero()) detail::throwDivideByZero();
  }
  mpz_ptr ptr() noexcept { return v_.get_mpz_t(); }
  mpz_srcptr ptr() const noexcept { return v_.get_mpz_t(); }
  friend class Natural;
  mpz_class v_;
};

// Binary operators: a new Integer, or the storage of an rvalue operand reused.
#define BASE_INTEGER_BINOP(OP, FN)                                 \
  inline Integer operator OP(const Integer& a, const Integer& b) { \
    Integer r;                                                     \
    FN(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());               \
    return r;                                                      \
  }                                                                \
  inline Integer operator OP(Integer&& a, const Integer& b) {      \
    FN(a.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());               \
    return std::move(a);                                           \
  }
BASE_INTEGER_BINOP(+, mpz_add)
BASE_INTEGER_BINOP(-, mpz_sub)
BASE_INTEGER_BINOP(*, mpz_mul)
BASE_INTEGER_BINOP(&, mpz_and)
BASE_INTEGER_BINOP(|, mpz_ior)
BASE_INTEGER_BINOP(^, mpz_xor)
#undef BASE_INTEGER_BINOP
/// Truncating division; a zero divisor raises ArithException.
inline Integer operator/(Integer a, const Integer& b) { return std::move(a /= b); }
/// Remainder of the truncating division (the dividend's sign).
inline Integer operator%(Integer a, const Integer& b) { return std::move(a %= b); }
/// a * 2^n.
inline Integer operator<<(Integer a, std::size_t n) { return std::move(a <<= n); }
/// a / 2^n, rounded toward negative infinity.
inline Integer operator>>(Integer a, std::size_t n) { return std::move(a >>= n); }
/// Negation.
inline Integer operator-(Integer a) {
  mpz_neg(a.get_mpz_t(), a.get_mpz_t());
  return a;
}
/// Two's-complement not: -a - 1.
inline Integer operator~(Integer a) {
  mpz_com(a.get_mpz_t(), a.get_mpz_t());
  return a;
}
/// Absolute value.
inline Integer abs(Integer a) {
  mpz_abs(a.get_mpz_t(), a.get_mpz_t());
  return a;
}
/// -1, 0 or 1.
inline int signum(const Integer& a) noexcept { return a.signum(); }

/// Truncating division and remainder (remainder has the dividend's sign).
FAMILY_EXPORT Integer quot(const Integer& a, const Integer& b);
/// The remainder of quot, and both at once.
FAMILY_EXPORT Integer rem(const Integer& a, const Integer& b);
FAMILY_EXPORT std::pair<Integer, Integer> quotRem(const Integer& a, const Integer& b);
/// Floor division and modulus (modulus has the divisor's sign).
FAMILY_EXPORT Integer div(const Integer& a, const Integer& b);
/// The remainder of div (the divisor's sign), and both at once.
FAMILY_EXPORT Integer mod(const Integer& a, const Integer& b);
FAMILY_EXPORT std::pair<Integer, Integer> divMod(const Integer& a, const Integer& b);
/// Non-negative greatest common divisor / least common multiple.
FAMILY_EXPORT Integer gcd(const Integer& a, const Integer& b);
/// Least common multiple, never negative.
FAMILY_EXPORT Integer lcm(const Integer& a, const Integer& b);
/// a^n.
FAMILY_EXPORT Integer pow(const Integer& a, unsigned long n);
/// a^n mod m (m != 0; a negative n needs an inverse, else DivideByZero).
FAMILY_EXPORT Integer powMod(const Integer& a, const Integer& n, const Integer& m);
/// floor(sqrt(a)); a negative a raises ArithException Underflow.
FAMILY_EXPORT Integer isqrt(const Integer& a);

/// Correctly rounded (to nearest, ties to even) conversion to double; overflow gives infinity.
FAMILY_EXPORT double toDouble(const Integer& a);

/// fromInteger for machine integers: the value modulo 2^bits (two's complement wrap).
template <detail::MachineInt T>
T fromInteger(const Integer& a) noexcept {
  if constexpr (sizeof(T) <= 8)
    return static_cast<T>(a.low64());
  else
    return static_cast<T>(a.low128());
}

/// The machine integer v as an Integer.
template <detail::MachineInt T>
Integer toInteger(T v) {
  return Integer(v);
}

/// A non-negative arbitrary-precision integer. Making a negative one (by construction,
/// subtraction, negation) raises ArithException Underflow "arithmetic underflow". Exported as a
/// type, as Integer.
class FAMILY_EXPORT Natural {
 public:
  Natural() noexcept = default;
  template <detail::MachineInt T>
  Natural(T v) : v_(v) {  // NOLINT: implicit like literals
    if constexpr (detail::isSignedInt<T>) check();
  }
  /// Checked: a negative value raises Underflow.
  explicit Natural(const Integer& v) : v_(v) { check(); }
  explicit Natural(Integer&& v) : v_(std::move(v)) { check(); }

  static std::optional<Natural> fromString(std::string_view text, int base = 10);
  std::string toString(int base = 10) const { return v_.toString(base); }

  const Integer& toInteger() const& noexcept { return v_; }
  Integer toInteger() && noexcept { return std::move(v_); }
  operator const Integer&() const noexcept { return v_; }  // NOLINT: every Natural is an Integer
  mpz_srcptr get_mpz_t() const noexcept { return v_.get_mpz_t(); }
  bool isZero() const noexcept { return v_.isZero(); }
  std::size_t hash() const noexcept { return v_.hash(); }

  Natural& operator+=(const Natural& b) {
    v_ += b.v_;
    return *this;
  }
  Natural& operator*=(const Natural& b) {
    v_ *= b.v_;
    return *this;
  }
  Natural& operator-=(const Natural& b) {
    if (mpz_cmp(v_.get_mpz_t(), b.v_.get_mpz_t()) < 0) throwUnderflow();
    v_ -= b.v_;
    return *this;
  }
  Natural& operator/=(const Natural& b) {
    v_ /= b.v_;
    return *this;
  }
  Natural& operator%=(const Natural& b) {
    v_ %= b.v_;
    return *this;
  }

  friend Natural operator+(Natural a, const Natural& b) { return std::move(a += b); }
  friend Natural operator-(Natural a, const Natural& b) { return std::move(a -= b); }
  friend Natural operator*(Natural a, const Natural& b) { return std::move(a *= b); }
  friend Natural operator/(Natural a, const Natural& b) { return std::move(a /= b); }
  friend Natural operator%(Natural a, const Natural& b) { return std::move(a %= b); }
  friend bool operator==(const Natural& a, const Natural& b) noexcept { return a.v_ == b.v_; }
  friend std::strong_ordering operator<=>(const Natural& a, const Natural& b) noexcept { return a.v_ <=> b.v_; }

  [[noreturn]] static void throwUnderflow();

 private:
  void check() const {
    if (v_.signum() < 0) throwUnderflow();
  }
  Integer v_;
};

/// Natural subtraction that gives nothing instead of raising.
FAMILY_EXPORT std::optional<Natural> minusNaturalMaybe(const Natural& a, const Natural& b);
FAMILY_EXPORT Natural gcd(const Natural& a, const Natural& b);
FAMILY_EXPORT Natural pow(const Natural& a, unsigned long n);
FAMILY_EXPORT double toDouble(const Natural& a);

// ---------------------------------------------------------------------------
// Ratio

namespace detail {
template <class T>
T ratioGcd(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, Integer>) {
    return gcd(a, b);
  } else if constexpr (std::is_same_v<T, Natural>) {
    return gcd(a, b);
  } else {
    T x = a < 0 ? static_cast<T>(-a) : a, y = b < 0 ? static_cast<T>(-b) : b;
    while (y != 0) {
      T t = static_cast<T>(x % y);
      x = y;
      y = t;
    }
    return x;
  }
}
template <class T>
bool isNegative(const T& x) {
  if constexpr (std::is_same_v<T, Natural>)
    return false;
  else
    return x < 0;
}
[[noreturn]] FAMILY_EXPORT void throwZeroDenominator();
}  // namespace detail

/// A fraction in lowest terms with a positive denominator. A zero denominator raises
/// ArithException RatioZeroDenominator "Ratio has zero denominator".
template <class T>
class Ratio {
 public:
  Ratio() : num_(0), den_(1) {}
  Ratio(T n) : num_(std::move(n)), den_(1) {}  // NOLINT: like fromInteger
  Ratio(T n, T d) : num_(std::move(n)), den_(std::move(d)) { normalise(); }

  const T& numerator() const noexcept { return num_; }
  const T& denominator() const noexcept { return den_; }

  friend Ratio operator+(const Ratio& a, const Ratio& b) {
    return Ratio(a.num_ * b.den_ + b.num_ * a.den_, a.den_ * b.den_);
  }
  friend Ratio operator-(const Ratio& a, const Ratio& b) {
    return Ratio(a.num_ * b.den_ - b.num_ * a.den_, a.den_ * b.den_);
  }
  friend Ratio operator*(const Ratio& a, const Ratio& b) { return Ratio(a.num_ * b.num_, a.den_ * b.den_); }
  friend Ratio operator/(const Ratio& a, const Ratio& b) { return Ratio(a.num_ * b.den_, a.den_ * b.num_); }
  friend Ratio operator-(const Ratio& a) { return Ratio(raw, -a.num_, a.den_); }
  Ratio& operator+=(const Ratio& b) { return *this = *this + b; }
  Ratio& operator-=(const Ratio& b) { return *this = *this - b; }
  Ratio& operator*=(const Ratio& b) { return *this = *this * b; }
  Ratio& operator/=(const Ratio& b) { return *this = *this / b; }

  friend bool operator==(const Ratio& a, const Ratio& b) { return a.num_ == b.num_ && a.den_ == b.den_; }
  friend auto operator<=>(const Ratio& a, const Ratio& b) { return a.num_ * b.den_ <=> b.num_ * a.den_; }

 private:
  struct Raw {};
  static constexpr Raw raw{};
  Ratio(Raw, T n, T d) : num_(std::move(n)), den_(std::move(d)) {}
  void normalise() {
    if (den_ == 0) detail::throwZeroDenominator();
    if constexpr (!std::is_same_v<T, Natural>) {
      if (detail::isNegative(den_)) {
        num_ = -num_;
        den_ = -den_;
      }
    }
    T g = detail::ratioGcd(num_, den_);
    if (!(g == 1)) {
      num_ = num_ / g;
      den_ = den_ / g;
    }
  }
  T num_;
  T den_;
};

/// Exact fractions of Integers, always in lowest terms with a positive denominator.
using Rational = Ratio<Integer>;

/// `n % d`: the normalised fraction.
template <class T>
Ratio<T> ratio(T n, T d) {
  return Ratio<T>(std::move(n), std::move(d));
}
/// 1 / r; a zero ratio raises as the constructor does.
template <class T>
Ratio<T> recip(const Ratio<T>& r) {
  return Ratio<T>(r.denominator(), r.numerator());
}
/// Absolute value.
template <class T>
Ratio<T> abs(const Ratio<T>& r) {
  return detail::isNegative(r.numerator()) ? -r : r;
}

/// Correctly rounded conversion to double (to nearest, ties to even).
FAMILY_EXPORT double toDouble(const Rational& r);
/// As toDouble: correctly rounded.
inline double fromRational(const Rational& r) { return toDouble(r); }
/// Correctly rounded conversions to float (not through double, which could round twice).
FAMILY_EXPORT float toFloat(const Integer& a);
FAMILY_EXPORT float toFloat(const Rational& r);
/// The exact value of a finite double; NaN and infinities raise ErrorCall.
FAMILY_EXPORT Rational toRational(double d);
/// The integer as a ratio over 1.
inline Rational toRational(const Integer& a) { return Rational(a); }
/// floor / ceiling / truncate / round (half to even) of a Rational.
FAMILY_EXPORT Integer floor(const Rational& r);
FAMILY_EXPORT Integer ceiling(const Rational& r);
FAMILY_EXPORT Integer truncate(const Rational& r);
FAMILY_EXPORT Integer round(const Rational& r);

// ---------------------------------------------------------------------------
// Show instances

/// Appends x in decimal, in parentheses when negative and d > 6.
FAMILY_EXPORT void showInteger(int d, const Integer& x, std::string& out);

template <>
struct Show<Integer> {
  static void showsPrec(int d, const Integer& x, std::string& out) { showInteger(d, x, out); }
};
template <>
struct Show<Natural> {
  static void showsPrec(int d, const Natural& x, std::string& out) { showInteger(d, x, out); }
};
/// `1 % 2`, precedence 7, both sides at 8: `(-1) % 2`.
template <IsShow T>
struct Show<Ratio<T>> {
  static void showsPrec(int d, const Ratio<T>& r, std::string& out) {
    showInfix(out, d, 7, r.numerator(), " % ", r.denominator());
  }
};

}  // namespace base

template <>
struct std::hash<base::Integer> {
  std::size_t operator()(const base::Integer& x) const noexcept { return x.hash(); }
};
template <>
struct std::hash<base::Natural> {
  std::size_t operator()(const base::Natural& x) const noexcept { return x.hash(); }
};
