// Every text reader agrees with the others, and what any accepts writes back as the lower-case
// form of the same input; the wire decoder over chunks the input chooses never crashes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "binary/get.hpp"
#include "idmint/idmint.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  const auto a = idmint::fromASCIIBytes(base::ByteString(std::string_view(s)));
  const auto b = idmint::fromString(std::u32string(data, data + size));
  const auto c = idmint::fromLazyASCIIBytes(base::LazyByteString::fromStrict(base::ByteString(std::string_view(s))));
  if (a != b || a != c) std::abort();
  // The UTF-8 readers against the code-point ones over the decoded input.
  const std::u32string cps = base::fromUtf8(s);
  if (idmint::fromString(std::string_view(s)) != idmint::fromString(std::u32string_view(cps))) std::abort();
  const auto r8 = idmint::readsPrec(0, std::string_view(s));
  const auto r32 = idmint::readsPrec(0, std::u32string_view(cps));
  if (r8.size() != r32.size()) std::abort();
  if (!r8.empty() && (r8[0].first != r32[0].first || base::fromUtf8(r8[0].second) != r32[0].second)) std::abort();
  const auto w8 = idmint::hexWord(std::string_view(s));
  const auto w32 = idmint::hexWord(std::u32string_view(cps));
  if (w8.has_value() != w32.has_value()) std::abort();
  if (w8 && (w8->first != w32->first || base::fromUtf8(w8->second) != w32->second)) std::abort();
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
