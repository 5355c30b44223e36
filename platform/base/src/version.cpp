/*
 * Defines the library's version text, a string literal with static lifetime.
 */
#include "base/version.hpp"

namespace base {
const char* version() noexcept { return "0.1.0"; }
}  // namespace base
