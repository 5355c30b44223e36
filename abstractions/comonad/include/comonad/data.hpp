#pragma once
// Constructor and data-type descriptions for the generic traversals of EnvT: the kernel's.
#include "base/data.hpp"

namespace comonad {
namespace data = base::data;
}  // namespace comonad
