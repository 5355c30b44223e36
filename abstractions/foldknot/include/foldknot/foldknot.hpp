#pragma once
// Everything of foldknot: the fixed points, their schemes, instances and reflection.
#include "foldknot/classes.hpp"
#include "foldknot/data.hpp"
#include "foldknot/fix.hpp"
#include "foldknot/instances.hpp"
