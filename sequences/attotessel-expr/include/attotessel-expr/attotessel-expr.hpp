#pragma once
// Expression parsers from operator tables.

#include "attotessel-expr/expr.hpp"
