// Every text reader agrees with the others, and what any accepts writes back as the lower-case
// form of the same input; the wire decoder over chunks the input chooses never crashes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "binary/get.hpp"
#include "idmint/idmint.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  const auto a = idmint::fromASCIIBytes(base::ByteString(std::string_view(s)));
  const auto b = idmint::fromString(std::u32string(data, data + size));
  const auto c = idmint::fromLazyASCIIBytes(base::LazyByteString::fromStrict(base::ByteString(std::string_view(s))));
  if (a != b || a != c) std::abort();
  if (a) {
    std::string lower = s;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (idmint::toASCIIBytes(*a).toString() != lower) std::abort();
  }
  if (size > 0) {
    const std::size_t chunk = 1 + data[0] % 16;
    std::vector<base::ByteString> cs;
    for (std::size_t at = 1; at < size; at += chunk)
      cs.emplace_back(std::span<const std::uint8_t>(data + at, std::min(chunk, size - at)));
    auto r = binary::runGetOrFail(binary::get<idmint::UUID>(), base::LazyByteString::fromChunks(cs));
    if (r.isRight() != (size - 1 >= 16)) std::abort();
  }
  return 0;
}
