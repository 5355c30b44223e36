#pragma once
// What the writes of the runtime's cells accept.
#include <concepts>
#include <type_traits>

namespace rt::detail {

/// A conversion between scalars that loses what the value is: floating point to an integral type
/// (bool and characters included), a pointer to a number or bool, an integral type to a narrower
/// one (any other integral type to bool). Integral to floating point, and integral to an integral
/// type as wide or wider (sign changes included), are not refused.
template <class From, class To>
concept LossyScalar = (std::is_floating_point_v<From> && std::is_integral_v<To>) ||
                      ((std::is_pointer_v<From> || std::is_member_pointer_v<From>)&&std::is_arithmetic_v<To>) ||
                      (std::is_integral_v<From> && std::is_integral_v<To> &&
                       (sizeof(To) < sizeof(From) || (std::same_as<To, bool> && !std::same_as<From, bool>)));

/// A U may be written to a cell of T: a T itself, or a U that converts to T implicitly and not
/// lossily (so `putMVar(MVar<long>, "seven")` and `putMVar(MVar<char>, 1000.7)` do not compile,
/// while `writeTVar(TVar<std::size_t>, 0)` and `writeIORef(IORef<double>, 1)` do).
template <class U, class T>
concept StorableAs = std::same_as<std::remove_cvref_t<U>, T> ||
    (std::convertible_to<U, T> && !LossyScalar<std::decay_t<U>, std::remove_cv_t<T>>);

}  // namespace rt::detail
