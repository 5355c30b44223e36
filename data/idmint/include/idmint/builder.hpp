#pragma once
// Feeding the bytes of fixed-width numbers, most significant first, into a function that still
// awaits bytes: feed(feed(consumer, w1), w2) applies the consumer once it has all it awaits.
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace idmint {

/// The low 24 bits of a machine integer, as three bytes.
struct ThreeByte {
  std::int64_t value;
};

/// The bytes a value of T feeds, first to last: `bytes(v)` as a std::array.
template <class T>
struct ByteSource;

namespace detail {
template <class W, std::size_t N>
constexpr std::array<std::uint8_t, N> topBytes(W v) noexcept {
  std::array<std::uint8_t, N> b{};
  for (std::size_t k = 0; k < N; ++k) b[k] = static_cast<std::uint8_t>(v >> (8 * (N - 1 - k)));
  return b;
}
}  // namespace detail

template <>
struct ByteSource<std::uint8_t> {
  static constexpr std::array<std::uint8_t, 1> bytes(std::uint8_t v) noexcept { return {v}; }
};
template <>
struct ByteSource<std::uint16_t> {
  static constexpr auto bytes(std::uint16_t v) noexcept { return detail::topBytes<std::uint16_t, 2>(v); }
};
template <>
struct ByteSource<std::uint32_t> {
  static constexpr auto bytes(std::uint32_t v) noexcept { return detail::topBytes<std::uint32_t, 4>(v); }
};
template <>
struct ByteSource<std::uint64_t> {
  static constexpr auto bytes(std::uint64_t v) noexcept { return detail::topBytes<std::uint64_t, 8>(v); }
};
/// A machine integer feeds its low 32 bits.
template <>
struct ByteSource<std::int64_t> {
  static constexpr auto bytes(std::int64_t v) noexcept {
    return detail::topBytes<std::uint32_t, 4>(static_cast<std::uint32_t>(v));
  }
};
template <>
struct ByteSource<ThreeByte> {
  static constexpr auto bytes(ThreeByte v) noexcept {
    return detail::topBytes<std::uint32_t, 3>(static_cast<std::uint32_t>(v.value));
  }
};

namespace detail {
template <class F, std::size_t N, std::size_t... I>
constexpr auto feedBytes(F f, const std::array<std::uint8_t, N>& b, std::index_sequence<I...>) {
  if constexpr (std::is_invocable_v<F&, decltype(b[I])...>) {
    return f(b[I]...);
  } else {
    return [f = std::move(f), b](auto... rest) -> decltype(f(b[I]..., rest...)) { return f(b[I]..., rest...); };
  }
}
}  // namespace detail

/// The consumer after the bytes of v: its result once it awaits none, else a consumer of the rest.
template <class F, class V>
constexpr auto feed(F f, const V& v) {
  const auto b = ByteSource<V>::bytes(v);
  return detail::feedBytes(std::move(f), b, std::make_index_sequence<std::tuple_size_v<decltype(b)>>{});
}

}  // namespace idmint
