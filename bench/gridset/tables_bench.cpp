// tableString with asciiS and unicodeS over 10^4 rows of 8 ASCII cells of 1 to 12 characters,
// into character strings and packed text, next to a hand loop (widths first, then appends) that
// produces the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gridset/gridset.hpp"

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
const std::vector<gridset::RowGroup<S>>& groups() {
  static const std::vector<gridset::RowGroup<S>> g = [] {
    std::vector<std::vector<S>> rs;
    for (const auto& r : rows()) {
      std::vector<S> row;
      for (const auto& c : r) row.emplace_back(c.begin(), c.end());
      rs.push_back(std::move(row));
    }
    return std::vector<gridset::RowGroup<S>>{gridset::rowsG<S>(std::move(rs))};
  }();
  return g;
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

const auto& asciiSpec() {
  static const auto t = gridset::simpleTableS(gridset::asciiS(), groups());
  return t;
}
const auto& unicodeSpec() {
  static const auto t = gridset::simpleTableS(gridset::unicodeS(), groups());
  return t;
}

void check() {
  static const bool ok = [] {
    if (base::Text(gridset::tableString(asciiSpec())).toUtf8() != loop()) std::abort();
    if (gridset::tableStringB<base::Text>(asciiSpec()).toUtf8() != loop()) std::abort();
    return true;
  }();
  (void)ok;
}

void BM_Loop(benchmark::State& state) {
  check();
  for (auto _ : state) benchmark::DoNotOptimize(loop());
}
void BM_AsciiString(benchmark::State& state) {
  check();
  for (auto _ : state) benchmark::DoNotOptimize(gridset::tableString(asciiSpec()));
}
void BM_AsciiText(benchmark::State& state) {
  check();
  for (auto _ : state) benchmark::DoNotOptimize(gridset::tableStringB<base::Text>(asciiSpec()));
}
void BM_UnicodeText(benchmark::State& state) {
  check();
  for (auto _ : state) benchmark::DoNotOptimize(gridset::tableStringB<base::Text>(unicodeSpec()));
}

BENCHMARK(BM_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnicodeText)->Unit(benchmark::kMillisecond);

}  // namespace
