#pragma once
// Difference lists (the umbrella: every public header of hopseq).
#include "hopseq/dnonempty.hpp"
#include "hopseq/internal.hpp"
#include "hopseq/unsafe.hpp"
