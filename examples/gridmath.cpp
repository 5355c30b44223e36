// Dense matrices: a QR factorisation, and Q times R giving the matrix back.
#include <iostream>
#include <utility>

#include "gridmath/gridmath.hpp"

int main() {
  const gridmath::Matrix a = gridmath::fromRowLists({{3, 1}, {4, 2}});
  const auto [q, r] = gridmath::qr(a);
  for (const auto& matrix : {r, gridmath::multiply(q, r)}) {
    const char* separator = "";
    for (const auto& row : gridmath::toRowLists(matrix))
      std::cout << std::exchange(separator, "; ") << row[0] << ' ' << row[1];
    std::cout << '\n';
  }
}
// Output:
// 5 2.2; 0 0.4
// 3 1; 4 2
