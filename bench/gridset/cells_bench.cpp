// Rendering 10^6 short ASCII cells at a column's width, into packed text and into character
// strings, next to a plain loop appending each cell and its spaces to a reserved std::string.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gridset/gridset.hpp"

namespace {

// Times three library routes that pad a million left-aligned cells to one width against two
// hand-written loops. The inputs are built once into function-local statics, so the runs share
// them and time only the rendering. Each benchmark first calls checkSame, which aborts unless the
// routes agree with the loops and, by running them, also fills those caches before the first timed
// iteration.
constexpr std::size_t kCells = 1000000;
constexpr std::int64_t kWidth = 12;

const std::vector<std::string>& asciiCells() {
  static const std::vector<std::string> cells = [] {
    std::vector<std::string> v;
    v.reserve(kCells);
    // Lengths run from 1 to 10, below kWidth, so the padding subtraction in the loops can't wrap
    // and no cell needs cutting: cell 25 is six letters z and gets 6 spaces.
    for (std::size_t i = 0; i < kCells; ++i) v.push_back(std::string(1 + i % 10, static_cast<char>('a' + i % 26)));
    return v;
  }();
  return cells;
}
template <class C>
const std::vector<C>& cellsAs() {
  static const std::vector<C> cells = [] {
    std::vector<C> v;
    v.reserve(kCells);
    for (const auto& s : asciiCells()) {
      // Each C gets its own cached vector. Widening char by char gives one code point per
      // character only because the cells are ASCII.
      if constexpr (std::is_same_v<C, base::Text>)
        v.push_back(base::Text(s));
      else
        v.emplace_back(s.begin(), s.end());
    }
    return v;
  }();
  return cells;
}

std::string loop() {
  std::string out;
  out.reserve(kCells * kWidth);
  for (const auto& s : asciiCells()) {
    out += s;
    out.append(static_cast<std::size_t>(kWidth) - s.size(), ' ');
  }
  return out;
}

// The same loop into code points: the comparator of the character-string output, which is four
// bytes a character.
base::String loopU32() {
  base::String out;
  out.reserve(kCells * kWidth);
  for (const auto& s : cellsAs<base::String>()) {
    out += s;
    out.append(static_cast<std::size_t>(kWidth) - s.size(), U' ');
  }
  return out;
}

const gridset::ColModInfo kFill = gridset::FillTo{kWidth};

base::Text viaColumnModifierText() {
  base::TextBuilder b(kCells * kWidth);
  for (const auto& c : cellsAs<base::Text>())
    b.append(gridset::columnModifier<base::Text>(gridset::left, gridset::ellipsisCutMark(), kFill, c));
  return b.toText();
}
base::String viaColumnModifierString() {
  base::String out;
  out.reserve(kCells * kWidth);
  const gridset::CutMark cm = gridset::ellipsisCutMark();
  for (const auto& c : cellsAs<base::String>())
    out += gridset::columnModifier<base::String>(gridset::left, cm, kFill, c);
  return out;
}
base::Text viaBuildCellModText() {
  base::TextBuilder b(kCells * kWidth);
  // Here pad alone sets the width, which gives the same bytes as the fill route because no cell is
  // longer than 12 characters.
  const gridset::CutMark cm = gridset::noCutMark();
  for (const auto& c : cellsAs<base::Text>())
    b.append(gridset::buildCellMod<base::Text>(cm, gridset::pad(gridset::left, kWidth, c)));
  return b.toText();
}

void checkSame() {
  static const bool ok = [] {
    const std::string want = loop();
    // The packed and character results are encoded to UTF-8 to compare with the byte loop; the
    // last test also ties loopU32 to the same text.
    if (viaColumnModifierText().toUtf8() != want || base::Text(viaColumnModifierString()).toUtf8() != want ||
        viaBuildCellModText().toUtf8() != want || viaColumnModifierString() != loopU32())
      std::abort();
    return true;
  }();
  (void)ok;
}

void BM_Loop(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(loop());
}
void BM_LoopU32(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(loopU32());
}
void BM_ColumnModifierText(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(viaColumnModifierText());
}
void BM_ColumnModifierString(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(viaColumnModifierString());
}
void BM_BuildCellModText(benchmark::State& state) {
  checkSame();
  for (auto _ : state) benchmark::DoNotOptimize(viaBuildCellModText());
}

BENCHMARK(BM_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopU32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnModifierText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnModifierString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCellModText)->Unit(benchmark::kMillisecond);

}  // namespace
