#pragma once
// Folding several parsers' values through the result type's semigroup and monoid: `sconcat`,
// `stimes`, `mempty` and `mconcat` of parsers live with the parser type in tessel/prim.hpp.
#include "tessel/prim.hpp"
