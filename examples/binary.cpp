// Binary serialization: a value to big-endian bytes and back.
#include <cstdint>
#include <iostream>
#include <vector>

#include "binary/binary.hpp"

int main() {
  const std::vector<std::int32_t> xs{1, -2, 300};
  const base::LazyByteString bytes = binary::encode(xs);
  const auto back = binary::decode<std::vector<std::int32_t>>(bytes);
  std::cout << bytes.length() << " bytes, last value " << back.back() << '\n';
}
// Output:
// 20 bytes, last value 300
