// Splittable random numbers: the same seed gives the same draws on every machine.
#include <iostream>

#include "forkrand/splitmix.hpp"

int main() {
  using namespace forkrand::splitmix;
  const auto [left, right] = splitSMGen(mkSMGen(42));  // two independent streams
  const auto [die, next] = bitmaskWithRejection64(6, left);
  const auto [unit, after] = nextDouble(right);
  std::cout << "die " << die + 1 << ", uniform " << unit << '\n';
}
// Output:
// die 1, uniform 0.892587
