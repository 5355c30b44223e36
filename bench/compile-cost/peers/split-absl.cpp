// The task of examples/split.cpp with absl: cut at "..", cut before each capital, chunks of three.
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "absl/strings/str_split.h"

namespace {
// A zero-width delimiter before each of the characters, so that a piece starts with one.
struct BeforeOneOf {
  absl::string_view chars;
  absl::string_view Find(absl::string_view text, std::size_t pos) const {
    const std::size_t at = text.find_first_of(chars, pos + 1);
    return at == absl::string_view::npos ? absl::string_view(text.data() + text.size(), 0) : text.substr(at, 0);
  }
};

std::string quoted(const std::vector<absl::string_view>& parts) {
  std::string out = "[";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out += i ? ",\"" : "\"";
    out.append(parts[i].data(), parts[i].size());
    out += '"';
  }
  return out + "]";
}
}  // namespace

int main() {
  const std::vector<absl::string_view> dots = absl::StrSplit("a..b...c....d..", "..");
  std::cout << quoted(dots) << '\n';
  const std::vector<absl::string_view> words = absl::StrSplit("ACamelCaseString", BeforeOneOf{"ACS"});
  std::cout << quoted(words) << '\n';
  const std::vector<int> xs{1, 2, 3, 4, 5, 6, 7, 8};
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); i += 3) {
    out += i ? ",[" : "[";
    for (std::size_t j = i; j < i + 3 && j < xs.size(); ++j) out += (j > i ? "," : "") + std::to_string(xs[j]);
    out += ']';
  }
  std::cout << out << "]\n";
}
// Output:
// ["a","b",".c","","d",""]
// ["A","Camel","Case","String"]
// [[1,2,3],[4,5,6],[7,8]]
