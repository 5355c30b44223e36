#pragma once
// Months into and out of their year and month of year, days into and out of their month.
#include <utility>

#include "base/export.hpp"
#include "base/time/calendar.hpp"

namespace clockshim {

/// Month m of year y.
inline base::time::Month fromYearMonth(const base::time::Year& y, base::time::MonthOfYear m) {
  return base::time::YearMonth(y, m);
}
/// The year (rounded toward negative infinity) and the month of year, 1 to 12.
FAMILY_EXPORT std::pair<base::time::Year, base::time::MonthOfYear> toYearMonth(const base::time::Month& m);
/// Day d of month m.
inline base::time::Day fromMonthDay(const base::time::Month& m, base::time::DayOfMonth d) {
  return base::time::MonthDay(m, d);
}
/// The month holding the day and the day's place in it, from 1.
FAMILY_EXPORT std::pair<base::time::Month, base::time::DayOfMonth> toMonthDay(const base::time::Day& d);

}  // namespace clockshim
