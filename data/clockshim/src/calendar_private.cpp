#include <string>

#include "clockshim/time/calendar/private.hpp"

namespace clockshim::time::calendar {

std::string showPadded(const PadOption& o, std::string s) {
  if (const Pad* p = std::get_if<Pad>(&o))
    if (p->width > static_cast<std::int64_t>(s.size()))
      s.insert(0, static_cast<std::size_t>(p->width) - s.size(), p->ch);
  return s;
}

std::string showPaddedNum(const PadOption& o, const base::Integer& n) {
  if (std::holds_alternative<NoPad>(o)) return n.toString();
  if (n < 0) return "-" + showPadded(o, (-n).toString());
  return showPadded(o, n.toString());
}

std::string showPaddedNum(const PadOption& o, std::int64_t n) {
  if (std::holds_alternative<NoPad>(o)) return std::to_string(n);
  if (n == INT64_MIN) return std::to_string(n);
  if (n < 0) return "-" + showPadded(o, std::to_string(-n));
  return showPadded(o, std::to_string(n));
}

std::string show2Fixed(const Pico& x) {
  const auto [whole, frac] = base::divMod(x.units, base::Integer(1000000000000LL));
  std::string s = whole.toString();
  if (frac != 0) {
    std::string f = frac.toString();
    f.insert(0, 12 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  if (whole < 10) s.insert(0, 1, '0');
  return s;
}

base::Integer quotBy(const base::Rational& d, const base::Rational& n) {
  const base::Rational q = n / d;
  return base::quotRem(q.numerator(), q.denominator()).first;
}

base::Rational remBy(const base::Rational& d, const base::Rational& n) { return quotRemBy(d, n).second; }

std::pair<base::Integer, base::Rational> quotRemBy(const base::Rational& d, const base::Rational& n) {
  const base::Integer q = quotBy(d, n);
  return {q, n - base::Rational(q) * d};
}

}  // namespace clockshim::time::calendar
