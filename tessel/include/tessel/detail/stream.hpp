#pragma once
// The input types a parser reads: code-point strings and token lists (bytes and text:
// tessel/detail/byte_streams.hpp). Each gives its first token (peek) and drops it in place
// (advance).

#include <span>
#include <string_view>

#include "tessel/detail/fwd.hpp"

namespace tessel {

// A code-point string; the caller's string must outlive the run and any input kept from it.
template <>
struct Stream<std::u32string_view> {
  using Token = char32_t;
  static bool peek(const std::u32string_view& s, char32_t& t) noexcept {
    if (s.empty()) return false;
    t = s.front();
    return true;
  }
  static void advance(std::u32string_view& s) noexcept { s.remove_prefix(1); }
};

// A list of tokens of any type; the caller's storage must outlive the run.
template <class T>
struct Stream<std::span<const T>> {
  using Token = T;
  static bool peek(const std::span<const T>& s, T& t) {
    if (s.empty()) return false;
    t = s.front();
    return true;
  }
  static void advance(std::span<const T>& s) noexcept { s = s.subspan(1); }
};

}  // namespace tessel
