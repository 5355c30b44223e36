#pragma once
// The older module name of the aligning interfaces: everything of zipweave/internal.hpp.
#include "zipweave/internal.hpp"
