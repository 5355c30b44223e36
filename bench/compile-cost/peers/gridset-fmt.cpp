// The task of examples/gridset.cpp with {fmt}: a boxed table with a centred header, a fixed
// column that cuts with an ellipsis and a number column aligned at the decimal point; then a
// grid whose wide characters fmt measures in terminal columns.
#include <algorithm>
#include <string>
#include <vector>

#include "fmt/format.h"

namespace {
using Row = std::vector<std::string>;

std::size_t codePoints(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The numbers of a column padded so that their decimal points line up.
// Terminal columns of UTF-8 text: two for the East Asian wide ranges, one otherwise (fmt pads by
// the same rule but does not publish it).
std::size_t columns(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    const std::size_t len = c0 < 0x80 ? 1 : c0 < 0xE0 ? 2 : c0 < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? c0 : c0 & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    n += wide ? 2 : 1;
    i += len;
  }
  return n;
}

std::vector<std::string> alignAtPoint(const std::vector<std::string>& xs) {
  std::size_t whole = 0, frac = 0;
  for (const auto& x : xs) {
    const std::size_t dot = std::min(x.find('.'), x.size());
    whole = std::max(whole, dot);
    frac = std::max(frac, x.size() - dot);
  }
  std::vector<std::string> out;
  for (const auto& x : xs) {
    const std::size_t dot = std::min(x.find('.'), x.size());
    out.push_back(fmt::format("{:>{}}{:<{}}", x.substr(0, dot), whole, x.substr(dot), frac));
  }
  return out;
}

std::string cut(const std::string& s, std::size_t width) {
  return codePoints(s) <= width ? fmt::format("{:<{}}", s, width) : fmt::format("{:.{}}…", s, width - 1);
}

std::string rule(const char* left, const char* fill, const char* mid, const char* right, std::size_t a, std::size_t b) {
  std::string line = left;
  for (std::size_t i = 0; i < a + 2; ++i) line += fill;
  line += mid;
  for (std::size_t i = 0; i < b + 2; ++i) line += fill;
  return line + right;
}
}  // namespace

int main() {
  const std::vector<std::vector<Row>> groups = {{{"apple", "1.5"}, {"kiwi", "12.25"}}, {{"watermelon", "3"}}};
  std::vector<std::string> numbers;
  for (const auto& g : groups)
    for (const auto& r : g) numbers.push_back(r[1]);
  const std::vector<std::string> aligned = alignAtPoint(numbers);
  const std::size_t a = 7, b = std::max<std::size_t>(aligned[0].size(), 2);
  fmt::print("{}\n", rule("┌", "─", "┬", "┐", a, b));
  fmt::print("│ {:^{}} │ {:^{}} │\n", "fruit", a, "kg", b);
  fmt::print("{}\n", rule("╞", "═", "╪", "╡", a, b));
  std::size_t k = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) fmt::print("{}\n", rule("├", "─", "┼", "┤", a, b));
    for (const auto& r : groups[g]) fmt::print("│ {} │ {:<{}} │\n", cut(r[0], a), aligned[k++], b);
  }
  fmt::print("{}\n", rule("└", "─", "┴", "┘", a, b));
  const std::vector<Row> cities = {{"東京", "13.96"}, {"Zürich", "0.42"}};
  const std::vector<std::string> sizes = alignAtPoint({cities[0][1], cities[1][1]});
  std::size_t w = 0;
  for (const auto& r : cities) w = std::max(w, columns(r[0]));
  for (std::size_t i = 0; i < cities.size(); ++i) fmt::print("{:<{}} {}\n", cities[i][0], w, sizes[i]);
}
// Output:
// ┌─────────┬───────┐
// │  fruit  │  kg   │
// ╞═════════╪═══════╡
// │ apple   │  1.5  │
// │ kiwi    │ 12.25 │
// ├─────────┼───────┤
// │ waterm… │  3    │
// └─────────┴───────┘
// 東京   13.96
// Zürich  0.42
