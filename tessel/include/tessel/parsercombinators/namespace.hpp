#pragma once
// The older interface's namespace: every name of the library, plus the few older names.
#include "tessel/prim.hpp"

namespace tessel::parsercombinators {
using namespace tessel;
}  // namespace tessel::parsercombinators
