#pragma once
// The public face of default values: everything of presetval/internal.hpp.
#include "presetval/internal.hpp"
