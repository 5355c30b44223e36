// Indexed traversals: map and fold a vector with each element's position.
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "posiwalk/posiwalk.hpp"

int main() {
  const std::vector<std::string> words{"zero", "one", "two"};
  const auto numbered =
      posiwalk::imap([](std::size_t i, const std::string& w) { return std::to_string(i) + ":" + w; }, words);
  const std::size_t weighted = posiwalk::ifoldr(
      [](std::size_t i, const std::string& w, std::size_t acc) { return acc + i * w.size(); }, std::size_t{0}, words);
  std::cout << numbered[1] << ' ' << numbered[2] << ", weighted length " << weighted << '\n';
}
// Output:
// 1:one 2:two, weighted length 9
