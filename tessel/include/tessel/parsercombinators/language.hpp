#pragma once
// The older module name of tessel/language.hpp.
#include "tessel/language.hpp"
#include "tessel/parsercombinators/namespace.hpp"
