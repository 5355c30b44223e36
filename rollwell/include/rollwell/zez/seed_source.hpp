#pragma once
// Raw seed material: words from the system's random source and from the clocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/export.hpp"

namespace rollwell {

/// The path of the random source.
inline constexpr std::string_view randomSourceName = "/dev/urandom";

namespace detail {
/// Up to `bytes` bytes read from `path` in one buffered read; raises base::IOError when the
/// file cannot be opened or read.
FAMILY_EXPORT std::vector<unsigned char> readSourceBytes(const std::string& path, std::size_t bytes);
}  // namespace detail

/// At most n elements of T read from the random source, native byte order; a trailing partial
/// element is dropped. Raises base::IOError when the source cannot be opened or read.
template <class T>
std::vector<T> acquireSeedSystemFrom(const std::string& path, std::size_t n) {
  const std::vector<unsigned char> bytes = detail::readSourceBytes(path, n * sizeof(T));
  std::vector<T> out(bytes.size() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}
template <class T>
std::vector<T> acquireSeedSystem(std::size_t n) {
  return acquireSeedSystemFrom<T>(std::string(randomSourceName), n);
}

/// Three words from the process's processor time and the real-time clock.
FAMILY_EXPORT std::vector<std::uint32_t> acquireSeedTime();

namespace detail {
/// The clock words for a processor time c with resolution p (both in picoseconds) and a
/// real-time reading of s seconds and ns nanoseconds.
FAMILY_EXPORT std::vector<std::uint32_t> clockWords(std::uint64_t c, std::uint64_t p, std::int64_t s, std::int64_t ns);
/// The seed words from the random source at `path`, or the clock words with the one-time
/// warning when it cannot be read. createSystemSeed reads randomSourceName.
FAMILY_EXPORT std::vector<std::uint32_t> systemSeedWordsFrom(const std::string& path);
}  // namespace detail

}  // namespace rollwell
