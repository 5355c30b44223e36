#pragma once
// Reading times from text by a format of directives, named through a TimeLocale.
//
// Directives: %Y year (optional "-", digits), %y two-digit year (69-99: 19xx, else 20xx),
// %C century, %m month, %d and %e day, %j day of year, %H and %k hour, %I and %l twelve-hour
// hour, %M minute, %S second, %q picoseconds, %Q "." and a fraction, %p AM/PM, %b %h %B month
// names, %a %A week-day names, %u %w week-day numbers, %z "+hhmm" or "+hh:mm", %Z a zone name or
// offset, %T %R %D %F %c %x %X their expansions, %% a "%". White space in the format matches any
// amount of white space, none included; other characters match themselves. Letters and names
// are matched without regard to case.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "base/time/calendar.hpp"
#include "base/utf8.hpp"
#include "clockshim/detail/code_points.hpp"

namespace clockshim {

namespace detail {
/// What a format read, each field when its directive was present.
struct TimeFields {
  std::optional<base::Integer> year;
  /// The year when it fits a machine word (then `year` is absent).
  std::optional<std::int64_t> yearWord;
  std::optional<std::int64_t> century, yy, month, day, yearDay, hour, hour12, minute, weekDay;
  /// Seconds and fractions added up, held at 61 s once past it: no time of day has so many.
  std::optional<std::int64_t> secPicos;
  std::optional<bool> pm;
  std::optional<base::time::TimeZone> zone;
};
/// Reads the format from `at` into f; on success `at` is the end of what was read.
FAMILY_EXPORT bool parseFields(const base::time::TimeLocale& l, std::u32string_view fmt, std::u32string_view in,
                               std::size_t& at, TimeFields& f);
FAMILY_EXPORT std::optional<base::time::Day> buildDay(const TimeFields& f);
/// Takes the seconds out of f.
FAMILY_EXPORT std::optional<base::time::TimeOfDay> buildTimeOfDay(TimeFields& f);
/// As the two above, into a value of the caller's; false when the fields name none.
FAMILY_EXPORT bool buildDayInto(const TimeFields& f, base::time::Day& out);
FAMILY_EXPORT bool buildTimeOfDayInto(TimeFields& f, base::time::TimeOfDay& out);
[[noreturn]] FAMILY_EXPORT void readTimeFailed(std::u32string_view fmt, std::u32string_view in);
FAMILY_EXPORT std::size_t skipSpace(std::u32string_view in, std::size_t at);
}  // namespace detail

/// The types a time parses into.
template <class T>
struct ParseTime;

template <>
struct ParseTime<base::time::Day> {
  static std::optional<base::time::Day> build(detail::TimeFields& f) { return detail::buildDay(f); }
};
template <>
struct ParseTime<base::time::TimeOfDay> {
  static std::optional<base::time::TimeOfDay> build(detail::TimeFields& f) { return detail::buildTimeOfDay(f); }
};
template <>
struct ParseTime<base::time::LocalTime> {
  static std::optional<base::time::LocalTime> build(detail::TimeFields& f) {
    // Built in place in the result.
    std::optional<base::time::LocalTime> r(std::in_place);
    if (!detail::buildDayInto(f, r->localDay) || !detail::buildTimeOfDayInto(f, r->localTimeOfDay)) r.reset();
    return r;
  }
};
/// A local time read with a zone (UTC when none) becomes the UTC time it names.
template <>
struct FAMILY_EXPORT ParseTime<base::time::UTCTime> {
  static std::optional<base::time::UTCTime> build(detail::TimeFields& f);
};
template <>
struct ParseTime<base::time::TimeZone> {
  static std::optional<base::time::TimeZone> build(detail::TimeFields& f) {
    return f.zone ? f.zone : base::time::TimeZone{};
  }
};

/// The value the whole input denotes under the format, white space around it allowed.
template <class T>
std::optional<T> parseTime(const base::time::TimeLocale& l, std::u32string_view fmt, std::u32string_view in) {
  std::size_t at = detail::skipSpace(in, 0);
  detail::TimeFields f;
  if (!detail::parseFields(l, fmt, in, at, f) || detail::skipSpace(in, at) != in.size()) return std::nullopt;
  return ParseTime<T>::build(f);
}
/// As parseTime; raises base::ErrorCall "parseTimeOrError: no parse of " and the quoted input.
template <class T>
T readTime(const base::time::TimeLocale& l, std::u32string_view fmt, std::u32string_view in) {
  if (auto v = parseTime<T>(l, fmt, in)) return std::move(*v);
  detail::readTimeFailed(fmt, in);
}
/// The reading of a prefix of the input, with the rest (white space after it dropped).
template <class T>
std::vector<std::pair<T, std::u32string>> readsTime(const base::time::TimeLocale& l, std::u32string_view fmt,
                                                    std::u32string_view in) {
  std::vector<std::pair<T, std::u32string>> out;
  std::size_t at = detail::skipSpace(in, 0);
  detail::TimeFields f;
  if (!detail::parseFields(l, fmt, in, at, f)) return out;
  if (auto v = ParseTime<T>::build(f))
    out.emplace_back(std::move(*v), std::u32string(in.substr(detail::skipSpace(in, at))));
  return out;
}

// The same over UTF-8 (std::string_view, std::string or literals): the format and the input are
// read as the code points base::fromUtf8 gives, each ill-formed part one U+FFFD; the rest that
// readsTime gives back is UTF-8.
template <class T>
std::optional<T> parseTime(const base::time::TimeLocale& l, std::string_view fmt, std::string_view in) {
  const detail::Utf8CodePoints f(fmt), i(in);
  return parseTime<T>(l, f.view(), i.view());
}
template <class T>
T readTime(const base::time::TimeLocale& l, std::string_view fmt, std::string_view in) {
  const detail::Utf8CodePoints f(fmt), i(in);
  return readTime<T>(l, f.view(), i.view());
}
template <class T>
std::vector<std::pair<T, std::string>> readsTime(const base::time::TimeLocale& l, std::string_view fmt,
                                                 std::string_view in) {
  const detail::Utf8CodePoints f(fmt), i(in);
  std::vector<std::pair<T, std::string>> out;
  for (auto& [v, rest] : readsTime<T>(l, f.view(), i.view())) out.emplace_back(std::move(v), base::toUtf8(rest));
  return out;
}

}  // namespace clockshim
