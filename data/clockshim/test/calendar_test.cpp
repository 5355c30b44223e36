/*
 * Checks the calendar conversions in both directions: Gregorian dates against std::chrono, then
 * months and quarters against counts worked out by hand. Negative counts are included because they
 * show whether division rounds down or towards zero.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "clockshim/time/calendar/month/compat.hpp"
#include "clockshim/time/calendar/quarter/compat.hpp"

namespace clockshim {
namespace {

using base::Integer;
namespace bt = base::time;

// std::chrono's civil calendar is the oracle for the years it covers.
TEST(Gregorian, AgreesWithChronoCivilDates) {
  using namespace std::chrono;
  // Modified Julian Day 0 is 17 November 1858, so subtracting it turns chrono's day count into
  // ours.
  const sys_days mjdEpoch = year{1858} / November / 17;
  // The years stay within chrono's range of ±32767 and include century years that are leap (1600,
  // 2000) and not leap (1900, 2100).
  for (int y : {-32000, -401, -400, -1, 0, 1, 1600, 1899, 1900, 1970, 2000, 2023, 2024, 2100, 32000}) {
    for (unsigned m = 1; m <= 12; ++m) {
      for (unsigned d : {1u, 15u, 28u, 29u, 30u, 31u}) {
        const year_month_day ymd{year{y}, month{m}, day{d}};
        // Drops combinations that do not exist, such as 31 April, which fromGregorian would clip
        // instead.
        if (!ymd.ok()) continue;
        const long long mjd = (sys_days(ymd) - mjdEpoch).count();
        const bt::Day ours = bt::fromGregorian(Integer(y), m, d);
        ASSERT_EQ(ours.toModifiedJulianDay, Integer(mjd)) << y << '-' << m << '-' << d;
        const auto [yy, mm, dd] = bt::toGregorian(ours);
        ASSERT_EQ(yy, Integer(y));
        ASSERT_EQ(mm, static_cast<std::int64_t>(m));
        ASSERT_EQ(dd, static_cast<std::int64_t>(d));
        ASSERT_EQ(static_cast<unsigned>(bt::dayOfWeek(ours)), weekday(sys_days(ymd)).iso_encoding());
      }
    }
  }
  // Years far beyond any machine word still round-trip.
  const Integer big = *Integer::fromString("123456789012345678901234567890");
  EXPECT_EQ(std::get<0>(bt::toGregorian(bt::fromGregorian(big, 2, 29))), big);
  EXPECT_EQ(std::get<2>(bt::toGregorian(bt::fromGregorian(Integer(2023), 2, 31))), 28) << "clipped";
}

// A count is 12 * year + month - 1: 24287 = 12 * 2023 + 11 is December 2023, and -13 = 12 * -2 +
// 11 is December of year -2.
TEST(MonthCompat, YearMonthAndMonthDay) {
  const std::pair<long long, std::pair<long long, std::int64_t>> cases[] = {
      {0, {0, 1}}, {-1, {-1, 12}}, {24287, {2023, 12}}, {-13, {-2, 12}}, {12, {1, 1}}};
  for (const auto& [count, want] : cases) {
    const auto [y, m] = toYearMonth(bt::Month{Integer(count)});
    EXPECT_EQ(y, Integer(want.first)) << count;
    EXPECT_EQ(m, want.second) << count;
    EXPECT_EQ(fromYearMonth(y, m), bt::Month{Integer(count)});
  }
  const auto [m1, d1] = toMonthDay(bt::fromGregorian(Integer(2024), 3, 1));
  EXPECT_EQ(d1, 1);
  EXPECT_EQ(m1, fromYearMonth(Integer(2024), 3));
  EXPECT_EQ(toMonthDay(bt::fromGregorian(Integer(2024), 2, 29)).second, 29);
  EXPECT_EQ(fromMonthDay(m1, 1), bt::fromGregorian(Integer(2024), 3, 1));
}

// Quarters count the same way in fours: 8097 = 4 * 2024 + 1 is Q2, and -1 = 4 * -1 + 3 is Q4 of
// year -1.
TEST(QuarterCompat, YearQuarter) {
  const auto q = fromYearQuarter(Integer(-1), bt::QuarterOfYear::Q4);
  EXPECT_EQ(q.count, Integer(-1));
  const auto [y, qq] = toYearQuarter(bt::Quarter{Integer(8097)});
  EXPECT_EQ(y, Integer(2024));
  EXPECT_EQ(qq, bt::QuarterOfYear::Q2);
}

}  // namespace
}  // namespace clockshim
