// Capability lookup, expansion and output runs, next to the raw terminfo calls and to fwrite of
// the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/utf8.hpp"
#include "termcraft/termcraft.hpp"

// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace {

const termcraft::Terminal& terminal() {
  static const termcraft::Terminal t = termcraft::setupTerm(U"xterm-256color");
  return t;
}

void BM_GetCapabilityCup(benchmark::State& state) {
  const auto cap = termcraft::tiGetStr(U"cup");
  for (auto _ : state) benchmark::DoNotOptimize(termcraft::getCapability(terminal(), cap));
}
BENCHMARK(BM_GetCapabilityCup);

void BM_RawTigetstrCup(benchmark::State& state) {
  int status = 0;
  setupterm("xterm-256color", 1, &status);
  for (auto _ : state) {
    const char* s = tigetstr("cup");
    std::string copy(s);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_RawTigetstrCup);

void BM_CursorAddress(benchmark::State& state) {
  const auto cup = *termcraft::getCapability(terminal(), termcraft::cursorAddress<termcraft::TermString>());
  long i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cup(termcraft::Point{++i % 50, 7}));
}
BENCHMARK(BM_CursorAddress);

void BM_RawTparmCup(benchmark::State& state) {
  int status = 0;
  setupterm("xterm-256color", 1, &status);
  const std::string cup = tigetstr("cup");
  long i = 0;
  for (auto _ : state) {
    std::string out(tparm(cup.c_str(), ++i % 50, 7L, 0L, 0L, 0L, 0L, 0L, 0L, 0L));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RawTparmCup);

constexpr int kItems = 100000;

void BM_RunTermOutput(benchmark::State& state) {
  termcraft::TermOutput o;
  const termcraft::TermOutput text = termcraft::termText(U"hello, world");
  const termcraft::TermOutput cmd = termcraft::TermOutput::item(termcraft::TOCmd{1, U"\x1b[4;8H"});
  for (int i = 0; i < kItems; ++i) o = termcraft::termAppend(o, i % 2 == 0 ? text : cmd);
  std::ofstream out("/dev/null");
  for (auto _ : state) termcraft::hRunTermOutput(out, terminal(), o);
}
BENCHMARK(BM_RunTermOutput)->Unit(benchmark::kMicrosecond);

void BM_FwriteFlattened(benchmark::State& state) {
  std::string flat;
  for (int i = 0; i < kItems; ++i) flat += i % 2 == 0 ? "hello, world" : "\x1b[4;8H";
  std::FILE* f = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    std::fwrite(flat.data(), 1, flat.size(), f);
    std::fflush(f);
  }
  std::fclose(f);
}
BENCHMARK(BM_FwriteFlattened)->Unit(benchmark::kMicrosecond);

}  // namespace
