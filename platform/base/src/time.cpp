// The proleptic Gregorian calendar over unbounded years.
#include <array>

#include "base/time/calendar.hpp"

namespace base::time {
namespace {

// Days from 0000-03-01 counted in 400-year eras keep the arithmetic in machine words
// inside an era; only the era count is unbounded.
constexpr std::int64_t kDaysPerEra = 146097;
// The modified Julian day of 0000-03-01.
constexpr std::int64_t kMjdOfEpoch = -678881;

// Gives the true value only when x fits in a machine word. Callers test the range first or pass a
// small remainder.
std::int64_t toInt(const Integer& x) { return static_cast<std::int64_t>(mpz_get_si(x.mpz().get_mpz_t())); }

}  // namespace

bool isLeapYear(const Year& y) {
  if (mpz_fits_slong_p(y.mpz().get_mpz_t())) return isLeapYearWord(toInt(y));
  // 4 and 100 both divide 400, so the remainder decides for the full year: 1900 leaves 300 and is
  // common, 2000 leaves 0 and is leap.
  const std::int64_t r400 = toInt(divMod(y, Integer(400)).second);
  return r400 % 4 == 0 && (r400 % 100 != 0 || r400 == 0);
}

std::int64_t gregorianMonthLength(const Year& y, MonthOfYear m) {
  static constexpr std::array<std::int64_t, 12> kLen = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && isLeapYear(y)) return 29;
  // m must already lie in 1 to 12; fromGregorian clamps it before calling.
  return kLen[static_cast<std::size_t>(m - 1)];
}

namespace {
// Days since the epoch of a year counted from March, inside its 400-year era.
std::int64_t dayOfEra(std::int64_t yoe, MonthOfYear m, DayOfMonth d) noexcept {
  // Counts months from March, which puts the leap day at the end of the year and makes month
  // offsets independent of it. (153 * n + 2) / 5 gives the days before month n: 31 for April (n =
  // 1), 61 for May (n = 2).
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  // No term for 400 is needed because yoe stays below 400.
  return yoe * 365 + yoe / 4 - yoe / 100 + doy;
}
}  // namespace

