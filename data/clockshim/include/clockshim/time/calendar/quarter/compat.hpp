#pragma once
// Quarters into and out of their year and quarter of year.
#include <utility>

#include "base/time/calendar.hpp"

namespace clockshim {

/// Quarter q of year y.
inline base::time::Quarter fromYearQuarter(const base::time::Year& y, base::time::QuarterOfYear q) {
  return base::time::YearQuarter(y, q);
}
/// The year and the quarter of year.
inline std::pair<base::time::Year, base::time::QuarterOfYear> toYearQuarter(const base::time::Quarter& q) {
  return base::time::yearQuarter(q);
}

}  // namespace clockshim
