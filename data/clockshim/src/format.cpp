#include "clockshim/format.hpp"

#include "base/exception.hpp"
#include "base/show.hpp"

namespace clockshim {
namespace detail {

void badValue() { throw base::ErrorCall("formatShow: bad value"); }

std::string noParse(std::u32string_view input) {
  std::string out = "no parse of ";
  base::showStringLiteral(input, out);
  return out;
}

std::string multipleParses(std::u32string_view input) {
  std::string out = "multiple parses of ";
  base::showStringLiteral(input, out);
  return out;
}

}  // namespace detail

Format<base::Unit> literalFormat(std::u32string s) {
  return {[s](const base::Unit&) -> std::optional<std::u32string> { return s; },
          base::readp::fmap([](const std::u32string&) { return base::Unit{}; }, base::readp::string(s))};
}

}  // namespace clockshim
