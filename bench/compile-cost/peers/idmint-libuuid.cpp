// The task of examples/idmint.cpp with libuuid: read a UUID in any case, write it in lower case,
// take a field apart, and send it as its 16 bytes.
#include <uuid/uuid.h>

#include <array>
#include <cstring>
#include <iostream>

int main() {
  uuid_t u;
  if (uuid_parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8", u) != 0) return 1;
  char text[37];
  uuid_unparse_lower(u, text);
  std::cout << text << '\n';
  uuid_t nil;
  uuid_clear(nil);
  std::cout << ((u[6] << 8) | u[7]) << ' ' << uuid_is_null(nil) << '\n';
  std::array<unsigned char, 16> wire;
  std::memcpy(wire.data(), u, wire.size());
  uuid_t back;
  std::memcpy(back, wire.data(), wire.size());
  std::cout << wire.size() << " bytes, read back equal: " << (uuid_compare(back, u) == 0) << '\n';
  uuid_t bad;
  std::cout << (uuid_parse("6ba7b810-9dad-11d1-80b4-00c04fd430c", bad) == 0 ? "read" : "absent") << '\n';
}
// Output:
// 6ba7b810-9dad-11d1-80b4-00c04fd430c8
// 4561 1
// 16 bytes, read back equal: 1
// absent
