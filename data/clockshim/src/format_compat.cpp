// The directive reader behind parseTime: one pass over the format, each directive reading its
// field from the input at the current position.
#include <string>

#include "base/exception.hpp"
#include "base/show.hpp"
#include "base/unicode.hpp"
#include "clockshim/time/format/compat.hpp"

namespace clockshim::detail {

constexpr std::int64_t kPicosPerSecond = 1000000000000LL;

namespace {

using base::time::TimeLocale;

// Space and the ASCII controls from tab to carriage return; a no-break space, for one, is not
// white space here.
bool isSpace(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r'); }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
// Folds ASCII letters alone, so other letters in a locale's names must match exactly.
char32_t lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

// Up to `most` digits (at least `least`), as a number.
std::optional<std::int64_t> digits(std::u32string_view in, std::size_t& at, std::size_t least, std::size_t most) {
  // Stops at `most` even when more digits follow: "123" with a limit of 2 gives 12 and leaves the
  // "3". There is no overflow check, so the limit must stay small; the callers here ask for three
  // at most.
  std::size_t n = 0;
  std::int64_t v = 0;
  while (n < most && at + n < in.size() && isDigit(in[at + n])) v = v * 10 + (in[at + n++] - U'0');
  // The position moves only on success, so a caller can try another reading from the same place.
  if (n < least) return std::nullopt;
  at += n;
  return v;
}

// The longest of the names that the input starts with (case ignored); its index.
std::optional<std::size_t> name(std::u32string_view in, std::size_t& at,
                                const std::vector<std::u32string_view>& names) {
  std::optional<std::size_t> best;
  std::size_t bestLen = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& n = names[i];
    // A later name must be strictly longer to win, so equal names keep the first index. Empty
    // names are passed over, as they would match anywhere. The subtraction needs `at` to be no
    // greater than the input's size.
    if (n.empty() || n.size() <= bestLen || in.size() - at < n.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < n.size() && same; ++k) same = lower(in[at + k]) == lower(n[k]);
    if (same) best = i, bestLen = n.size();
  }
  if (best) at += bestLen;
  return best;
}

// Works on a copy of the position and stores it only once the whole offset is read; %Z relies on
// this to fall back to names. "-05:30" gives -(5 * 60 + 30) = -330 minutes.
std::optional<base::time::TimeZone> offsetZone(std::u32string_view in, std::size_t& at) {
  if (at >= in.size() || (in[at] != U'+' && in[at] != U'-')) return std::nullopt;
  const bool neg = in[at] == U'-';
  std::size_t p = at + 1;
  auto h = digits(in, p, 2, 2);
  if (!h) return std::nullopt;
  if (p < in.size() && in[p] == U':') ++p;
  auto m = digits(in, p, 2, 2);
  if (!m) return std::nullopt;
  at = p;
  const std::int64_t minutes = *h * 60 + *m;
  return base::time::TimeZone{neg ? -minutes : minutes, false, U""};
}

// Past a leap second: a sum this large is no time of day, however much more is added.
constexpr std::int64_t kSecondsCap = 61 * kPicosPerSecond;

void addPicos(TimeFields& f, std::int64_t picos) {
  const std::int64_t sum = f.secPicos.value_or(0) + picos;  // at most 61 s and 99 s: no overflow
  // 60 s and a fraction of .5 stay below the cap and are kept, while 61 s lands on it and is
  // turned down by buildTimeOfDayInto.
  f.secPicos = sum < kSecondsCap ? sum : kSecondsCap;
}

// Format nesting (%c inside a locale's format) is bounded: a locale format naming itself stops.
constexpr int kMaxExpansion = 4;

bool run(const TimeLocale& l, std::u32string_view fmt, std::u32string_view in, std::size_t& at, TimeFields& f,
         int depth) {
  // The outer format runs at depth 0, so four levels of expansion may follow; a fifth fails the
  // parse.
  if (depth > kMaxExpansion) return false;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    const char32_t c = fmt[i];
    if (isSpace(c)) {
      at = skipSpace(in, at);
      continue;
    }
    // A "%" that ends the format has no directive after it and is matched as an ordinary
    // character.
    if (c != U'%' || i + 1 >= fmt.size()) {
      if (at >= in.size() || lower(in[at]) != lower(c)) return false;
      ++at;
      continue;
    }
    // Steps onto the directive letter; the loop's own increment then moves past it.
    char32_t d = fmt[++i];
    // Padding modifiers are accepted and make no difference on reading.
    if ((d == U'-' || d == U'_' || d == U'0' || d == U'^' || d == U'#') && i + 1 < fmt.size()) d = fmt[++i];
    std::optional<std::int64_t> v;
    switch (d) {
      case U'%':
        if (at >= in.size() || in[at] != U'%') return false;
        ++at;
        break;
      case U'Y': {
        // Takes every digit in a row, with no limit of four: "%Y%m" on "202401" reads the year
        // 202401 and leaves nothing for the month.
        std::size_t p = at;
        const bool neg = p < in.size() && in[p] == U'-';
        if (neg) ++p;
        const std::size_t from = p;
        while (p < in.size() && isDigit(in[p])) ++p;
        if (p == from) return false;
        // Eighteen digits stay below 10^18, which fits a signed 64-bit word, so the sum below
        // cannot overflow.
        if (p - from <= 18) {
          // Within a machine word: no text copy, no big arithmetic.
          std::int64_t y = 0;
          for (std::size_t k = from; k < p; ++k) y = y * 10 + (in[k] - U'0');
          f.yearWord = neg ? -y : y;
          // Only one of the two year fields is left set, so when a format has several years the
          // last one read counts. buildDayInto looks at yearWord first and would otherwise pick up
          // an old value.
          f.year.reset();
        } else {
          const std::u32string_view ds = in.substr(from, p - from);
          // The range holds ASCII digits alone, so narrowing them to char loses nothing.
          base::Integer y = *base::Integer::fromString(std::string(ds.begin(), ds.end()));
          f.year = neg ? -y : std::move(y);
          f.yearWord.reset();
        }
        at = p;
        break;
      }
      case U'y':
        if (!(v = digits(in, at, 2, 2))) return false;
        f.yy = v;
        break;
      case U'C':
        if (!(v = digits(in, at, 1, 2))) return false;
        f.century = v;
        break;
      case U'm':
        if (!(v = digits(in, at, 1, 2))) return false;
        f.month = v;
        break;
      case U'e':
        // One leading space is allowed for a space-padded day such as " 5"; then it reads as %d
        // does.
        if (at < in.size() && in[at] == U' ') ++at;
        [[fallthrough]];
      case U'd':
        if (!(v = digits(in, at, 1, 2))) return false;
        f.day = v;
        break;
      case U'j':
        if (!(v = digits(in, at, 1, 3))) return false;
        f.yearDay = v;
        break;
      case U'k':
        if (at < in.size() && in[at] == U' ') ++at;
        [[fallthrough]];
      case U'H':
        if (!(v = digits(in, at, 1, 2))) return false;
        f.hour = v;
        break;
      case U'l':
        if (at < in.size() && in[at] == U' ') ++at;
        [[fallthrough]];
      case U'I':
        if (!(v = digits(in, at, 1, 2))) return false;
        f.hour12 = v;
        break;
      case U'M':
        if (!(v = digits(in, at, 1, 2))) return false;
        f.minute = v;
        break;
      case U'S':
        if (!(v = digits(in, at, 1, 2))) return false;
        // Added, not stored, so that a fraction read by %Q or %q, before or after, joins the same
        // total.
        addPicos(f, *v * kPicosPerSecond);
        break;
      case U'q':
      case U'Q': {
        if (d == U'Q') {
          if (at >= in.size() || in[at] != U'.') break;  // the fraction may be absent
          ++at;
        }
        std::size_t n = 0;
        std::int64_t frac = 0;
        while (at < in.size() && isDigit(in[at])) {
          // Digits past the twelfth are read but dropped, so the fraction is cut, not rounded.
          if (n < 12) frac = frac * 10 + (in[at] - U'0'), ++n;
          ++at;
        }
        // %q needs a digit, while %Q takes a "." with none after it as a zero fraction.
        if (n == 0 && d == U'q') return false;
        // Scales to picoseconds by the digits read: "5" becomes 5 * 10^11, half a second.
        for (; n < 12; ++n) frac *= 10;
        addPicos(f, frac);
        break;
      }
      case U'p':
      case U'P': {
        // The order of the list matters: index 1, the second name, means PM.
        auto k = name(in, at, {l.amPm.first, l.amPm.second});
        if (!k) return false;
        f.pm = *k == 1;
        break;
      }
      case U'b':
      case U'h':
      case U'B': {
        std::vector<std::u32string_view> names;
        // Full name and abbreviation alternate, so half the index is the month: a match at 8 or 9
        // gives 8 / 2 + 1 = 5.
        for (const auto& [full, abbr] : l.months) names.push_back(full), names.push_back(abbr);
        auto k = name(in, at, names);
        if (!k) return false;
        f.month = static_cast<std::int64_t>(*k / 2) + 1;
        break;
      }
      case U'a':
      case U'A': {
        std::vector<std::u32string_view> names;
        for (const auto& [full, abbr] : l.wDays) names.push_back(full), names.push_back(abbr);
        // The name has to be present, but the date is neither chosen nor checked by it.
        if (!name(in, at, names)) return false;
        break;
      }
      case U'u':
      case U'w':
        if (!(v = digits(in, at, 1, 1))) return false;
        f.weekDay = v;
        break;
      case U'z': {
        auto z = offsetZone(in, at);
        if (!z) return false;
        f.zone = z;
        break;
      }
      case U'Z': {
        // Offsets go first; when none is read the position has not moved, and the names are tried
        // from the same place.
        if (auto z = offsetZone(in, at)) {
          f.zone = z;
          break;
        }
        std::vector<std::u32string_view> names;
        // Each zone adds one entry, empty names too, so an index into this list is also an index
        // into knownTimeZones.
        for (const auto& z : l.knownTimeZones) names.push_back(z.timeZoneName);
        auto k = name(in, at, names);
        if (!k) return false;
        f.zone = l.knownTimeZones[*k];
        break;
      }
      case U'T':
        // The expansion shares the position and the fields with the outer format, so it reads as
        // if written out in its place.
        if (!run(l, U"%H:%M:%S", in, at, f, depth + 1)) return false;
        break;
      case U'R':
        if (!run(l, U"%H:%M", in, at, f, depth + 1)) return false;
        break;
      case U'D':
        if (!run(l, U"%m/%d/%y", in, at, f, depth + 1)) return false;
        break;
      case U'F':
        if (!run(l, U"%Y-%m-%d", in, at, f, depth + 1)) return false;
        break;
      case U'c':
        if (!run(l, l.dateTimeFmt, in, at, f, depth + 1)) return false;
        break;
      case U'x':
        if (!run(l, l.dateFmt, in, at, f, depth + 1)) return false;
        break;
      case U'X':
        if (!run(l, l.timeFmt, in, at, f, depth + 1)) return false;
        break;
      case U'r':
        if (!run(l, l.time12Fmt, in, at, f, depth + 1)) return false;
        break;
      default:
        return false;  // an unknown directive reads nothing
    }
  }
  // Input may be left over here; parseTime rejects it, and readsTime hands it back.
  return true;
}

}  // namespace

