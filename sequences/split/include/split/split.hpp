#pragma once
// List splitting (the umbrella: every public header of split).
#include "split/internals.hpp"
