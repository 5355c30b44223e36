// UUIDs: read in any case, written in lower case, and sent as 16 bytes. idmint/uuid.hpp is the
// value with its text forms; idmint/idmint.hpp adds the byte strings, random UUIDs, reflection
// and binary's wire form (idmint/binary.hpp).
#include <iostream>

#include "idmint/uuid.hpp"

int main() {
  const auto u = idmint::fromString(U"6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
  std::cout << base::show(*u) << '\n';
  std::cout << idmint::unpack(*u).time_hi_and_version << ' ' << idmint::null(idmint::nil) << '\n';
  const auto bytes = idmint::toList(*u);
  std::cout << bytes.size() << " bytes, read back equal: " << (idmint::fromBytes(bytes.data()) == *u) << '\n';
  std::cout << (idmint::fromString(U"6ba7b810-9dad-11d1-80b4-00c04fd430c") ? "read" : "absent") << '\n';
}
// Output:
// 6ba7b810-9dad-11d1-80b4-00c04fd430c8
// 4561 1
// 16 bytes, read back equal: 1
// absent
