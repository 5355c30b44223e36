#pragma once
// Fixed-width number display and the integer arithmetic of calendars.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/export.hpp"
#include "base/integer.hpp"

namespace clockshim::time::calendar {

/// At least `width` characters, `ch` put in front.
struct Pad {
  std::int64_t width;
  char ch;
};
/// Unchanged.
struct NoPad {};
using PadOption = std::variant<Pad, NoPad>;

/// s brought to the option's width; never cut.
FAMILY_EXPORT std::string showPadded(const PadOption& o, std::string s);
/// The number padded, a minus sign kept in front of the padding.
FAMILY_EXPORT std::string showPaddedNum(const PadOption& o, const base::Integer& n);
/// As above; the smallest value shows unpadded, having no negation.
FAMILY_EXPORT std::string showPaddedNum(const PadOption& o, std::int64_t n);

/// Number types that show padded.
template <class T>
concept ShowPadded = requires(const PadOption& o, const T& x) {
  { showPaddedNum(o, x) } -> std::same_as<std::string>;
};

template <ShowPadded T>
std::string show2(const T& x) {
  return showPaddedNum(Pad{2, '0'}, x);
}
template <ShowPadded T>
std::string show3(const T& x) {
  return showPaddedNum(Pad{3, '0'}, x);
}
template <ShowPadded T>
std::string show4(const T& x) {
  return showPaddedNum(Pad{4, '0'}, x);
}

/// A fixed-point number with twelve fractional digits, held as its count of 10^-12 units.
struct Pico {
  base::Integer units;
  friend bool operator==(const Pico&, const Pico&) = default;
};
/// At least two integer digits, no trailing fractional zeros (values of zero or more).
FAMILY_EXPORT std::string show2Fixed(const Pico& x);

/// x modulo 100, in 0 to 99.
template <std::integral T>
constexpr T mod100(T x) noexcept {
  const T r = static_cast<T>(x % 100);
  return r < 0 ? static_cast<T>(r + 100) : r;
}
/// x divided by 100, rounded toward negative infinity.
template <std::integral T>
constexpr T div100(T x) noexcept {
  const T q = static_cast<T>(x / 100);
  return (x % 100 < 0) ? static_cast<T>(q - 1) : q;
}
inline base::Integer mod100(const base::Integer& x) { return base::divMod(x, base::Integer(100)).second; }
inline base::Integer div100(const base::Integer& x) { return base::divMod(x, base::Integer(100)).first; }

/// x brought into [lo, hi]; the lower bound is tested first.
template <class T>
T clip(const T& lo, const T& hi, const T& x) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}
/// x when inside [lo, hi].
template <class T>
std::optional<T> clipValid(const T& lo, const T& hi, const T& x) {
  if (x < lo || x > hi) return std::nullopt;
  return x;
}

/// n / d truncated toward zero; a zero divisor raises base::ArithException.
FAMILY_EXPORT base::Integer quotBy(const base::Rational& d, const base::Rational& n);
/// The remainder that goes with quotBy: the sign of n, smaller than d.
FAMILY_EXPORT base::Rational remBy(const base::Rational& d, const base::Rational& n);
/// Both at once.
FAMILY_EXPORT std::pair<base::Integer, base::Rational> quotRemBy(const base::Rational& d, const base::Rational& n);

}  // namespace clockshim::time::calendar

// The helpers under the name the rest of the library's operations live in.
namespace clockshim {
using time::calendar::clip;
using time::calendar::clipValid;
using time::calendar::div100;
using time::calendar::mod100;
using time::calendar::NoPad;
using time::calendar::Pad;
using time::calendar::PadOption;
using time::calendar::Pico;
using time::calendar::quotBy;
using time::calendar::quotRemBy;
using time::calendar::remBy;
using time::calendar::show2;
using time::calendar::show2Fixed;
using time::calendar::show3;
using time::calendar::show4;
using time::calendar::showPadded;
using time::calendar::ShowPadded;
using time::calendar::showPaddedNum;
}  // namespace clockshim
