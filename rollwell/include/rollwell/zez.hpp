#pragma once
// The module header of the lag-256 multiply-with-carry generator: the role headers below,
// nothing of its own.
#include "rollwell/gen.hpp"
#include "rollwell/stateful_gen.hpp"
#include "rollwell/system_seed.hpp"
#include "rollwell/variate.hpp"
