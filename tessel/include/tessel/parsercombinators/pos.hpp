#pragma once
// The older module name of tessel/pos.hpp.
#include "tessel/parsercombinators/namespace.hpp"
#include "tessel/pos.hpp"
