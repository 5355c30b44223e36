#pragma once
// Presents the calendar and clock values under this name; no code of its own.
#include "base/time/calendar.hpp"

namespace clockshim::time::calendar::easter {
namespace compat = base::time;
}  // namespace clockshim::time::calendar::easter
