// The task of examples/split.cpp with the standard library's ranges: std::views::split at "..",
// a cut before each capital, chunks of three.
#include <cstddef>
#include <iostream>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace {
// Joins the pieces as a bracketed list, with a comma before each piece but the first; quotes
// inside a piece are not escaped.
std::string quoted(const std::vector<std::string_view>& parts) {
  std::string out = "[";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out += i ? ",\"" : "\"";
    out.append(parts[i]);
    out += '"';
  }
  return out + "]";
}
}  // namespace

int main() {
  std::vector<std::string_view> pieces;
  // Both arguments are string_views because a bare literal would bring its terminator into the
  // range. Matching goes left to right, so "b...c" yields "b" and ".c", and the closing ".."
  // leaves an empty last piece.
  for (const auto piece : std::views::split(std::string_view("a..b...c....d.."), std::string_view("..")))
    pieces.emplace_back(piece.begin(), piece.end());
  std::cout << quoted(pieces) << '\n';
  pieces.clear();
  const std::string_view camel = "ACamelCaseString";
  for (std::size_t from = 0; from < camel.size();) {
    // Searching from from + 1 steps over the capital that starts this piece, so each piece is
    // non-empty and the loop advances: 0, 1, 6, 10, then the end.
    std::size_t to = camel.find_first_of("ACS", from + 1);
    if (to == std::string_view::npos) to = camel.size();
    pieces.push_back(camel.substr(from, to - from));
    from = to;
  }
  std::cout << quoted(pieces) << '\n';
  const std::vector<int> xs{1, 2, 3, 4, 5, 6, 7, 8};
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); i += 3) {
    out += i ? ",[" : "[";
    // The second bound shortens the last chunk to 7 and 8.
    for (std::size_t j = i; j < i + 3 && j < xs.size(); ++j) out += (j > i ? "," : "") + std::to_string(xs[j]);
    out += ']';
  }
  std::cout << out << "]\n";
}
// Output:
// ["a","b",".c","","d",""]
// ["A","Camel","Case","String"]
// [[1,2,3],[4,5,6],[7,8]]
