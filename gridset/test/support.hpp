/*
 * Gives the tests short forms for UTF-8 conversion, the 64-bit limits, a test for the dot, and the
 * shown form of a value at a chosen precedence.
 */
#pragma once
#include <cstdint>
#include <limits>
#include <string>

#include "base/show.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace gridset_test {

inline constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
inline constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
inline const auto isDot = [](char32_t c) { return c == U'.'; };

/// UTF-8 of a character string, for readable expectations.
inline std::string utf8(const base::String& s) { return base::Text(s).toUtf8(); }
inline std::string utf8(const base::Text& t) { return t.toUtf8(); }
inline base::String str(const char* utf8) { return base::Text(utf8).unpack(); }
template <class T>
std::string showAt(int d, const T& x) {
  // With d = 11 a WideString comes out in parentheses, as (WideString "ab").
  std::string out;
  base::showsPrec(d, x, out);
  return out;
}

}  // namespace gridset_test
