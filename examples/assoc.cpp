// Associativity: regroup a nested pair and swap one.
#include <iostream>
#include <string>
#include <utility>

#include "assoc/assoc.hpp"

int main() {
  const std::pair<std::pair<int, std::string>, char> nested{{1, "two"}, '3'};
  const auto regrouped = assoc::assoc(nested);  // (1, ("two", '3'))
  const auto swapped = assoc::swap(regrouped);  // (("two", '3'), 1)
  std::cout << regrouped.second.first << regrouped.second.second << ' ' << swapped.second << '\n';
}
// Output:
// two3 1
