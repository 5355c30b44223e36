#pragma once
#include "floatwise/aeq.hpp"
#include "floatwise/ieee.hpp"
#include "floatwise/routines.hpp"
