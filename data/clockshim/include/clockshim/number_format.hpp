#pragma once
// Number and sign formats: plain decimal numbers under a sign policy and an optional width.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/exception.hpp"
#include "base/export.hpp"
#include "base/integer.hpp"
#include "clockshim/format.hpp"
#include "clockshim/time/calendar/private.hpp"

namespace clockshim {

/// How a sign is shown and read.
enum class SignOption { NoSign, NegSign, PosNegSign };

/// What a number type supplies: its plain decimal rendering, its reader of a complete
/// rendering, and its negation. Given for std::int64_t, int, base::Integer and Pico.
template <class T>
struct NumberText;

template <>
struct FAMILY_EXPORT NumberText<std::int64_t> {
  static std::string render(std::int64_t x) { return std::to_string(x); }
  static std::optional<std::int64_t> read(std::string_view s);
  static std::int64_t negate(std::int64_t x) { return static_cast<std::int64_t>(0ULL - static_cast<std::uint64_t>(x)); }
};
template <>
struct FAMILY_EXPORT NumberText<int> {
  static std::string render(int x) { return std::to_string(x); }
  static std::optional<int> read(std::string_view s);
  static int negate(int x) { return static_cast<int>(0U - static_cast<unsigned>(x)); }
};
template <>
struct FAMILY_EXPORT NumberText<base::Integer> {
  static std::string render(const base::Integer& x) { return x.toString(); }
  static std::optional<base::Integer> read(std::string_view s);
  static base::Integer negate(const base::Integer& x) { return -x; }
};

/// Fixed point with twelve fractional digits: rendered with all twelve, read with up to twelve.
template <>
struct FAMILY_EXPORT NumberText<time::calendar::Pico> {
  static std::string render(const time::calendar::Pico& x);
  static std::optional<time::calendar::Pico> read(std::string_view s);
  static time::calendar::Pico negate(const time::calendar::Pico& x) { return {-x.units}; }
};

namespace detail {
FAMILY_EXPORT std::optional<std::u32string> showNumberText(SignOption p, std::optional<std::int64_t> width,
                                                           std::string rendering);
// The same for a machine integer, its digits written in place in the result.
FAMILY_EXPORT std::optional<std::u32string> showNumberWord(SignOption p, std::optional<std::int64_t> width,
                                                           std::int64_t x);
// The syntax of a signed number: (negated?, digits and fraction text), every alternative kept.
FAMILY_EXPORT base::ReadP<std::pair<bool, std::string>> numberSyntax(SignOption p, std::optional<std::int64_t> width,
                                                                     bool fraction);
}  // namespace detail

/// Trailing zeros of a fraction removed, and the full stop when no digit is left.
FAMILY_EXPORT std::u32string trimTrailing(std::u32string_view s);
/// The same over UTF-8 (ill-formed parts as U+FFFD, as base::fromUtf8 reads them).
FAMILY_EXPORT std::string trimTrailing(std::string_view utf8);

/// The rendering under the policy, its integer part zero-padded to the width; absent for a
/// negative value under NoSign.
template <class T>
std::optional<std::u32string> showNumber(SignOption p, std::optional<std::int64_t> width, const T& x) {
  if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, int>)
    return detail::showNumberWord(p, width, x);
  else
    return detail::showNumberText(p, width, NumberText<T>::render(x));
}

/// The same as UTF-8 (ASCII: a sign and digits).
template <class T>
std::optional<std::string> showNumberUtf8(SignOption p, std::optional<std::int64_t> width, const T& x) {
  auto s = showNumber(p, width, x);
  if (!s) return std::nullopt;
  return base::toUtf8(*s);
}

namespace detail {
template <class T>
Format<T> numberFormat(SignOption p, std::optional<std::int64_t> width, bool fraction) {
  return {[p, width](const T& x) { return showNumber(p, width, x); },
          base::readp::mapMaybe(
              [](const std::pair<bool, std::string>& r) -> std::optional<T> {
                auto v = NumberText<T>::read(r.second);
                if (!v) return std::nullopt;
                return r.first ? NumberText<T>::negate(*v) : *v;
              },
              numberSyntax(p, width, fraction))};
}
}  // namespace detail

/// Integers: exactly `width` digits on reading when a width is given, any number otherwise.
/// Digits the number type rejects (a fraction for an integer type, a value out of its range)
/// are no reading.
template <class T>
Format<T> integerFormat(SignOption p, std::optional<std::int64_t> width) {
  return detail::numberFormat<T>(p, width, false);
}
/// As integerFormat, with an optional fraction after "." or ",".
template <class T>
Format<T> decimalFormat(SignOption p, std::optional<std::int64_t> width) {
  return detail::numberFormat<T>(p, width, true);
}

/// A sign that may be omitted: 1 and 0 show as nothing, -1 as "-"; reads "+", "-" or nothing (1).
template <class T>
Format<T> optionalSignFormat() {
  // Not const: a const int would be a constant the lambdas need not (and should not) capture.
  T one(1), zero(0), minusOne = -T(1);
  auto read = base::readp::leftChoice(
      base::readp::fmap([one](const std::u32string&) { return one; }, base::readp::string(U"+")),
      base::readp::leftChoice(
          base::readp::fmap([minusOne](const std::u32string&) { return minusOne; }, base::readp::string(U"-")),
          base::readp::pure(one)));
  return {[one, zero, minusOne](const T& x) -> std::optional<std::u32string> {
            if (x == one || x == zero) return std::u32string();
            if (x == minusOne) return U"-";
            return std::nullopt;
          },
          std::move(read)};
}
/// A sign that must be written: 1 and 0 as "+", -1 as "-".
template <class T>
Format<T> mandatorySignFormat() {
  return casesFormat<T>({{T(1), U"+"}, {T(0), U"+"}, {-T(1), U"-"}});
}

}  // namespace clockshim
