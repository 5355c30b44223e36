// Digit strings to arbitrary-precision integers.
#include <iostream>

#include "base/show.hpp"
#include "bigdigits/bigdigits.hpp"

int main() {
  const base::Integer n = bigdigits::stringToInteger(U"123456789012345678901234567890");
  // The square has 59 digits, far beyond any built-in integer, yet the product stays exact.
  std::cout << base::show(n * n) << '\n';
}
// Output:
// 15241578753238836750495351562536198787501905199875019052100
