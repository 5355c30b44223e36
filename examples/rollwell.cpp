// Multiply-with-carry random numbers: dice from a fixed seed, and a normal draw.
#include <iostream>

#include "rollwell/rollwell.hpp"

int main() {
  rollwell::Gen g = rollwell::initialize({2024u, 12u, 17u});
  std::cout << "dice:";
  for (int i = 0; i < 5; ++i) std::cout << ' ' << rollwell::uniformR<int>({1, 6}, g);
  std::cout << ", height " << rollwell::distributions::normal(170.0, 10.0, g) << " cm\n";
}
// Output:
// dice: 6 2 1 4 2, height 179.357 cm
