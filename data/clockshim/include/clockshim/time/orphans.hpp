#pragma once
// Hashable for the calendar and clock values: each folds its parts, in order, into the salt.
#include <cstdint>

#include "base/hashable.hpp"
#include "base/hashable_number.hpp"
#include "base/time/calendar.hpp"

namespace clockshim::detail {
using base::hashWithSalt;
inline std::uint64_t hashTimeOfDay(std::uint64_t s, const base::time::TimeOfDay& t) {
  return hashWithSalt(hashWithSalt(hashWithSalt(s, t.todHour), t.todMin), t.todSecPicos);
}
inline std::uint64_t hashZone(std::uint64_t s, const base::time::TimeZone& z) {
  return hashWithSalt(hashWithSalt(hashWithSalt(s, z.timeZoneMinutes), z.timeZoneSummerOnly), z.timeZoneName);
}
}  // namespace clockshim::detail

/// The modified Julian date: numerator, then denominator.
template <>
struct base::Hashable<base::time::UniversalTime> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::UniversalTime& t) {
    return base::hashWithSalt(s, t.getModJulianDate);
  }
};
/// The seconds as a reduced fraction.
template <>
struct base::Hashable<base::time::DiffTime> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::DiffTime& t) {
    return base::hashWithSalt(s, base::time::toSeconds(t.picoseconds));
  }
};
template <>
struct base::Hashable<base::time::NominalDiffTime> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::NominalDiffTime& t) {
    return base::hashWithSalt(s, base::time::toSeconds(t.picoseconds));
  }
};
/// The day number.
template <>
struct base::Hashable<base::time::Day> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::Day& d) {
    return base::hashWithSalt(s, d.toModifiedJulianDay);
  }
};
/// The day number, then the time of day as a reduced fraction of seconds.
template <>
struct base::Hashable<base::time::UTCTime> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::UTCTime& t) {
    return base::hashWithSalt(base::hashWithSalt(s, t.utctDay), t.utctDayTime);
  }
};
/// Offset in minutes, the summer flag, the name.
template <>
struct base::Hashable<base::time::TimeZone> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::TimeZone& z) {
    return clockshim::detail::hashZone(s, z);
  }
};
/// Hour, minute, then the seconds as a picosecond count.
template <>
struct base::Hashable<base::time::TimeOfDay> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::TimeOfDay& t) {
    return clockshim::detail::hashTimeOfDay(s, t);
  }
};
template <>
struct base::Hashable<base::time::LocalTime> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::LocalTime& t) {
    return clockshim::detail::hashTimeOfDay(base::hashWithSalt(s, t.localDay), t.localTimeOfDay);
  }
};
/// The eight fields in order.
template <>
struct base::Hashable<base::time::TimeLocale> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::TimeLocale& l) {
    s = base::hashWithSalt(s, l.wDays);
    s = base::hashWithSalt(s, l.months);
    s = base::hashWithSalt(s, l.amPm);
    s = base::hashWithSalt(s, l.dateTimeFmt);
    s = base::hashWithSalt(s, l.dateFmt);
    s = base::hashWithSalt(s, l.timeFmt);
    s = base::hashWithSalt(s, l.time12Fmt);
    return base::hashWithSalt(s, l.knownTimeZones);
  }
};
// DayOfWeek (Monday 1 to Sunday 7) and QuarterOfYear (1 to 4) hash as their numbers through
// the kernel's instance for enumerations.
/// The month count.
template <>
struct base::Hashable<base::time::Month> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::Month& m) {
    return base::hashWithSalt(s, m.count);
  }
};
/// The quarter count.
template <>
struct base::Hashable<base::time::Quarter> {
  static std::uint64_t hashWithSalt(std::uint64_t s, const base::time::Quarter& q) {
    return base::hashWithSalt(s, q.count);
  }
};
