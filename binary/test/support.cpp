/*
 * Converts between plain byte vectors and the library's strict and lazy byte strings, so that
 * tests can state input and expected output as lists of bytes.
 */
#include <algorithm>

#include "instance_support.hpp"

namespace binary_test {

base::ByteString bs(const Bytes& b) { return base::ByteString(std::span<const std::uint8_t>(b)); }
Bytes bytesOf(const base::LazyByteString& s) { return s.toStrict().unpack(); }
Bytes bytesOf(const binary::Put& p) { return bytesOf(binary::runPut(p)); }
// Keeps the chunk boundaries that bytesOf flattens away.
std::vector<Bytes> chunksOf(const binary::Put& p) {
  std::vector<Bytes> out;
  for (const auto& c : binary::lazyChunks(binary::runPut(p))) out.push_back(c.unpack());
  return out;
}
base::LazyByteString lazyOf(const std::vector<Bytes>& chunks) {
  std::vector<base::ByteString> cs;
  for (const auto& c : chunks) cs.push_back(bs(c));
  return binary::lazyFromChunks(cs);
}
Bytes repeatByte(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes count(std::uint64_t n) {
  Bytes out(8);
  // Fills from the last byte back, taking the low byte each time: 258 puts 2 in out[7] and 1 in
  // out[6].
  for (int k = 7; k >= 0; --k, n >>= 8) out[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(n);
  return out;
}
std::vector<Bytes> cutInto(const Bytes& all, std::size_t size) {
  std::vector<Bytes> out;
  // The size must not be zero, or `at` would never advance. Five bytes cut by 2 give pieces of 2,
  // 2 and 1.
  for (std::size_t at = 0; at < all.size(); at += size) {
    out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                     all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + size)));
  }
  return out;
}

}  // namespace binary_test
