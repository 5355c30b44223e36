#pragma once
// Small trivially copyable values kept in one atomic word instead of an allocated box (TVars and
// IORefs). Not for users.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace rt::detail {

/// Whether T is kept in a word.
template <class T>
inline constexpr bool inlinedValue = std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(std::uint64_t) &&
                                     alignof(T) <= alignof(std::uint64_t);

template <class T>
std::uint64_t toWord(const T& v) noexcept {
  std::uint64_t w = 0;
  std::memcpy(&w, &v, sizeof(T));
  return w;
}
template <class T>
T fromWord(std::uint64_t w) noexcept {
  alignas(T) unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &w, sizeof(T));
  return *std::launder(reinterpret_cast<T*>(bytes));
}

}  // namespace rt::detail
