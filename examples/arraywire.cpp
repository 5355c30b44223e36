// Vectors on the wire: a count, then the elements; any kind reads what another kind wrote.
#include <cstdint>
#include <iostream>

#include "arraywire/arraywire.hpp"

int main() {
  auto v = base::SVector<std::int64_t>::of({1, 2, 3});
  base::LazyByteString bytes = binary::runPut(binary::put(v));
  std::cout << bytes.length() << " bytes\n";
  auto back = binary::runGet(binary::get<base::Vector<std::int64_t>>(), bytes);
  for (std::int64_t x : back) std::cout << x << '\n';
}
// Output:
// 32 bytes
// 1
// 2
// 3
