#pragma once
// The older module name of tessel/perm.hpp.
#include "tessel/parsercombinators/namespace.hpp"
#include "tessel/perm.hpp"
