// The task of examples/lineform.cpp with {fmt}: a list on one line where it fits the page, else
// one element a line.
#include <iostream>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "fmt/ranges.h"

int main() {
  const std::vector<int> xs{100, 200, 300, 400};
  for (std::size_t width : {80, 12}) {
    const std::string flat = fmt::format("[{}]", fmt::join(xs, ", "));
    if (flat.size() <= width) {
      fmt::print("{}\n", flat);
      continue;
    }
    for (std::size_t i = 0; i < xs.size(); ++i)
      fmt::print("{} {}{}", i ? "\n," : "[", xs[i], i + 1 == xs.size() ? " ]\n" : "");
  }
}
// Output:
// [100, 200, 300, 400]
// [ 100
// , 200
// , 300
// , 400 ]
