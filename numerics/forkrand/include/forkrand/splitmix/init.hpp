#pragma once
// A 64-bit seed from the operating system.
#include <cstdint>

#include "base/export.hpp"

extern "C" {
/// Eight bytes of /dev/urandom; 0xfeed1000 on a short read; a value mixed from the time of
/// day, the processor time and the process id when the device cannot be opened. Never fails.
FAMILY_EXPORT std::uint64_t splitmix_init(void);
}

namespace forkrand {

/// A seed from the system (splitmix_init).
inline std::uint64_t initialSeed() { return ::splitmix_init(); }

}  // namespace forkrand
