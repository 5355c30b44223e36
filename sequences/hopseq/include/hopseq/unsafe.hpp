#pragma once
// The unchecked wrapping and unwrapping of a difference list's function.
#include "hopseq/internal.hpp"
