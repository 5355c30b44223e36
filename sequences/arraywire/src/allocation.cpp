/*
 * Raises an error named after the vector kind for an element count that cannot be allocated, and
 * returns normally otherwise.
 */
#include <cstdint>
#include <limits>
#include <string>

#include "arraywire/binary.hpp"
#include "base/exception.hpp"

namespace arraywire::detail {

void checkCount(Kind kind, std::int64_t n, std::size_t elementSize) {
  const char* who = nullptr;
  switch (kind) {
    case Kind::Boxed:
      who = "Boxed";
      break;
    case Kind::Unboxed:
      who = "Unboxed";
      break;
    case Kind::Storable:
      who = "Storable";
      break;
    case Kind::Primitive:
      who = "Primitive";
      break;
  }
  if (n < 0) base::error(std::string(who) + ".basicUnsafeNew: negative length: " + std::to_string(n));
  // Dividing the maximum avoids overflow in n * elementSize: 8-byte elements allow
  // 1152921504606846975. Size 0 counts as 1, which prevents a division by zero.
  const std::int64_t limit =
      std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(elementSize == 0 ? 1 : elementSize);
  if (n > limit) base::error(std::string(who) + ".basicUnsafeNew: length too large: " + std::to_string(n));
}

}  // namespace arraywire::detail
