// Padded display next to std::to_chars and fmt, number reading next to std::from_chars, and
// time parsing next to glibc's strptime and date::parse.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <charconv>
#include <ctime>
#include <sstream>

#include <date/date.h>

#include "clockshim/clockshim.hpp"

namespace {

// The counter cycles through 0 to 9999, so the rows meet numbers of one to four digits and padding
// is needed for some but not all.
void Show4_clockshim(benchmark::State& st) {
  std::int64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(clockshim::time::calendar::show4(n++ % 10000));
}
// Padding is done by hand after the conversion: 7 is written as "7", then three zeros go in front
// to give "0007".
void Show4_to_chars(benchmark::State& st) {
  std::int64_t n = 0;
  for (auto _ : st) {
    // Room for the longest 64-bit value, 20 characters with its sign.
    char buf[24];
    const std::int64_t v = n++ % 10000;
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminator, so the end pointer it returns sets the length.
    std::string s(buf, r.ptr);
    // The size test guards the unsigned subtraction, which would wrap for a longer string.
    if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
    benchmark::DoNotOptimize(s);
  }
}
void Show2_clockshim(benchmark::State& st) {
  std::int64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(clockshim::time::calendar::show2(n++ % 100));
}
void Show2_to_chars(benchmark::State& st) {
  std::int64_t n = 0;
  for (auto _ : st) {
    char buf[24];
    const std::int64_t v = n++ % 100;
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // At most one zero is added, as values stay below 100.
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    benchmark::DoNotOptimize(s);
  }
}
void Show4_fmt(benchmark::State& st) {
  std::int64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(fmt::format("{:04}", n++ % 10000));
}
// Takes the same values as the Show4 rows, with the sign option and width passed at run time.
void ShowNumber_clockshim(benchmark::State& st) {
  std::int64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(clockshim::showNumber(clockshim::SignOption::NegSign, 4, n++ % 10000));
}
void ParseFour_clockshim(benchmark::State& st) {
  // Built once outside the loop, so only parsing is timed.
  const auto f = clockshim::integerFormat<std::int64_t>(clockshim::SignOption::NoSign, 4);
  for (auto _ : st) benchmark::DoNotOptimize(clockshim::formatParseM(f, U"2024"));
}
// The same from UTF-8 text, as a caller holds it: the decoding is part of the work.
void ParseFour_clockshim_utf8(benchmark::State& st) {
  const auto f = clockshim::integerFormat<std::int64_t>(clockshim::SignOption::NoSign, 4);
  // The string is made before timing starts; only its decoding and parsing are repeated.
  const std::string in = "2024";
  for (auto _ : st) benchmark::DoNotOptimize(clockshim::formatParseM(f, in));
}
void ParseFour_from_chars(benchmark::State& st) {
  const char s[] = "2024";
  for (auto _ : st) {
    std::int64_t v = 0;
    // The range stops at s + 4 to leave out the literal's terminator.
    benchmark::DoNotOptimize(std::from_chars(s, s + 4, v));
    benchmark::DoNotOptimize(v);
  }
}
void ParseTime_clockshim(benchmark::State& st) {
  const auto& l = base::time::defaultTimeLocale();
  // The format text is handed over on each pass, so any work on it counts as well as the reading
  // of the time.
  for (auto _ : st)
    benchmark::DoNotOptimize(
        clockshim::parseTime<base::time::LocalTime>(l, U"%Y-%m-%d %H:%M:%S", U"2023-12-31 23:59:58"));
}
void ParseTime_clockshim_utf8(benchmark::State& st) {
  const auto& l = base::time::defaultTimeLocale();
  const std::string fmt = "%Y-%m-%d %H:%M:%S", in = "2023-12-31 23:59:58";
  for (auto _ : st) benchmark::DoNotOptimize(clockshim::parseTime<base::time::LocalTime>(l, fmt, in));
}
void ParseTime_strptime(benchmark::State& st) {
  for (auto _ : st) {
    // Zeroed on each pass because strptime need not set the fields its format does not name.
    std::tm tm{};
    benchmark::DoNotOptimize(strptime("2023-12-31 23:59:58", "%Y-%m-%d %H:%M:%S", &tm));
    benchmark::DoNotOptimize(tm);
  }
}

void ParseTime_date(benchmark::State& st) {
  // One stream serves all passes, which keeps its costly construction out of the timing.
  std::istringstream in;
  for (auto _ : st) {
    // str() replaces the text but leaves the state flags, and a failure or end-of-input flag from
    // the last pass would make the next read fail.
    in.clear();
    in.str("2023-12-31 23:59:58");
    date::local_seconds t;
    in >> date::parse("%Y-%m-%d %H:%M:%S", t);
    benchmark::DoNotOptimize(t);
  }
}

}  // namespace

// Rows run in the order registered, so each clockshim row stands beside its comparators.
BENCHMARK(Show2_clockshim);
BENCHMARK(Show2_to_chars);
BENCHMARK(Show4_clockshim);
BENCHMARK(Show4_to_chars);
BENCHMARK(Show4_fmt);
BENCHMARK(ShowNumber_clockshim);
BENCHMARK(ParseFour_clockshim);
BENCHMARK(ParseFour_clockshim_utf8);
BENCHMARK(ParseFour_from_chars);
BENCHMARK(ParseTime_clockshim);
BENCHMARK(ParseTime_clockshim_utf8);
BENCHMARK(ParseTime_strptime);
BENCHMARK(ParseTime_date);
