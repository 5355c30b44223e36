// List splitting: cut at a delimiter, keep delimiters, cut into chunks.
#include <iostream>
#include <string_view>
#include <vector>

#include "split/split.hpp"

using Str = base::LazyList<char32_t>;

Str str(std::string_view s) { return Str::fromRange(s.begin(), s.end()); }

int main() {
  std::cout << base::show(split::splitOn(str(".."), str("a..b...c....d.."))) << '\n';
  std::cout << base::show(split::split(split::startsWithOneOf(str("ACS")), str("ACamelCaseString"))) << '\n';
  std::cout << base::show(split::chunksOf(3, base::LazyList<int>::of({1, 2, 3, 4, 5, 6, 7, 8}))) << '\n';
}
// Output:
// ["a","b",".c","","d",""]
// ["A","Camel","Case","String"]
// [[1,2,3],[4,5,6],[7,8]]
