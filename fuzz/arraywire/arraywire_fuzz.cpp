// Decodes arbitrary bytes as each vector kind, fed in chunks whose size the input chooses.
// Decoding must never crash or over-allocate; a vector that decodes writes back exactly the
// bytes it consumed. A count that cannot be allocated may raise its program error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arraywire/arraywire.hpp"

namespace {

base::LazyByteString chunked(const std::uint8_t* data, std::size_t size, std::size_t chunk) {
  std::vector<base::ByteString> cs;
  for (std::size_t at = 0; at < size; at += chunk) {
    const std::size_t n = std::min(chunk, size - at);
    cs.push_back(base::ByteString(std::span<const std::uint8_t>(data + at, n)));
  }
  return binary::lazyFromChunks(cs);
}

template <class V>
void roundTrip(const base::LazyByteString& in, const std::uint8_t* data) {
  try {
    auto r = binary::decodeOrFail<V>(in);
    if (r.isLeft()) return;
    const std::int64_t used = std::get<1>(r.right());
    base::ByteString again = binary::encode(std::get<2>(r.right())).toStrict();
    if (static_cast<std::int64_t>(again.size()) != used || std::memcmp(again.data(), data, again.size()) != 0)
      std::abort();
  } catch (const base::ErrorCall&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 17;
  ++data, --size;
  const auto in = chunked(data, size, chunk);
  roundTrip<base::Vector<std::int64_t>>(in, data);
  roundTrip<base::UVector<std::int16_t>>(in, data);
  roundTrip<base::SVector<std::int64_t>>(in, data);
  roundTrip<base::PVector<std::uint32_t>>(in, data);
  roundTrip<base::Vector<std::vector<std::int8_t>>>(in, data);
  return 0;
}
