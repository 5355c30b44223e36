/*
 * Turns numbers into text and text back into numbers, with optional sign, zero padding and
 * fraction. For showing, a number either arrives as rendered text and is padded by showNumberText,
 * or is a 64-bit word that showNumberWord writes digit by digit. For reading, numberSyntax yields
 * only a minus flag and normalised digit text; the NumberText readers turn such text into a value
 * and decide whether a fraction or a large magnitude is acceptable.
 */
#include "clockshim/number_format.hpp"

#include <charconv>

#include "base/utf8.hpp"

namespace clockshim {
namespace {

// The whole text has to be consumed, so "1.5" read as an integer fails at the dot instead of
// giving 1. A value outside the range of T sets ec and is refused too.
template <class T>
std::optional<T> fromChars(std::string_view s) {
  T v{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Each byte becomes one code point, which is right only for ASCII such as digits, signs and the
// dot.
std::u32string widen(std::string_view s) { return std::u32string(s.begin(), s.end()); }

// The width counts digits before the dot only, and trailing zeros of the fraction are dropped:
// width 2 and "1.500000000000" give "01.5".
std::u32string padded(std::optional<std::int64_t> width, std::string_view s) {
  const std::size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view rest = dot == std::string_view::npos ? std::string_view() : s.substr(dot);
  std::u32string out;
  // Comparing as signed before subtracting keeps a negative or small width from wrapping to a huge
  // count of zeros.
  if (width && *width > static_cast<std::int64_t>(whole.size()))
    out.assign(static_cast<std::size_t>(*width) - whole.size(), U'0');
  out += widen(whole);
  out += trimTrailing(widen(rest));
  return out;
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// With no width, a run of one or more digits is accepted and its length is left open; with a
// width, exactly that many digits are taken.
base::ReadP<std::string> digitsText(std::optional<std::int64_t> width) {
  const auto digit = base::readp::satisfy(isDigit);
  if (!width) {
    return base::readp::fmap([](const std::vector<char32_t>& ds) { return std::string(ds.begin(), ds.end()); },
                             base::readp::many1(digit));
  }
  const std::int64_t n = *width;
  return base::ReadP<std::string>([n](std::u32string_view in, std::size_t at) {
    std::vector<std::pair<std::string, std::size_t>> r;
    // A width of zero or less matches the empty text and consumes nothing.
    const std::size_t want = n <= 0 ? 0 : static_cast<std::size_t>(n);
    if (in.size() - at < want) return r;
    std::string s;
    for (std::size_t k = 0; k < want; ++k) {
      if (!isDigit(in[at + k])) return r;
      s.push_back(static_cast<char>(in[at + k]));
    }
    r.emplace_back(std::move(s), at + want);
    return r;
  });
}

}  // namespace

std::optional<std::int64_t> NumberText<std::int64_t>::read(std::string_view s) { return fromChars<std::int64_t>(s); }
std::optional<int> NumberText<int>::read(std::string_view s) { return fromChars<int>(s); }
std::optional<base::Integer> NumberText<base::Integer>::read(std::string_view s) {
  // Only digits pass, so a sign is refused here; numberSyntax reports it separately as a flag.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return base::Integer::fromString(s);
}

std::string NumberText<time::calendar::Pico>::render(const time::calendar::Pico& x) {
  const base::Integer scale(1000000000000LL);
  // The sign is taken off before dividing, since -250000000000 units have a whole part of 0, which
  // could not carry the minus of "-0.250000000000".
  const bool neg = x.units < 0;
  const auto [whole, frac] = base::quotRem(neg ? -x.units : x.units, scale);
  std::string f = frac.toString();
  // The remainder is below 10^12, so it has at most 12 digits; the leading zeros restore its place
  // value, 5 units becoming "000000000005".
  f.insert(0, 12 - f.size(), '0');
  // Appended in order: g++ 12 warns (-Wrestrict) on a text put in front of another with +.
  std::string out = neg ? "-" : "";
  out += whole.toString();
  out += '.';
  out += f;
  return out;
}

// Both "1." and ".5" are refused, as is a fraction of more than 12 digits, which would not fit
// whole picounits.
std::optional<time::calendar::Pico> NumberText<time::calendar::Pico>::read(std::string_view s) {
  const std::size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  if (dot != std::string_view::npos && frac.empty()) return std::nullopt;
  if (frac.size() > 12 || frac.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  auto w = NumberText<base::Integer>::read(whole);
  if (!w) return std::nullopt;
  std::string f(frac);
  // Zeros go on the right here: "5" becomes 500000000000, so "1.5" reads as 1500000000000 units.
  f.append(12 - f.size(), '0');
  return time::calendar::Pico{*w * base::Integer(1000000000000LL) + *base::Integer::fromString(f)};
}

// Meant for the part from the dot onwards: ".500" gives ".5" and ".000" gives an empty text, but a
// whole number "10" would lose its zero.
std::u32string trimTrailing(std::u32string_view s) {
  while (!s.empty() && s.back() == U'0') s.remove_suffix(1);
  if (s == U".") return std::u32string();
  return std::u32string(s);
}

std::string trimTrailing(std::string_view s) {
  // '0' and '.' are single bytes that no longer sequence holds, so the bytes are trimmed as the
  // code points would be; only an ill-formed rest needs the decoder's repair.
  while (!s.empty() && s.back() == '0') s.remove_suffix(1);
  if (s == ".") return std::string();
  if (base::isValidUtf8(s)) return std::string(s);
  std::string out;
  base::repairUtf8(s, out);
  return out;
}

namespace detail {

namespace {
// The sign, then the digits; appended, as g++ 12 warns (-Wrestrict) on U"-" + digits.
std::u32string signed_(char32_t sign, const std::u32string& digits) {
  std::u32string out(1, sign);
  out += digits;
  return out;
}
}  // namespace

// The minus is cut off before padding and put back in front, so the width excludes it: "-7" at
// width 4 gives "-0007". NoSign has no text for a negative number.
std::optional<std::u32string> showNumberText(SignOption p, std::optional<std::int64_t> width, std::string r) {
  if (!r.empty() && r.front() == '-') {
    if (p == SignOption::NoSign) return std::nullopt;
    return signed_(U'-', padded(width, std::string_view(r).substr(1)));
  }
  if (p == SignOption::PosNegSign) return signed_(U'+', padded(width, r));
  return padded(width, r);
}

std::optional<std::u32string> showNumberWord(SignOption p, std::optional<std::int64_t> width, std::int64_t x) {
  const bool neg = x < 0;
  if (neg && p == SignOption::NoSign) return std::nullopt;
  // Negating in unsigned arithmetic gives INT64_MIN its magnitude 9223372036854775808, which a
  // signed negation would overflow.
  std::uint64_t v = neg ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  // Starting at one gives zero its single digit.
  std::size_t count = 1;
  for (std::uint64_t t = v; t >= 10; t /= 10) ++count;
  const std::size_t sign = neg || p == SignOption::PosNegSign;
  const std::size_t size =
      width && *width > static_cast<std::int64_t>(count) ? static_cast<std::size_t>(*width) : count;
  // The buffer starts full of zeros, so padding is already done, and a value of 0 needs no pass
  // through the digit loop.
  std::u32string out(sign + size, U'0');
  if (sign) out[0] = neg ? U'-' : U'+';
  for (char32_t* end = out.data() + out.size(); v != 0; v /= 10) *--end = static_cast<char32_t>(U'0' + v % 10);
  return out;
}

base::ReadP<std::pair<bool, std::string>> numberSyntax(SignOption p, std::optional<std::int64_t> width, bool fraction) {
  using base::readp::fmap;
  const auto minus = fmap([](const std::u32string&) { return true; }, base::readp::string(U"-"));
  base::ReadP<bool> sign;
  switch (p) {
    case SignOption::NoSign:
      sign = base::readp::pure(false);
      break;
    case SignOption::NegSign:
      sign = base::readp::choice(minus, base::readp::pure(false));
      break;
    case SignOption::PosNegSign:
      // There is no empty alternative, so a number without a sign, such as "5", does not parse
      // under PosNegSign.
      sign = base::readp::choice(minus, fmap([](const std::u32string&) { return false; }, base::readp::string(U"+")));
      break;
  }
  base::ReadP<std::string> frac = base::readp::pure(std::string());
  if (fraction) {
    const auto mark = base::readp::satisfy([](char32_t c) { return c == U'.' || c == U','; });
    const auto after = base::readp::bind(mark, [](char32_t) { return digitsText(std::nullopt); });
    // The mark needs at least one digit after it, and a comma is rewritten as a dot, so ",5"
    // yields ".5". The empty alternative keeps whole numbers readable.
    frac = base::readp::choice(fmap([](const std::string& ds) { return "." + ds; }, after), frac);
  }
  const auto digits = digitsText(width);
  // The parts are read in the order sign, digits, fraction: "-1,5" gives the flag true and the
  // text "1.5".
  return base::readp::bind(sign, [digits, frac](bool neg) {
    return base::readp::bind(digits, [neg, frac](const std::string& ds) {
      return fmap([neg, ds](const std::string& f) { return std::pair<bool, std::string>(neg, ds + f); }, frac);
    });
  });
}

}  // namespace detail
}  // namespace clockshim
