#pragma once
// Seeding from the system: 256 words of /dev/urandom, or the clocks when that cannot be read
// (with a warning on standard error, once per process).
#include <utility>

#include "base/export.hpp"
#include "rollwell/gen.hpp"

namespace rollwell {

FAMILY_EXPORT Seed createSystemSeed();
FAMILY_EXPORT Gen createSystemRandom();

template <class F>
decltype(auto) withSystemRandom(F&& action) {
  Gen g = restore(createSystemSeed());
  return std::forward<F>(action)(g);
}
template <class F>
decltype(auto) withSystemRandomST(F&& action) {
  Gen g = restore(createSystemSeed());
  return std::forward<F>(action)(g);
}

}  // namespace rollwell
