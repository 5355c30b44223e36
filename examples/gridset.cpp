// Column modifiers: each column decides its width once, then renders every cell to it.
#include <iostream>
#include <vector>

#include "gridset/gridset.hpp"

int main() {
  using namespace gridset;
  const std::vector<std::vector<base::String>> rows = {{U"apple", U"1.5"}, {U"kiwi", U"12.25"}, {U"watermelon", U"3"}};
  const std::vector<ColSpec> specs = {column(expandUntil(7), left, noAlign(), ellipsisCutMark()),
                                      column(expand(), right, charAlign(U'.'), noCutMark())};
  const auto cells = deriveColumnModifiers<base::Text>(specs, rows);
  for (const auto& row : rows) std::cout << cells[0](row[0]).toUtf8() << " | " << cells[1](row[1]).toUtf8() << "|\n";
}
// Output:
// apple   |  1.5 |
// kiwi    | 12.25|
// waterm… |  3   |
