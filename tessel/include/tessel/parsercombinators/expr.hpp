#pragma once
// The older module name of tessel/expr.hpp.
#include "tessel/expr.hpp"
#include "tessel/parsercombinators/namespace.hpp"
