#pragma once
// Umbrella header of presetval.
#include "presetval/default.hpp"
