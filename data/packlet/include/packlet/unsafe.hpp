#pragma once
// The unchecked constructors live with the value; this name only gathers them for callers.
#include "packlet/internal.hpp"

namespace packlet::unsafe {
using packlet::fromByteStringUnsafe;
using packlet::fromShortByteStringUnsafe;
}  // namespace packlet::unsafe
