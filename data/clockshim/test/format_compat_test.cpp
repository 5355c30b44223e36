/*
 * Pins how time text is read with percent directives in the default locale. A table drives
 * parseTime over local times, covering whitespace, range checks, repeated directives and very
 * large years. Further tests cover the shift from a zone to UTC, the variants that throw or return
 * the unread rest, and a locale whose format refers to itself.
 */
#include "clockshim/time/format/compat.hpp"

#include <gtest/gtest.h>

#include "base/exception.hpp"

namespace clockshim {
namespace {

using base::Integer;
namespace bt = base::time;
const bt::TimeLocale& L = bt::defaultTimeLocale();

// The last argument holds the seconds within the minute, fraction included, in picoseconds; 58
// seconds are passed as 58 * s.
bt::LocalTime local(long long y, int mo, int d, int h, int mi, long long picos) {
  return {bt::fromGregorian(Integer(y), mo, d), bt::TimeOfDay{h, mi, Integer(picos)}};
}

TEST(ParseTime, Directives) {
  struct Case {
    std::u32string fmt, in;
    std::optional<bt::LocalTime> want;
  };
  const long long s = 1000000000000LL;
  // Fields that the format leaves out fall back to 1970-01-01 at midnight, so "%S" alone still
  // yields a full local time. Seconds directives are summed before the range check: "1 2" gives 3,
  // while 59.5 + 2 = 61.5 is refused. A two-digit year 69 means 1969 and 24 means 2024. 12:30 am
  // is half past midnight, hence hour 0.
  const Case cases[] = {
      {U"%Y-%m-%d %H:%M:%S", U"2023-12-31 23:59:58", local(2023, 12, 31, 23, 59, 58 * s)},
      {U"%Y-%m-%d %H:%M:%S", U"  2023-12-31 23:59:58 \t", local(2023, 12, 31, 23, 59, 58 * s)},
      {U"%Y-%m-%d %H:%M:%S", U"2023-02-30 00:00:00", std::nullopt},
      {U"%Y-%m-%d %H:%M:%S", U"2023-12-31 24:00:00", std::nullopt},
      {U"%Y-%m-%d %H:%M:%S", U"2023-12-31 23:59:58x", std::nullopt},
      {U"%d %B %Y %I:%M %p", U"5 february 2024 12:30 am", local(2024, 2, 5, 0, 30, 0)},
      {U"%a, %d %b %y %T", U"Tue, 02 Jan 24 03:04:05", local(2024, 1, 2, 3, 4, 5 * s)},
      {U"%F %H:%M:%S%Q", U"1999-01-01 00:00:01.5", local(1999, 1, 1, 0, 0, s + s / 2)},
      {U"%Y-%j", U"2024-366", local(2024, 12, 31, 0, 0, 0)},
      {U"%Y-%m-%d", U"-44-03-15", local(-44, 3, 15, 0, 0, 0)},
      {U"%%%Y", U"%2000", local(2000, 1, 1, 0, 0, 0)},
      {U"%Y%", U"2000", std::nullopt},
      // Years of a machine word and past it, read the same way.
      {U"%Y-%m-%d", U"999999999999999999-01-01", local(999999999999999999LL, 1, 1, 0, 0, 0)},
      {U"%Y-%m-%d", U"-1234567890123456789-01-01", local(-1234567890123456789LL, 1, 1, 0, 0, 0)},
      {U"%Y", U"0000000000000000002024", local(2024, 1, 1, 0, 0, 0)},
      // Seconds: a leap second is a time of day, 61 is not; every seconds directive adds up.
      {U"%S%Q", U"60.999", local(1970, 1, 1, 0, 0, 60 * s + 999000000000LL)},
      {U"%S", U"61", std::nullopt},
      {U"%S%Q", U"60.", local(1970, 1, 1, 0, 0, 60 * s)},
      {U"%S %S", U"1 2", local(1970, 1, 1, 0, 0, 3 * s)},
      {U"%S%Q %S", U"59.5 2", std::nullopt},
      {U"%Y %Y", U"12345678901234567890 5", local(5, 1, 1, 0, 0, 0)},  // the last year read holds
      // Leap days and day numbers on either side of where the date arithmetic leaves machine words.
      {U"%Y-%m-%d", U"2100-02-29", std::nullopt},
      {U"%Y-%m-%d", U"2000-02-29", local(2000, 2, 29, 0, 0, 0)},
      {U"%Y-%j", U"2023-366", std::nullopt},
      {U"%Y-%m-%d", U"1000000000000-02-29", local(1000000000000LL, 2, 29, 0, 0, 0)},
      {U"%Y-%m-%d", U"-1000000000001-12-31", local(-1000000000001LL, 12, 31, 0, 0, 0)},
      {U"%Y-%j", U"-1000000000000-366", local(-1000000000000LL, 12, 31, 0, 0, 0)},
      {U"%C%y", U"1999", local(1999, 1, 1, 0, 0, 0)},
      {U"%C", U"20", local(2000, 1, 1, 0, 0, 0)},
      {U"%y", U"69", local(1969, 1, 1, 0, 0, 0)},
      {U"%S%S%S%S", U"59595959", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parseTime<bt::LocalTime>(L, c.fmt, c.in);
    // The inputs in the table are ASCII, so narrowing them character by character keeps the
    // failure message readable.
    EXPECT_EQ(got, c.want) << std::string(c.in.begin(), c.in.end());
  }
  // The reverse of the table's "%Y %Y" row: a small year comes first and one beyond a machine word
  // replaces it.
  EXPECT_EQ(parseTime<bt::Day>(L, U"%Y %Y", U"5 -12345678901234567890"),
            bt::fromGregorian(*Integer::fromString("-12345678901234567890"), 1, 1));
}

TEST(ParseTime, ZonesAndTheThreeForms) {
  // Local time is one hour ahead of UTC, so 00:30 goes back to 23:30 on the previous day, and the
  // date has to change with it.
  const auto u = parseTime<bt::UTCTime>(L, U"%Y-%m-%d %H:%M %z", U"2024-01-01 00:30 +0100");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->utctDay, bt::fromGregorian(Integer(2023), 12, 31));
  EXPECT_EQ(u->utctDayTime.picoseconds, Integer(23LL * 3600 + 30 * 60) * Integer(1000000000000LL));
  // The zone moves hours and minutes, whole days carry into the date, a leap second stays one.
  struct Utc {
    const char32_t* in;
    long long y;
    int mo, d;
    long long picos;
  };
  const long long s = 1000000000000LL;
  // Worked by hand: -2400 adds a full day. +9959 takes off 99 h 59 min, which is four days and 3 h
  // 59 min, leaving 20:01 on 27 December. Second 60 stays in its minute: 23:59:60 is 86400 s into
  // the day, and 00:00:60.25 at +0100 becomes 23:00:60.25, or 82860.25 s.
  const Utc utcs[] = {
      {U"2024-01-01 00:00:00.5 -2400", 2024, 1, 2, s / 2},
      {U"2024-01-01 00:00:00 +9959", 2023, 12, 27, (24 * 3600 - 3 * 3600 - 59 * 60) * s},
      {U"2023-12-31 23:59:60 +0000", 2023, 12, 31, 86400 * s},
      {U"2024-01-01 00:00:60.25 +0100", 2023, 12, 31, 82860 * s + s / 4},
  };
  for (const auto& c : utcs) {
    const auto got = parseTime<bt::UTCTime>(L, U"%Y-%m-%d %H:%M:%S%Q %z", c.in);
    // Asserted rather than expected, because the next lines dereference the result.
    ASSERT_TRUE(got) << std::u32string_view(c.in).size();
    EXPECT_EQ(got->utctDay, bt::fromGregorian(Integer(c.y), c.mo, c.d)) << c.picos;
    EXPECT_EQ(got->utctDayTime.picoseconds, Integer(c.picos)) << c.picos;
  }
  // EDT is four hours behind UTC, and the offset is held in minutes.
  EXPECT_EQ(parseTime<bt::TimeZone>(L, U"%Z", U"EDT")->timeZoneMinutes, -240);
  EXPECT_EQ(readTime<bt::Day>(L, U"%Y-%m-%d", U" 2024-02-29 "), bt::fromGregorian(Integer(2024), 2, 29));
  // readTime reports failure by throwing; ADD_FAILURE catches the case where the call returns
  // normally.
  try {
    readTime<bt::Day>(L, U"%Y-%m-%d", U"2024-02-30");
    ADD_FAILURE();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "parseTimeOrError: no parse of \"2024-02-30\"");
  }
  // readsTime accepts a matching prefix and hands back what is left. The space after "12:34" is
  // gone from the rest, so trailing whitespace counts as read.
  const auto r = readsTime<bt::TimeOfDay>(L, U"%H:%M", U"12:34 rest");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].second, U"rest");
  EXPECT_TRUE(readsTime<bt::TimeOfDay>(L, U"%H:%M", U"x").empty());
}

// Here %c expands to itself, so plain expansion would go on forever. The parse has to end and give
// no result.
TEST(ParseTime, SelfNamingLocaleFormatStops) {
  bt::TimeLocale l = L;
  l.dateTimeFmt = U"%c";
  EXPECT_FALSE(parseTime<bt::Day>(l, U"%c", U"2024"));
}

}  // namespace
}  // namespace clockshim
