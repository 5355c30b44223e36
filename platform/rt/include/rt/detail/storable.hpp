#pragma once
// What the writes of the runtime's cells accept.
#include <concepts>
#include <type_traits>
#include <utility>

namespace rt::detail {

/// A U may be written to a cell of T: a T itself, or a U that converts to T implicitly without
/// narrowing (so `putMVar(MVar<long>, "seven")` and `putMVar(MVar<char>, 1000.7)` do not compile).
template <class U, class T>
concept StorableAs = std::same_as<std::remove_cvref_t<U>, T> ||
    (std::convertible_to<U, T>&& requires(U&& u) { T{std::forward<U>(u)}; });

}  // namespace rt::detail
