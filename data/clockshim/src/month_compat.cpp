/*
 * Splits a month count into year and month, and a day into month and day, by shifting zero-based
 * remainders to numbers that start at one.
 */
#include "clockshim/time/calendar/month/compat.hpp"

namespace clockshim {

std::pair<base::time::Year, base::time::MonthOfYear> toYearMonth(const base::time::Month& m) {
  // The remainder must lie in 0..11: count -1 gives year -1, remainder 11, month 12.
  const auto [y, r] = base::divMod(m.count, base::Integer(12));
  return {y, static_cast<base::time::MonthOfYear>(mpz_get_si(r.mpz().get_mpz_t())) + 1};
}

std::pair<base::time::Month, base::time::DayOfMonth> toMonthDay(const base::time::Day& d) {
  const base::time::Month m = base::time::monthOfDay(d);
  const base::Integer offset = d.toModifiedJulianDay - base::time::periodFirstDay(m).toModifiedJulianDay;
  return {m, static_cast<base::time::DayOfMonth>(mpz_get_si(offset.mpz().get_mpz_t())) + 1};
}

}  // namespace clockshim
