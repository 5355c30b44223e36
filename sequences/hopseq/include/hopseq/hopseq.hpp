#pragma once
// Difference lists (the umbrella: every public header of hopseq).
#include "hopseq/internal.hpp"
#include "hopseq/unsafe.hpp"
