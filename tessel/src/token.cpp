#include "tessel/token.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/show.hpp"
#include "base/unicode.hpp"

namespace tessel::detail {

double readDecimalDouble(std::string_view s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the finite range or below the smallest subnormal: saturate by the exponent's sign.
    const auto e = s.find('e');
    const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    return tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return v;
}

double readDecimalDouble(const std::u32string& text) {
  const std::string s(text.begin(), text.end());  // digits, '.', 'e', '+', '-' only
  return readDecimalDouble(std::string_view(s));
}

base::Integer digitsValue(const std::string& ds, int radix) {
  // Up to 15 digits of base 16 (and so of 10 and 8) fit a 64-bit word.
  if (ds.size() <= 15) {
    std::uint64_t v = 0;
    for (char c : ds) v = v * static_cast<unsigned>(radix) + static_cast<unsigned>(base::digitToInt(c));
    return base::Integer(v);
  }
  return *base::Integer::fromString(ds, radix);
}

std::u32string integerDigits(const base::Integer& n) {
  const std::string s = base::show(n);
  return std::u32string(s.begin(), s.end());
}

bool sortedMember(const std::vector<std::u32string>& sorted, const std::u32string& w) {
  for (const auto& e : sorted) {
    if (e < w) continue;
    return e == w;
  }
  return false;
}

std::u32string lowerString(std::u32string s) {
  for (auto& c : s) c = base::toLower(c);
  return s;
}

}  // namespace tessel::detail
