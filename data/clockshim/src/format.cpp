/*
 * Builds the simplest formats, each a pair of a function that shows a value and a parser that
 * reads it back, along with the error texts for failed or ambiguous parses. It also holds a text
 * that is computed on first use and kept.
 */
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

UnitText::UnitText(std::function<std::optional<std::u32string>(const base::Unit&)> show) : show_(std::move(show)) {}

const std::optional<std::u32string>& UnitText::get() const {
  // Threads asking at the same time wait for one computation. If show_ throws, the flag stays
  // unset and the next call tries again.
  std::call_once(once_, [this] { text_ = show_(base::Unit{}); });
  return text_;
}

}  // namespace detail

Format<base::Void> pVoid() {
  return {[](const base::Void&) -> std::optional<std::u32string> { return std::nullopt; }, base::ReadP<base::Void>()};
}

Format<base::Unit> pUnit() {
  return {[](const base::Unit&) -> std::optional<std::u32string> { return std::u32string(); },
          base::readp::pure(base::Unit{})};
}

Format<base::Unit> literalFormat(std::u32string s) {
  // The shower keeps its own copy of s, so the format does not depend on the caller's string.
  return {[s](const base::Unit&) -> std::optional<std::u32string> { return s; },
          base::readp::fmap([](const std::u32string&) { return base::Unit{}; }, base::readp::string(s))};
}

}  // namespace clockshim

CLOCKSHIM_DETAIL_FORMAT_INSTANCES(, int)
