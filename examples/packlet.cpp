// Short text: UTF-8 checked on the way in, counted in code points, split and serialised.
#include <iostream>

#include "packlet/packlet.hpp"

int main() {
  const auto bad = packlet::fromByteString(base::ByteString(std::string_view("caf\xC3")));
  const packlet::ShortText t = packlet::fromString(U"caf\u00E9 \U0001F600");
  const auto [front, back] = packlet::splitAt(4, t);
  std::cout << (bad ? "valid" : "invalid") << ", " << packlet::length(t) << " code points in " << t.size()
            << " bytes\n";
  std::cout << front.view() << '|' << back.view() << '\n';
  std::cout << binary::runPut(binary::put(t)).length() << " bytes on the wire\n";
}
// Output:
// invalid, 6 code points in 10 bytes
// café| 😀
// 18 bytes on the wire