std::size_t skipSpace(std::u32string_view in, std::size_t at) {
  while (at < in.size() && isSpace(in[at])) ++at;
  return at;
}

// After a failure `at` and f may hold what was read up to that point, so neither should be used.
bool parseFields(const TimeLocale& l, std::u32string_view fmt, std::u32string_view in, std::size_t& at, TimeFields& f) {
  return run(l, fmt, in, at, f, 0);
}

namespace {
bool dayOf(const base::Integer& year, const TimeFields& f, base::time::Day& out) {
  // The day of the year counts only when neither month nor day was read. Day 60 is January 1 plus
  // 59 days: February 29 in 2024, March 1 in 2023.
  if (f.yearDay && !f.month && !f.day) {
    const std::int64_t len = base::time::isLeapYear(year) ? 366 : 365;
    if (*f.yearDay < 1 || *f.yearDay > len) return false;
    out.toModifiedJulianDay = base::time::fromGregorian(year, 1, 1).toModifiedJulianDay + base::Integer(*f.yearDay - 1);
    return true;
  }
  // A part that was not read counts as 1, so a year and month alone name the first of that month.
  const std::int64_t m = f.month.value_or(1), d = f.day.value_or(1);
  if (m < 1 || m > 12 || d < 1 || d > base::time::gregorianMonthLength(year, m)) return false;
  out.toModifiedJulianDay = std::move(base::time::fromGregorian(year, m, d).toModifiedJulianDay);
  return true;
}

// As above for a year within a machine word's date arithmetic; the day number is set in place.
bool dayOfWord(std::int64_t year, const TimeFields& f, base::time::Day& out) {
  std::int64_t mjd;
  if (f.yearDay && !f.month && !f.day) {
    if (*f.yearDay < 1 || *f.yearDay > (base::time::isLeapYearWord(year) ? 366 : 365)) return false;
    mjd = base::time::fromGregorianWord(year, 1, 1) + (*f.yearDay - 1);
  } else {
    const std::int64_t m = f.month.value_or(1), d = f.day.value_or(1);
    static constexpr std::int64_t kLen[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first because it indexes the table. The ranges must stay the same as in
    // dayOf, or a date's validity would depend on the size of its year.
    if (m < 1 || m > 12 || d < 1 || d > (m == 2 && base::time::isLeapYearWord(year) ? 29 : kLen[m - 1])) return false;
    mjd = base::time::fromGregorianWord(year, m, d);
  }
  // Assigns into the number already held by `out`, which must therefore be a constructed Day.
  mpz_set_si(out.toModifiedJulianDay.mpz().get_mpz_t(), mjd);
  return true;
}
}  // namespace

bool buildDayInto(const TimeFields& f, base::time::Day& out) {
  // A full year wins over %y and %C. Otherwise century 19 with 99 gives 1999, 68 alone gives 2068,
  // 69 alone gives 1969, century 20 alone gives 2000, and nothing at all gives 1970.
  std::int64_t year;
  if (f.yearWord)
    year = *f.yearWord;
  else if (f.year)
    return dayOf(*f.year, f, out);  // read in place, not copied
  else if (f.yy)
    year = f.century ? *f.century * 100 + *f.yy : *f.yy + (*f.yy >= 69 ? 1900 : 2000);
  else
    year = f.century ? *f.century * 100 : 1970;
  // A year read as a word can have up to 18 digits, so those outside the range of the word date
  // arithmetic take the big-integer path.
  if (year >= -base::time::kWordYears && year <= base::time::kWordYears) return dayOfWord(year, f, out);
  return dayOf(base::Integer(year), f, out);
}

std::optional<base::time::Day> buildDay(const TimeFields& f) {
  // The day is made inside the result and filled there; a failed build empties it again.
  std::optional<base::time::Day> r(std::in_place);
  if (!buildDayInto(f, *r)) r.reset();
  return r;
}

bool buildTimeOfDayInto(TimeFields& f, base::time::TimeOfDay& out) {
  std::int64_t hour = 0;
  if (f.hour12) {
    if (*f.hour12 < 1 || *f.hour12 > 12) return false;
    // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is 12, 3 PM is
    // 15. With no marker the hour counts as AM. A twelve-hour reading wins over a 24-hour one.
    hour = *f.hour12 % 12 + (f.pm.value_or(false) ? 12 : 0);
  } else if (f.hour) {
    hour = *f.hour;
    // A marker also applies to a 24-hour reading, but only from 1 to 12: 12 with AM becomes 0,
    // while 0 and 13 to 23 stay as read.
    if (f.pm && hour >= 1 && hour <= 12) hour = hour % 12 + (*f.pm ? 12 : 0);
  }
  const std::int64_t minute = f.minute.value_or(0);
  // A leap second (60) is a time of day; 61 is not.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || (f.secPicos && *f.secPicos >= kSecondsCap)) return false;
  // Nothing is written to `out` until every check has passed.
  out.todHour = hour;
  out.todMin = minute;
  mpz_set_si(out.todSecPicos.mpz().get_mpz_t(), f.secPicos.value_or(0));
  return true;
}

std::optional<base::time::TimeOfDay> buildTimeOfDay(TimeFields& f) {
  std::optional<base::time::TimeOfDay> r(std::in_place);
  if (!buildTimeOfDayInto(f, *r)) r.reset();
  return r;
}

void readTimeFailed(std::u32string_view, std::u32string_view in) {
  std::string m = "parseTimeOrError: no parse of ";
  // Appends the quoted input to the message.
  base::showStringLiteral(in, m);
  throw base::ErrorCall(m);
}

}  // namespace clockshim::detail

namespace clockshim {

std::optional<base::time::UTCTime> ParseTime<base::time::UTCTime>::build(detail::TimeFields& f) {
  auto d = detail::buildDay(f);
  auto t = detail::buildTimeOfDay(f);
  if (!d || !t) return std::nullopt;
  // The zone moves the hour and minute; whole days carry into the date and the seconds stay,
  // so a leap second is still one after the move.
  const base::Integer minutes =
      base::Integer(t->todHour * 60 + t->todMin) - base::Integer(f.zone ? f.zone->timeZoneMinutes : 0);
  // The division rounds down, so the minute is always from 0 to 1439. 23:30 at -300 gives 1710,
  // one day on at minute 270 (04:30); 00:30 at +60 gives -30, one day back at minute 1410 (23:30).
  auto [days, minute] = base::divMod(minutes, base::Integer(1440));
  // The seconds are added after the split into days, so 23:59:60 UTC becomes 86400 s of its own
  // day and not midnight of the next.
  base::Integer picos = minute * base::Integer(60 * detail::kPicosPerSecond) + t->todSecPicos;
  return base::time::UTCTime{base::time::Day{d->toModifiedJulianDay + days}, base::time::DiffTime{std::move(picos)}};
}

}  // namespace clockshim
