#pragma once
// Incremental parsers over byte strings and texts.

#include "attotessel/parser.hpp"
