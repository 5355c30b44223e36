#pragma once
// Non-empty difference lists.
#include "hopseq/dnonempty/internal.hpp"
