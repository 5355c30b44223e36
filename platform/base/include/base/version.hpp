#pragma once
#include "base/export.hpp"

namespace base {
/// The family's version, as built.
FAMILY_EXPORT const char* version() noexcept;
}  // namespace base
