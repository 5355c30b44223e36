#pragma once
// The indexed aligning interfaces (ZipweaveWithIndex, ZipWithIndex, RepeatWithIndex) with their
// instances: everything of zipweave/internal.hpp.
#include "zipweave/internal.hpp"
