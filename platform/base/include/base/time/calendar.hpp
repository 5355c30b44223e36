#pragma once
// The calendar and clock values: day numbers, month and quarter counts over unbounded years,
// times of day, time differences, UTC, universal and local time, time zones and the locale
// record that names days and months. Only what the time-format helpers need is here.
#include <compare>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "base/export.hpp"

#include "base/integer.hpp"

namespace base::time {

using Year = Integer;
using MonthOfYear = std::int64_t;
using DayOfMonth = std::int64_t;

/// A day by its modified Julian day number (day 0 is 1858-11-17).
struct Day {
  Integer toModifiedJulianDay;
  friend bool operator==(const Day&, const Day&) = default;
  friend std::strong_ordering operator<=>(const Day& a, const Day& b) {
    return a.toModifiedJulianDay <=> b.toModifiedJulianDay;
  }
};
/// A month by its count: month m of year y is y * 12 + (m - 1).
struct Month {
  Integer count;
  friend bool operator==(const Month&, const Month&) = default;
  friend std::strong_ordering operator<=>(const Month& a, const Month& b) { return a.count <=> b.count; }
};
/// A quarter by its count: quarter q of year y is y * 4 + (q - 1).
struct Quarter {
  Integer count;
  friend bool operator==(const Quarter&, const Quarter&) = default;
  friend std::strong_ordering operator<=>(const Quarter& a, const Quarter& b) { return a.count <=> b.count; }
};
enum class QuarterOfYear : std::int64_t { Q1 = 1, Q2, Q3, Q4 };
enum class DayOfWeek : std::int64_t { Monday = 1, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };

/// Proleptic Gregorian leap year.
FAMILY_EXPORT bool isLeapYear(const Year& y);
/// Days in month m (1 to 12) of year y.
FAMILY_EXPORT std::int64_t gregorianMonthLength(const Year& y, MonthOfYear m);
/// The day of a date; the month is clipped to 1..12 and the day to the month.
FAMILY_EXPORT Day fromGregorian(const Year& y, MonthOfYear m, DayOfMonth d);
/// Years up to this magnitude are counted in machine words by the two below.
inline constexpr std::int64_t kWordYears = 1000000000000LL;
/// isLeapYear for a year within kWordYears.
constexpr bool isLeapYearWord(std::int64_t y) noexcept { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
/// fromGregorian for a year within kWordYears, the day as its modified Julian number.
FAMILY_EXPORT std::int64_t fromGregorianWord(std::int64_t y, MonthOfYear m, DayOfMonth d) noexcept;
/// The date of a day.
FAMILY_EXPORT std::tuple<Year, MonthOfYear, DayOfMonth> toGregorian(const Day& d);
FAMILY_EXPORT DayOfWeek dayOfWeek(const Day& d);
/// Month m of year y (not clipped).
FAMILY_EXPORT Month YearMonth(const Year& y, MonthOfYear m);
/// The month that holds d, and the first day of a month.
FAMILY_EXPORT Month monthOfDay(const Day& d);
FAMILY_EXPORT Day periodFirstDay(const Month& m);
/// Day d of month m, clipped to the month.
FAMILY_EXPORT Day MonthDay(const Month& m, DayOfMonth d);
FAMILY_EXPORT Quarter YearQuarter(const Year& y, QuarterOfYear q);
FAMILY_EXPORT std::pair<Year, QuarterOfYear> yearQuarter(const Quarter& q);

/// An exact time difference, in picoseconds.
struct DiffTime {
  Integer picoseconds;
  friend bool operator==(const DiffTime&, const DiffTime&) = default;
};
/// A time difference that ignores leap seconds, in picoseconds.
struct NominalDiffTime {
  Integer picoseconds;
  friend bool operator==(const NominalDiffTime&, const NominalDiffTime&) = default;
};
/// Seconds as a fraction in lowest terms.
FAMILY_EXPORT Rational toSeconds(const Integer& picoseconds);

/// Hour, minute and seconds held as a picosecond count (twelve fractional digits).
struct TimeOfDay {
  std::int64_t todHour = 0;
  std::int64_t todMin = 0;
  Integer todSecPicos;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};
struct UTCTime {
  Day utctDay;
  DiffTime utctDayTime;
  friend bool operator==(const UTCTime&, const UTCTime&) = default;
};
/// A modified Julian date as an exact fraction of days.
struct UniversalTime {
  Rational getModJulianDate;
  friend bool operator==(const UniversalTime&, const UniversalTime&) = default;
};
struct LocalTime {
  Day localDay;
  TimeOfDay localTimeOfDay;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};
struct TimeZone {
  std::int64_t timeZoneMinutes = 0;
  bool timeZoneSummerOnly = false;
  std::u32string timeZoneName;
  friend bool operator==(const TimeZone&, const TimeZone&) = default;
};

/// The names and formats that text forms of times are read and written with.
struct FAMILY_EXPORT TimeLocale {
  std::vector<std::pair<std::u32string, std::u32string>> wDays;   // full and short, Sunday first
  std::vector<std::pair<std::u32string, std::u32string>> months;  // full and short, January first
  std::pair<std::u32string, std::u32string> amPm;
  std::u32string dateTimeFmt, dateFmt, timeFmt, time12Fmt;
  std::vector<TimeZone> knownTimeZones;
  friend bool operator==(const TimeLocale&, const TimeLocale&) = default;
};
/// English names and the C library's formats.
FAMILY_EXPORT const TimeLocale& defaultTimeLocale();

}  // namespace base::time
