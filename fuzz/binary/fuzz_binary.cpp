// Decodes arbitrary bytes as several types, fed in chunks whose size the input chooses.
// Decoding must never crash or over-allocate; where the format is canonical, encoding the
// decoded value gives back exactly the bytes consumed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binary/binary.hpp"

namespace {

// The loop advances by chunk, so chunk must be at least 1. Ten bytes with chunk 4 become pieces of
// 4, 4 and 2, and an empty input becomes no pieces at all.
base::LazyByteString chunked(const std::uint8_t* data, std::size_t size, std::size_t chunk) {
  std::vector<base::ByteString> cs;
  for (std::size_t at = 0; at < size; at += chunk) {
    const std::size_t n = std::min(chunk, size - at);
    cs.push_back(base::ByteString(std::span<const std::uint8_t>(data + at, n)));
  }
  return binary::lazyFromChunks(cs);
}

template <class T>
void decodeOnly(const base::LazyByteString& in) {
  auto r = binary::decodeOrFail<T>(in);
  (void)r;
}

// data must point at the same bytes that in was built from, since the re-encoded value is compared
// with the start of data.
template <class T>
void decodeCanonical(const base::LazyByteString& in, const std::uint8_t* data) {
  auto r = binary::decodeOrFail<T>(in);
  if (r.isLeft()) return;
  // The decoder may stop before the end of the input, so only this many leading bytes have to
  // match; what follows them is ignored.
  const std::int64_t used = std::get<1>(r.right());
  base::ByteString again = binary::encode(std::get<2>(r.right())).toStrict();
  // The sizes are compared first, so memcmp runs only over bytes the decoder has consumed.
  if (static_cast<std::int64_t>(again.size()) != used || std::memcmp(again.data(), data, again.size()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 17;
  // The chunk-size byte is dropped before chunking, which keeps data and in starting at the same
  // byte.
  ++data;
  --size;
  const base::LazyByteString in = chunked(data, size, chunk);
  decodeCanonical<std::int64_t>(in, data);
  decodeCanonical<std::vector<std::uint16_t>>(in, data);
  decodeCanonical<std::tuple<std::uint8_t, std::int32_t, bool>>(in, data);
  decodeCanonical<std::vector<bool>>(in, data);
  decodeOnly<std::u32string>(in);
  decodeOnly<std::vector<std::optional<std::u32string>>>(in);
  decodeOnly<base::ByteString>(in);
  decodeOnly<std::map<std::int64_t, std::int64_t>>(in);
  decodeOnly<base::Integer>(in);
  decodeOnly<double>(in);
  decodeOnly<base::Either<std::uint8_t, std::vector<std::int64_t>>>(in);
  return 0;
}
