#pragma once
// The older module name of tessel/char.hpp.
#include "tessel/char.hpp"
#include "tessel/parsercombinators/namespace.hpp"
