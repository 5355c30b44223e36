#pragma once

namespace base {
/// The family's version, as built.
const char* version() noexcept;
}  // namespace base
