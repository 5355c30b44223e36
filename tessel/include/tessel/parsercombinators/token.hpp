#pragma once
// The older module name of tessel/token.hpp.
#include "tessel/parsercombinators/namespace.hpp"
#include "tessel/token.hpp"
