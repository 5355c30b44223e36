#pragma once
// Incremental parsers over byte strings and texts.

#include "attotessel/instances.hpp"
#include "attotessel/parser.hpp"
