#pragma once
// Vector serialization (the umbrella: every public header of arraywire).
#include "arraywire/binary.hpp"
