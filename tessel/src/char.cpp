/*
 * Renders characters and strings as quoted literals in UTF-32, going through UTF-8 because the
 * literal printers write to a std::string.
 */
#include "tessel/char.hpp"

#include <array>

#include "base/show.hpp"
#include "base/utf8.hpp"

namespace tessel {

std::u32string showQuotedString(std::u32string_view s) {
  std::string out;
  base::showStringLiteral(s, out);
  return base::fromUtf8(out);
}

std::u32string showQuotedChar(char32_t c) {
  std::string out;
  base::showCharLiteral(c, out);
  return base::fromUtf8(out);
}

std::shared_ptr<const std::u32string> unexpectedCharText(char32_t c) {
  if (c < 128) {
    // Built once, on the first request below 128, so later calls share these strings without
    // allocating; other characters get a new string per call.
    static const auto table = [] {
      std::array<std::shared_ptr<const std::u32string>, 128> t;
      for (char32_t i = 0; i < 128; ++i)
        t[i] = std::make_shared<const std::u32string>(showQuotedString(std::u32string_view(&i, 1)));
      return t;
    }();
    return table[c];
  }
  return std::make_shared<const std::u32string>(showQuotedString(std::u32string_view(&c, 1)));
}

}  // namespace tessel
