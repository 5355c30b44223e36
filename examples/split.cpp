// Splitting: UTF-8 text cut at a delimiter into views of it, pieces that keep their delimiters,
// a list of code points split lazily, and a list cut into chunks.
#include <iostream>
#include <string>
#include <string_view>

#include "split/split.hpp"

int main() {
  const std::string line = "a..b...c....d..";
  for (std::string_view field : split::splitOn("..", line)) std::cout << '[' << field << ']';
  std::cout << '\n';
  for (std::string_view word : split::split(split::startsWithOneOf("ÄCS"), "ÄpfelCaseString"))
    std::cout << '<' << word << '>';
  std::cout << '\n';
  const auto lazy = split::splitOn(split::codePoints("→"), split::codePoints("x→y→→z"));
  for (const std::string& piece : split::toStrings(lazy)) std::cout << piece << ';';
  std::cout << '\n' << base::show(split::chunksOf(3, base::LazyList<int>::of({1, 2, 3, 4, 5, 6, 7, 8}))) << '\n';
}
// Output:
// [a][b][.c][][d][]
// <Äpfel><Case><String>
// x;y;;z;
// [[1,2,3],[4,5,6],[7,8]]
