#pragma once
#include "clockshim/format.hpp"
#include "clockshim/number_format.hpp"
#include "clockshim/time/calendar/private.hpp"
