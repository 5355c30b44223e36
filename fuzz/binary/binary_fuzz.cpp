// Decodes arbitrary bytes as several types, fed in chunks whose size the input chooses.
// Decoding must never crash or over-allocate; where the format is canonical, encoding the
// decoded value gives back exactly the bytes consumed. Values whose faults surface on first
// use (arrays with a negative range, out-of-range positions) may raise a program error when
// used, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binary/binary.hpp"

namespace {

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

template <class T>
void decodeCanonical(const base::LazyByteString& in, const std::uint8_t* data) {
  auto r = binary::decodeOrFail<T>(in);
  if (r.isLeft()) return;
  const std::int64_t used = std::get<1>(r.right());
  base::ByteString again = binary::encode(std::get<2>(r.right())).toStrict();
  if (static_cast<std::int64_t>(again.size()) != used || std::memcmp(again.data(), data, again.size()) != 0)
    std::abort();
}

// As decodeCanonical, for values that may raise a program error when used or written.
template <class T>
void decodeCanonicalOrRaise(const base::LazyByteString& in, const std::uint8_t* data) {
  try {
    decodeCanonical<T>(in, data);
  } catch (const base::ErrorCall&) {
  }
}

// Names may arrive in forms the writer does not produce, so only the writing is exercised.
template <class T>
void decodeReencode(const base::LazyByteString& in) {
  auto r = binary::decodeOrFail<T>(in);
  if (r.isLeft()) return;
  try {
    (void)binary::encode(std::get<2>(r.right())).toStrict();
  } catch (const base::ErrorCall&) {
  }
}

// Decodes, then uses the value: display for type representations, every element for arrays.
void typeRepUse(const base::LazyByteString& in) {
  auto r = binary::decodeOrFail<base::SomeTypeRep>(in);
  if (r.isLeft()) return;
  const base::SomeTypeRep& t = std::get<2>(r.right());
  try {
    (void)base::showTypeable(0, t);
    (void)t.kind();
    // Re-encoding reads back the same representation.
    auto again = binary::decodeOrFail<base::SomeTypeRep>(binary::encode(t));
    if (again.isLeft() || !(std::get<2>(again.right()) == t)) std::abort();
  } catch (const base::ErrorCall&) {
  }
}

template <class A>
void arrayUse(const base::LazyByteString& in) {
  auto r = binary::decodeOrFail<A>(in);
  if (r.isLeft()) return;
  const A& a = std::get<2>(r.right());
  try {
    const std::int64_t n = a.numElements();
    for (std::int64_t p = 0; p < n && p < 4096; ++p) (void)a.unsafeAt(p);
  } catch (const base::ErrorCall&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 17;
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
  arrayUse<binary::Array<std::int64_t, std::int8_t>>(in);
  arrayUse<binary::UArray<std::pair<std::uint8_t, std::uint8_t>, std::uint16_t>>(in);
  decodeOnly<std::map<std::u32string, bool>>(in);
  decodeOnly<std::set<std::uint8_t>>(in);
  decodeOnly<binary::Fixed<100>>(in);
  decodeOnly<binary::Void>(in);
  decodeCanonical<base::Fingerprint>(in, data);
  decodeCanonicalOrRaise<base::RuntimeRep>(in, data);
  decodeReencode<base::KindRep>(in);
  decodeReencode<base::TyCon>(in);
  typeRepUse(in);
  decodeOnly<base::TypeRep<std::vector<bool>>>(in);
  return 0;
}
