#pragma once
// The older umbrella module name.
#include "tessel/parsercombinators/char.hpp"
#include "tessel/parsercombinators/combinator.hpp"
#include "tessel/parsercombinators/error.hpp"
#include "tessel/parsercombinators/expr.hpp"
#include "tessel/parsercombinators/language.hpp"
#include "tessel/parsercombinators/perm.hpp"
#include "tessel/parsercombinators/pos.hpp"
#include "tessel/parsercombinators/prim.hpp"
#include "tessel/parsercombinators/token.hpp"
