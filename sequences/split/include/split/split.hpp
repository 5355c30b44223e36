#pragma once
// List splitting (the umbrella: every public header of split).
#include "split/contiguous.hpp"
#include "split/internals.hpp"
