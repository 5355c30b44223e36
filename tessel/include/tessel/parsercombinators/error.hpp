#pragma once
// The older module name of tessel/error.hpp, with messageCompare and messageEq.
#include "tessel/error.hpp"
#include "tessel/parsercombinators/namespace.hpp"
