#pragma once
// Hashable: salted hashing of values (Data.Hashable), kept minimal.
//
//   template <> struct Hashable<MyT> {
//     static std::uint64_t hashWithSalt(std::uint64_t salt, const MyT& x);
//   };
//
// Instances: integral types, bool, characters, floating point (by bit pattern), strings and
// string views, vectors, optional, pairs, tuples, Unit, Ordering, Either, NonEmpty.
// `hash(x)` = hashWithSalt(defaultSalt, x). `HashOf<T>` adapts it for std::unordered_map.
// Hash values are stable within a build, not a persistent format.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/fwd.hpp"
#include "base/non_empty.hpp"
#include "base/prelude.hpp"

namespace base {

// Hashable itself is declared in base/fwd.hpp.

/// T has a Hashable instance.
template <class T>
concept IsHashable = requires(const T& x) {
  { Hashable<T>::hashWithSalt(std::uint64_t{0}, x) } -> std::same_as<std::uint64_t>;
};

/// The salt `hash` starts from (the FNV offset basis).
inline constexpr std::uint64_t defaultSalt = 0xcbf29ce484222325ULL;

/// Mixes a word into a salt (FNV-style multiply, then xor).
constexpr std::uint64_t hashCombine(std::uint64_t salt, std::uint64_t h) noexcept {
  return (salt * 1099511628211ULL) ^ h;
}

/// The hash of x mixed into salt, by T's instance.
template <class T>
std::uint64_t hashWithSalt(std::uint64_t salt, const T& x) {
  return Hashable<T>::hashWithSalt(salt, x);
}
/// The hash of x from the default salt.
template <class T>
std::uint64_t hash(const T& x) {
  return Hashable<T>::hashWithSalt(defaultSalt, x);
}
/// std::hash-shaped adaptor.
template <class T>
struct HashOf {
  std::size_t operator()(const T& x) const { return static_cast<std::size_t>(base::hash(x)); }
};

template <class T>
struct Hashable<T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, T x) {
    if constexpr (std::is_enum_v<T>)
      return hashCombine(salt, static_cast<std::uint64_t>(static_cast<std::underlying_type_t<T>>(x)));
    else
      return hashCombine(salt, static_cast<std::uint64_t>(x));
  }
};
template <class T>
struct Hashable<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, T x) {
    if (x == T(0)) x = T(0);  // 0.0 and -0.0 are equal, so they hash alike
    if constexpr (sizeof(T) == 8)
      return hashCombine(salt, std::bit_cast<std::uint64_t>(x));
    else if constexpr (sizeof(T) == 4)
      return hashCombine(salt, std::bit_cast<std::uint32_t>(x));
    else
      return hashCombine(salt, static_cast<std::uint64_t>(static_cast<double>(x)));
  }
};
template <class C, class Tr>
struct Hashable<std::basic_string_view<C, Tr>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, std::basic_string_view<C, Tr> s) {
    std::uint64_t h = salt;
    for (C c : s) h = (h ^ static_cast<std::uint64_t>(c)) * 1099511628211ULL;
    return hashCombine(h, s.size());
  }
};
template <class C, class Tr, class Al>
struct Hashable<std::basic_string<C, Tr, Al>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const std::basic_string<C, Tr, Al>& s) {
    return Hashable<std::basic_string_view<C, Tr>>::hashWithSalt(salt, s);
  }
};
template <class A, class Al>
struct Hashable<std::vector<A, Al>, std::enable_if_t<IsHashable<A>>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const std::vector<A, Al>& xs) {
    for (const auto& x : xs) salt = Hashable<A>::hashWithSalt(salt, x);
    return hashCombine(salt, xs.size());
  }
};
template <class A>
struct Hashable<NonEmpty<A>, std::enable_if_t<IsHashable<A>>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const NonEmpty<A>& xs) {
    for (const auto& x : xs) salt = Hashable<A>::hashWithSalt(salt, x);
    return hashCombine(salt, xs.size());
  }
};
template <class A>
struct Hashable<std::optional<A>, std::enable_if_t<IsHashable<A>>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const std::optional<A>& x) {
    if (!x) return hashCombine(salt, 0);
    return Hashable<A>::hashWithSalt(hashCombine(salt, 1), *x);
  }
};
template <class A, class B>
struct Hashable<std::pair<A, B>, std::enable_if_t<IsHashable<A> && IsHashable<B>>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const std::pair<A, B>& p) {
    return Hashable<B>::hashWithSalt(Hashable<A>::hashWithSalt(salt, p.first), p.second);
  }
};
template <class... Ts>
struct Hashable<std::tuple<Ts...>, std::enable_if_t<(IsHashable<Ts> && ...)>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const std::tuple<Ts...>& t) {
    std::apply([&salt](const Ts&... xs) { ((salt = Hashable<Ts>::hashWithSalt(salt, xs)), ...); }, t);
    return salt;
  }
};
template <class L, class R>
struct Hashable<Either<L, R>, std::enable_if_t<IsHashable<L> && IsHashable<R>>> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, const Either<L, R>& e) {
    if (const L* l = e.leftIf()) return Hashable<L>::hashWithSalt(hashCombine(salt, 0), *l);
    return Hashable<R>::hashWithSalt(hashCombine(salt, 1), *e.rightIf());
  }
};
template <>
struct Hashable<Unit> {
  static std::uint64_t hashWithSalt(std::uint64_t salt, Unit) { return hashCombine(salt, 0); }
};

}  // namespace base