std::int64_t fromGregorianWord(std::int64_t year, MonthOfYear m, DayOfMonth d) noexcept {
  // The month is clamped before the day, whose upper limit depends on it. 31 February 2023
  // therefore becomes 28 February.
  m = m < 1 ? 1 : m > 12 ? 12 : m;
  const std::int64_t len = m == 2 && isLeapYearWord(year)            ? 29
                           : m == 2                                  ? 28
                           : (m == 4 || m == 6 || m == 9 || m == 11) ? 30
                                                                     : 31;
  d = d < 1 ? 1 : d > len ? len : d;
  // January and February belong to the March-based year that began in the previous calendar year.
  const std::int64_t y = year - (m <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted to round down: y = -1 gives era
  // -1 and year 399 within it.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  // For 17 November 1858 this is 4 * 146097 + 94493 - 678881 = 0, the zero day of the modified
  // Julian count.
  return era * kDaysPerEra + dayOfEra(y - era * 400, m, d) + kMjdOfEpoch;
}

Day fromGregorian(const Year& year, MonthOfYear m, DayOfMonth d) {
  // Years within a machine word's reach need no big arithmetic.
  if (mpz_cmpabs_ui(year.mpz().get_mpz_t(), static_cast<unsigned long>(kWordYears)) <= 0)
    return Day{Integer(fromGregorianWord(toInt(year), m, d))};
  m = m < 1 ? 1 : m > 12 ? 12 : m;
  const std::int64_t len = gregorianMonthLength(year, m);
  d = d < 1 ? 1 : d > len ? len : d;
  const Year y = m <= 2 ? year - 1 : year;
  // divMod rounds down, so the remainder is 0 to 399 for negative years too and needs no shift.
  const auto [era, yoeI] = divMod(y, Integer(400));
  return Day{era * kDaysPerEra + Integer(dayOfEra(toInt(yoeI), m, d) + kMjdOfEpoch)};
}

std::tuple<Year, MonthOfYear, DayOfMonth> toGregorian(const Day& day) {
  const auto [era, doeI] = divMod(day.toModifiedJulianDay - Integer(kMjdOfEpoch), Integer(kDaysPerEra));
  const std::int64_t doe = toInt(doeI);
  // The corrections take out leap days before dividing. On the last day of an era, 146096, they
  // give 145999 / 365 = 399; a plain division would give 400, outside the era.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of dayOfEra: day 30 gives 0 (March), day 31 gives 1 (April), and the
  // next line makes the latter day 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the following calendar year, undoing the shift made in
  // fromGregorian.
  return {era * Integer(400) + Integer(yoe + (m <= 2 ? 1 : 0)), m, d};
}

DayOfWeek dayOfWeek(const Day& d) {
  // MJD 0 was a Wednesday.
  const std::int64_t r = toInt(divMod(d.toModifiedJulianDay + Integer(2), Integer(7)).second);
  // Day 0 gives r = 2 and so 3 for Wednesday; the values run from 1 for Monday to 7 for Sunday.
  return static_cast<DayOfWeek>(r + 1);
}

// Numbers months consecutively from January of year 0, so March 2024 is 24290. m is not clamped:
// 13 lands on January of the next year.
Month YearMonth(const Year& y, MonthOfYear m) { return Month{y * Integer(12) + Integer(m - 1)}; }

Month monthOfDay(const Day& d) {
  const auto [y, m, dd] = toGregorian(d);
  (void)dd;
  return YearMonth(y, m);
}

Day periodFirstDay(const Month& m) {
  const auto [y, r] = divMod(m.count, Integer(12));
  return fromGregorian(y, toInt(r) + 1, 1);
}

// The day is clamped by fromGregorian, so day 31 of February 2024 is 29 February.
Day MonthDay(const Month& m, DayOfMonth d) {
  const auto [y, r] = divMod(m.count, Integer(12));
  return fromGregorian(y, toInt(r) + 1, d);
}

Quarter YearQuarter(const Year& y, QuarterOfYear q) {
  return Quarter{y * Integer(4) + Integer(static_cast<std::int64_t>(q) - 1)};
}

std::pair<Year, QuarterOfYear> yearQuarter(const Quarter& q) {
  const auto [y, r] = divMod(q.count, Integer(4));
  return {y, static_cast<QuarterOfYear>(toInt(r) + 1)};
}

// The quotient stays exact: 1500000000000 picoseconds are 3/2 seconds.
Rational toSeconds(const Integer& picoseconds) { return Rational(picoseconds, Integer(1000000000000LL)); }

const TimeLocale& defaultTimeLocale() {
  // Built on the first call and shared afterwards. Sunday comes first in this table but has the
  // value 7 in dayOfWeek, so that value is not an index here. Zone offsets are minutes, negative
  // to the west.
  static const TimeLocale l{
      {{U"Sunday", U"Sun"},
       {U"Monday", U"Mon"},
       {U"Tuesday", U"Tue"},
       {U"Wednesday", U"Wed"},
       {U"Thursday", U"Thu"},
       {U"Friday", U"Fri"},
       {U"Saturday", U"Sat"}},
      {{U"January", U"Jan"},
       {U"February", U"Feb"},
       {U"March", U"Mar"},
       {U"April", U"Apr"},
       {U"May", U"May"},
       {U"June", U"Jun"},
       {U"July", U"Jul"},
       {U"August", U"Aug"},
       {U"September", U"Sep"},
       {U"October", U"Oct"},
       {U"November", U"Nov"},
       {U"December", U"Dec"}},
      {U"AM", U"PM"},
      U"%a %b %e %H:%M:%S %Z %Y",
      U"%m/%d/%y",
      U"%H:%M:%S",
      U"%I:%M:%S %p",
      {TimeZone{0, false, U"UT"}, TimeZone{0, false, U"GMT"}, TimeZone{-5 * 60, false, U"EST"},
       TimeZone{-4 * 60, true, U"EDT"}, TimeZone{-6 * 60, false, U"CST"}, TimeZone{-5 * 60, true, U"CDT"},
       TimeZone{-7 * 60, false, U"MST"}, TimeZone{-6 * 60, true, U"MDT"}, TimeZone{-8 * 60, false, U"PST"},
       TimeZone{-7 * 60, true, U"PDT"}}};
  return l;
}

}  // namespace base::time
