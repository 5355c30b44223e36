#pragma once
// The older module name of tessel/combinator.hpp.
#include "tessel/combinator.hpp"
#include "tessel/parsercombinators/namespace.hpp"
