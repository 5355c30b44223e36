#pragma once
// The kernel's reading and hashing tables, declared without their frameworks: a type's header
// declares its instances against these, and only its users who read or hash pay for the rest
// (base/read.hpp, base/hashable.hpp).
#include <optional>

namespace base {

class ReadInput;

/// The reading table of T (`readPrec`), specialised per type; the second parameter admits
/// constrained partial specialisations.
template <class T, class = void>
struct Read;

template <class T>
std::optional<T> readPrec(ReadInput& in, int d);

/// The hashing table of T: `hashWithSalt(salt, x)`, specialised per type.
template <class T, class Enable = void>
struct Hashable;

}  // namespace base
