// UTF-8 cells drawn into a UTF-8 std::string next to a hand loop padding std::strings (and the
// road through code points that such cells took before). tableString with asciiS and unicodeS over 10^4 rows of 8 ASCII
// cells of 1 to 12 characters, into character strings and packed text, next to a hand loop (widths first, then appends)
// that produces the same bytes; the same with numCol columns of numbers aligned at their full stops. peak_per_output is
// the most the call holds at once (operator new, usable sizes) over the bytes of what it returns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gridset/gridset.hpp"
#include "live_bytes.hpp"

namespace {

constexpr std::size_t kRows = 10000, kCols = 8;
using S = base::String;

const std::vector<std::vector<std::string>>& rows() {
  static const std::vector<std::vector<std::string>> r = [] {
    std::vector<std::vector<std::string>> v(kRows);
    for (std::size_t i = 0; i < kRows; ++i)
      for (std::size_t k = 0; k < kCols; ++k) v[i].push_back(std::string(1 + (i * 7 + k * 3) % 12, 'a' + k));
    return v;
  }();
  return r;
}
// The ASCII frame by hand: +---+ borders, | cell | rows.
std::string loop() {
  std::vector<std::size_t> w(kCols, 0);
  for (const auto& r : rows())
    for (std::size_t k = 0; k < kCols; ++k) w[k] = std::max(w[k], r[k].size());
  std::string border = "+";
  for (std::size_t k = 0; k < kCols; ++k) border.append(w[k] + 2, '-').push_back('+');
  std::string out;
  out.reserve((border.size() + 1) * (kRows + 2));
  out += border;
  for (const auto& r : rows()) {
    out += "\n|";
    for (std::size_t k = 0; k < kCols; ++k) {
      out.push_back(' ');
      out += r[k];
      out.append(w[k] - r[k].size() + 1, ' ');
      out.push_back('|');
    }
  }
  out += '\n';
  out += border;
  return out;
}

// Numbers of 1 to 7 characters, most with a full stop at varying places.
const std::vector<std::vector<std::string>>& numbers() {
  static const std::vector<std::vector<std::string>> r = [] {
    std::vector<std::vector<std::string>> v(kRows);
    for (std::size_t i = 0; i < kRows; ++i)
      for (std::size_t k = 0; k < kCols; ++k) {
        const std::size_t x = i * 7 + k * 3;
        std::string c = std::to_string(x % 9973);
        if (x % 5 != 0) c.insert(c.size() - std::min<std::size_t>(c.size() - 1, x % 3), 1, '.');
        v[i].push_back(std::move(c));
      }
    return v;
  }();
  return r;
}
std::vector<gridset::RowGroup<S>> groupsOf(const std::vector<std::vector<std::string>>& rs) {
  std::vector<std::vector<S>> out;
  for (const auto& r : rs) {
    std::vector<S> row;
    for (const auto& c : r) row.emplace_back(c.begin(), c.end());
    out.push_back(std::move(row));
  }
  return {gridset::rowsG<S>(std::move(out))};
}

// The numbers by hand: per column the widest part before the full stop and the widest part from
// it on; each cell is padded on both sides to meet them.
std::string numLoop() {
  std::vector<std::size_t> left(kCols, 0), right(kCols, 0);
  const auto split = [](const std::string& c) { return std::min(c.find('.'), c.size()); };
  for (const auto& r : numbers())
    for (std::size_t k = 0; k < kCols; ++k) {
      left[k] = std::max(left[k], split(r[k]));
      right[k] = std::max(right[k], r[k].size() - split(r[k]));
    }
  std::string border = "+";
  for (std::size_t k = 0; k < kCols; ++k) border.append(left[k] + right[k] + 2, '-').push_back('+');
  std::string out;
  out.reserve((border.size() + 1) * (kRows + 2));
  out += border;
  for (const auto& r : numbers()) {
    out += "\n|";
    for (std::size_t k = 0; k < kCols; ++k) {
      const std::size_t l = split(r[k]);
      out.append(left[k] - l + 1, ' ');
      out += r[k];
      out.append(right[k] - (r[k].size() - l) + 1, ' ');
      out.push_back('|');
    }
  }
  out += '\n';
  out += border;
  return out;
}

const auto& asciiSpec() {
  static const auto t = gridset::simpleTableS(gridset::asciiS(), groupsOf(rows()));
  return t;
}
const auto& unicodeSpec() {
  static const auto t = gridset::simpleTableS(gridset::unicodeS(), groupsOf(rows()));
  return t;
}

const auto& numSpec() {
  static const auto t = [] {
    gridset::ColSpecs all;
    all.rest = gridset::numCol();
    return gridset::headerlessTableS(std::move(all), gridset::asciiS(), groupsOf(numbers()));
  }();
  return t;
}

// UTF-8 cells as users hold them: 1 to 12 characters, a third with a non-ASCII letter and some
// with an ideograph, so that bytes and positions differ.
const std::vector<std::vector<std::string>>& utf8Rows() {
  static const std::vector<std::vector<std::string>> r = [] {
    std::vector<std::vector<std::string>> v(kRows);
    for (std::size_t i = 0; i < kRows; ++i)
      for (std::size_t k = 0; k < kCols; ++k) {
        const std::size_t x = i * 7 + k * 3;
        std::string c(1 + x % 12, static_cast<char>('a' + k));
        if (x % 3 == 0) c.replace(0, 1, "ü");
        if (x % 7 == 0) c += "東";
        v[i].push_back(std::move(c));
      }
    return v;
  }();
  return r;
}
std::size_t codePointCount(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}
// The ASCII frame by hand over UTF-8 cells, widths counted in code points.
std::string utf8Loop() {
  const auto& rs = utf8Rows();
  std::vector<std::size_t> w(kCols, 0);
  for (const auto& r : rs)
    for (std::size_t k = 0; k < kCols; ++k) w[k] = std::max(w[k], codePointCount(r[k]));
  std::string border = "+";
  for (std::size_t k = 0; k < kCols; ++k) border.append(w[k] + 2, '-').push_back('+');
  std::string out;
  out.reserve((border.size() + 1) * (kRows + 2) + kRows * kCols * 2);
  out += border;
  for (const auto& r : rs) {
    out += "\n|";
    for (std::size_t k = 0; k < kCols; ++k) {
      out.push_back(' ');
      out += r[k];
      out.append(w[k] - codePointCount(r[k]) + 1, ' ');
      out.push_back('|');
    }
  }
  out += '\n';
  out += border;
  return out;
}
const auto& utf8Spec() {
  static const auto t = gridset::simpleTableS(
      gridset::asciiS(), std::vector<gridset::RowGroup<std::string>>{gridset::rowsG<std::string>(utf8Rows())});
  return t;
}
// The whole road from the rows a user holds: the table made of copies of them, then drawn.
std::string utf8Whole() {
  return gridset::tableString(gridset::simpleTableS(
      gridset::asciiS(), std::vector<gridset::RowGroup<std::string>>{gridset::rowsG<std::string>(utf8Rows())}));
}
// The same over views of the user's strings.
std::string utf8Views() {
  std::vector<std::vector<std::string_view>> vs;
  vs.reserve(kRows);
  for (const auto& r : utf8Rows()) vs.emplace_back(r.begin(), r.end());
  return gridset::tableString(gridset::simpleTableS(
      gridset::asciiS(), std::vector<gridset::RowGroup<std::string_view>>{gridset::rowsG(std::move(vs))}));
}
// The road before UTF-8 cells: each cell decoded, the table drawn into code points, encoded.
std::string utf8ViaCodePoints() {
  std::vector<std::vector<S>> rs;
  rs.reserve(kRows);
  for (const auto& r : utf8Rows()) {
    std::vector<S> row;
    row.reserve(r.size());
    for (const auto& c : r) row.push_back(base::fromUtf8(c));
    rs.push_back(std::move(row));
  }
  return base::toUtf8(gridset::tableString(
      gridset::simpleTableS(gridset::asciiS(), std::vector<gridset::RowGroup<S>>{gridset::rowsG(std::move(rs))})));
}

void check() {
  static const bool ok = [] {
    if (base::Text(gridset::tableString(asciiSpec())).toUtf8() != loop()) std::abort();
    if (gridset::tableStringB<base::Text>(asciiSpec()).toUtf8() != loop()) std::abort();
    if (base::Text(gridset::tableString(numSpec())).toUtf8() != numLoop()) std::abort();
    if (gridset::tableStringB<base::Text>(numSpec()).toUtf8() != numLoop()) std::abort();
    const std::string u = utf8Loop();
    if (gridset::tableString(utf8Spec()) != u || utf8Whole() != u || utf8Views() != u || utf8ViaCodePoints() != u)
      std::abort();
    return true;
  }();
  (void)ok;
}

std::size_t outputBytes(const std::string& s) { return s.size(); }
std::size_t outputBytes(const S& s) { return s.size() * sizeof(char32_t); }
std::size_t outputBytes(const base::Text& t) { return t.lengthBytes(); }

// Runs f once an iteration, reporting the peak it held over the bytes it returned.
template <class F>
void measure(benchmark::State& state, F&& f) {
  check();
  std::ptrdiff_t peak = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bench_live::resetPeak();
    {
      auto out = f();
      bytes = outputBytes(out);
      benchmark::DoNotOptimize(out);
    }
    peak = bench_live::peakSinceReset();
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["peak_per_output"] = static_cast<double>(peak) / static_cast<double>(bytes);
}

void BM_Loop(benchmark::State& state) { measure(state, loop); }
void BM_AsciiString(benchmark::State& state) {
  measure(state, [] { return gridset::tableString(asciiSpec()); });
}
void BM_AsciiText(benchmark::State& state) {
  measure(state, [] { return gridset::tableStringB<base::Text>(asciiSpec()); });
}
void BM_UnicodeString(benchmark::State& state) {
  measure(state, [] { return gridset::tableString(unicodeSpec()); });
}
void BM_UnicodeText(benchmark::State& state) {
  measure(state, [] { return gridset::tableStringB<base::Text>(unicodeSpec()); });
}
void BM_NumLoop(benchmark::State& state) { measure(state, numLoop); }
void BM_NumString(benchmark::State& state) {
  measure(state, [] { return gridset::tableString(numSpec()); });
}
void BM_NumText(benchmark::State& state) {
  measure(state, [] { return gridset::tableStringB<base::Text>(numSpec()); });
}

void BM_Utf8Loop(benchmark::State& state) { measure(state, utf8Loop); }
void BM_Utf8Render(benchmark::State& state) {
  measure(state, [] { return gridset::tableString(utf8Spec()); });
}
void BM_Utf8Whole(benchmark::State& state) { measure(state, utf8Whole); }
void BM_Utf8Views(benchmark::State& state) { measure(state, utf8Views); }
void BM_Utf8ViaCodePoints(benchmark::State& state) { measure(state, utf8ViaCodePoints); }

BENCHMARK(BM_Utf8Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Render)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Whole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Views)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ViaCodePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnicodeString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnicodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumText)->Unit(benchmark::kMillisecond);

}  // namespace
