// Wide-character cells and justification. A grid of CJK WideString cells next to a hand loop that
// measures with utf8proc_charwidth and pads each cell itself; justify over 1 MB of words next to
// a greedy std::string loop. Each pair produces the same bytes (checked before timing).
#include <benchmark/benchmark.h>
#include <utf8proc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gridset/gridset.hpp"

namespace {

// Times a grid of double-width cells and a paragraph justifier, each against a hand-written loop.
// Fixed seeds generate the inputs, which are kept in function-local statics, so runs are
// repeatable and generation stays out of the timings. Every benchmark starts with checkSame, which
// compares both pairs once per process and aborts on a mismatch; that call also fills the caches.
constexpr std::size_t kRows = 20000, kCols = 4;

const std::vector<std::vector<base::String>>& cjkRows() {
  static const std::vector<std::vector<base::String>> rows = [] {
    std::vector<std::vector<base::String>> v(kRows);
    std::uint32_t seed = 7;
    for (auto& row : v)
      for (std::size_t k = 0; k < kCols; ++k) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each run.
        seed = seed * 1103515245u + 12345u;
        base::String cell;
        // Lengths run from 1 to 6 and code points stay within U+4E01 to U+55D5, all ideographs.
        // The first seed, 3429651764, gives length 1 and offset 1077, so the first cell is U+5236.
        for (std::size_t n = 1 + (seed >> 16) % 6; n > 0; --n) cell.push_back(U'\u4E00' + (seed >> 8) % 2000 + n);
        row.push_back(std::move(cell));
      }
    return v;
  }();
  return rows;
}
const std::vector<std::vector<gridset::WideString>>& wideRows() {
  static const std::vector<std::vector<gridset::WideString>> rows = [] {
    std::vector<std::vector<gridset::WideString>> v;
    for (const auto& r : cjkRows()) {
      std::vector<gridset::WideString> row;
      for (const auto& c : r) row.emplace_back(c);
      v.push_back(std::move(row));
    }
    return v;
  }();
  return rows;
}

std::int64_t columns(const base::String& s) {
  std::int64_t n = 0;
  for (char32_t c : s) n += utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  return n;
}

// Widths first, then each cell and its padding, one space between columns.
base::String wideLoop() {
  const auto& rows = cjkRows();
  std::vector<std::int64_t> widths(kCols, 0);
  for (const auto& r : rows)
    for (std::size_t k = 0; k < kCols; ++k) widths[k] = std::max(widths[k], columns(r[k]));
  base::String out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out.push_back(U'\n');
    for (std::size_t k = 0; k < kCols; ++k) {
      if (k > 0) out.push_back(U' ');
      out += rows[i][k];
      // Padding counts terminal columns, not characters: in a column 12 wide, a cell of one
      // ideograph takes 2 columns and gets 10 spaces. The width is the column's maximum, so the
      // difference is never negative.
      out.append(static_cast<std::size_t>(widths[k] - columns(rows[i][k])), U' ');
    }
  }
  return out;
}
base::String wideGrid() {
  return gridset::gridString(std::vector<gridset::ColSpec>(kCols, gridset::defColSpec()), wideRows());
}

constexpr std::int64_t kLineWidth = 80;

const std::vector<std::string>& words() {
  static const std::vector<std::string> ws = [] {
    std::vector<std::string> v;
    std::size_t bytes = 0;
    std::uint32_t seed = 11;
    // Each word counts one extra byte for its separator, so the text with single spaces comes to
    // about 1 MiB.
    while (bytes < (1u << 20)) {
      seed = seed * 1103515245u + 12345u;
      v.emplace_back(1 + (seed >> 16) % 10, static_cast<char>('a' + (seed >> 8) % 26));
      bytes += v.back().size() + 1;
    }
    return v;
  }();
  return ws;
}
const std::vector<base::String>& wordsU32() {
  static const std::vector<base::String> ws = [] {
    std::vector<base::String> v;
    for (const auto& w : words()) v.emplace_back(w.begin(), w.end());
    return v;
  }();
  return ws;
}

// Greedy fill; every line but the last (and a line of one word) widened to the width, larger and
// smaller gaps interleaved, larger first.
std::string justifyLoop() {
  const auto& ws = words();
  const std::size_t width = kLineWidth;
  std::string out;
  out.reserve((1u << 20) + (1u << 16));
  for (std::size_t i = 0; i < ws.size();) {
    // len includes single spaces between the words. Starting j at i + 1 takes at least one word
    // per line, so the outer loop always advances.
    std::size_t j = i + 1, len = ws[i].size();
    while (j < ws.size() && len + 1 + ws[j].size() <= width) len += 1 + ws[j++].size();
    if (i > 0) out.push_back('\n');
    const std::size_t gaps = j - i - 1;
    // This test also guards the code below: gaps is a divisor there, and width - len is unsigned.
    if (j == ws.size() || gaps == 0 || len >= width) {
      for (std::size_t k = i; k < j; ++k) {
        if (k > i) out.push_back(' ');
        out += ws[k];
      }
    } else {
      const std::size_t extra = width - len, q = extra / gaps, large = extra % gaps, small = gaps - large;
      // With len 73 and 9 gaps, extra is 7, so q is 0, large 7 and small 2. Two pairs alternate 2
      // and 1 spaces, then the five gaps left over are all large: 16 spaces in place of 9, which
      // fills 80.
      const std::size_t pairs = std::min(large, small);
      for (std::size_t k = i; k < j; ++k) {
        out += ws[k];
        // Stopping before the last word's gap keeps the line free of trailing spaces.
        if (k + 1 == j) break;
        const std::size_t g = k - i;
        const bool isLarge = g < 2 * pairs ? g % 2 == 0 : large > small;
        out.append(1 + q + (isLarge ? 1 : 0), ' ');
      }
    }
    i = j;
  }
  return out;
}
// Yields separate lines, whereas justifyLoop builds one string; the joining is done in checkSame
// and isn't timed.
std::vector<base::String> justifyLines() { return gridset::justify(kLineWidth, wordsU32()); }

void checkSame() {
  static const bool ok = [] {
    if (wideGrid() != wideLoop()) std::abort();
    std::string joined;
    const auto lines = justifyLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) joined.push_back('\n');
      // Narrowing to char loses nothing because the words are lowercase ASCII letters.
      for (char32_t c : lines[i]) joined.push_back(static_cast<char>(c));
    }
    if (joined != justifyLoop()) std::abort();
    return true;
  }();
  (void)ok;
}

void BM_WideLoop(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(wideLoop());
}
void BM_WideGrid(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(wideGrid());
}
void BM_JustifyLoop(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(justifyLoop());
}
void BM_Justify(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(justifyLines());
}

BENCHMARK(BM_WideLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JustifyLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Justify)->Unit(benchmark::kMillisecond);

}  // namespace
