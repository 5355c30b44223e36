/*
 * Turns numbers into text of a minimum width and divides rationals for calendar arithmetic.
 * Numbers that fit a machine word are sized first and then written straight into their final
 * string, while larger ones are turned into text and padded afterwards. The fixed-point display
 * splits a count of units into whole and fraction, and the rational remainder is worked out from
 * the truncated quotient, so the two agree.
 */
#include <string>

#include "clockshim/time/calendar/private.hpp"

namespace clockshim::time::calendar {

std::string showPadded(const PadOption& o, std::string s) {
  // The size is compared as a signed number, so a negative width adds nothing instead of turning
  // into a huge unsigned one.
  if (const Pad* p = std::get_if<Pad>(&o))
    if (p->width > static_cast<std::int64_t>(s.size()))
      s.insert(0, static_cast<std::size_t>(p->width) - s.size(), p->ch);
  return s;
}

namespace {

// The decimal digits of v, written backwards ending at `end`; their start.
char* digitsBefore(char* end, std::uint64_t v) noexcept {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Two digits go per turn: 1234 writes "34" from index 68 of the table, then leaves 12 for the
  // last step.
  while (v >= 100) {
    const std::size_t k = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--end = kPairs[k + 1];
    *--end = kPairs[k];
  }
  if (v >= 10) {
    const std::size_t k = static_cast<std::size_t>(v) * 2;
    *--end = kPairs[k + 1];
    *--end = kPairs[k];
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// Must agree with digitsBefore, since the string is sized by it: 12345 takes one turn, leaving 1
// and a count of 5.
std::size_t digitCount(std::uint64_t v) noexcept {
  std::size_t n = 1;
  for (; v >= 10000; v /= 10000) n += 4;
  return n + (v >= 10) + (v >= 100) + (v >= 1000);
}

// The sign, the padding, then the digits of the magnitude, written in place in the result.
std::string padded(const PadOption& o, bool negative, std::uint64_t magnitude) {
  const std::size_t count = digitCount(magnitude);
  std::size_t fill = 0;
  char ch = ' ';
  if (const Pad* p = std::get_if<Pad>(&o); p && p->width > static_cast<std::int64_t>(count)) {
    fill = static_cast<std::size_t>(p->width) - count;
    ch = p->ch;
  }
  // The string starts out full of the padding character; sign and digits then overwrite its ends.
  // The sign is not counted in the width: -7 at width 4 with '0' gives "-0007".
  std::string s(static_cast<std::size_t>(negative) + fill + count, ch);
  if (negative) s[0] = '-';
  digitsBefore(s.data() + s.size(), magnitude);
  return s;
}

}  // namespace

std::string showPaddedNum(const PadOption& o, const base::Integer& n) {
  if (n.fits<std::int64_t>()) {
    const auto v = base::fromInteger<std::int64_t>(n);
    // Negated as an unsigned word, the smallest value pads as any other does here.
    return padded(o, v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
  }
  if (std::holds_alternative<NoPad>(o)) return n.toString();
  if (n < 0) {
    // Appended rather than "-" + text: g++ 12 warns (-Wrestrict) on the insertion at the front.
    std::string out = "-";
    out += showPadded(o, (-n).toString());
    return out;
  }
  return showPadded(o, n.toString());
}

std::string showPaddedNum(const PadOption& o, std::int64_t n) {
  // Negating this value would overflow, so it leaves before the line below.
  if (n == INT64_MIN) return std::to_string(n);
  return padded(o, n < 0, n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n));
}

std::string show2Fixed(const Pico& x) {
  const auto [whole, frac] = base::divMod(x.units, base::Integer(1000000000000LL));
  std::string s = whole.toString();
  if (frac != 0) {
    std::string f = frac.toString();
    // Leading zeros hold the decimal place: 50000000000 units have 11 digits, become
    // "050000000000" and, trimmed, show as ".05".
    f.insert(0, 12 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  if (whole < 10) s.insert(0, 1, '0');
  return s;
}

base::Integer quotBy(const base::Rational& d, const base::Rational& n) {
  const base::Rational q = n / d;
  // The quotient of the reduced fraction is truncated: -7/2 by 1 gives -3, which leaves quotRemBy
  // a remainder of -1/2.
  return base::quotRem(q.numerator(), q.denominator()).first;
}

base::Rational remBy(const base::Rational& d, const base::Rational& n) { return quotRemBy(d, n).second; }

std::pair<base::Integer, base::Rational> quotRemBy(const base::Rational& d, const base::Rational& n) {
  const base::Integer q = quotBy(d, n);
  return {q, n - base::Rational(q) * d};
}

}  // namespace clockshim::time::calendar
