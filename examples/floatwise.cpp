// IEEE 754: neighbours of a double, and equality up to rounding.
#include <iostream>

#include "floatwise/floatwise.hpp"

int main() {
  const double sum = 0.1 + 0.2;
  std::cout << std::boolalpha << (sum == 0.3) << ' ' << floatwise::approxEq(sum, 0.3) << ' '
            << (floatwise::succIEEE(0.3) == sum) << ' ' << floatwise::sameSignificandBits(sum, 0.3) << '\n';
}
// Output:
// false true true 52
