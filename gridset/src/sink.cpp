#include "gridset/detail/sink.hpp"

namespace gridset::detail {

void appendChars(base::TextBuilder& b, std::u32string_view s) {
  for (char32_t c : s) b.push_back((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? char32_t{0xFFFD} : c);
}

void appendSpaces(base::TextBuilder& b, std::int64_t n) {
  static constexpr std::string_view run = "                                                                ";
  while (n > 0) {
    const auto k = static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(run.size())));
    b.appendAscii(run.substr(0, k));
    n -= static_cast<std::int64_t>(k);
  }
}

}  // namespace gridset::detail
