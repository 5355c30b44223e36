#pragma once
// Everything of rollwell: the generator, the samplers and the condensed tables.
#include "rollwell/zez.hpp"
#include "rollwell/zez/condensed_table.hpp"
#include "rollwell/zez/distributions.hpp"
#include "rollwell/zez/seed_source.hpp"
