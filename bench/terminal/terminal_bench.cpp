// Capability lookup, expansion and output runs, next to the raw terminfo calls and to fwrite of
// the same bytes.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// The padded rows run against "screen": a description with a pad character, so that padding is
// written rather than slept (xterm's has none: the library sleeps for each delay there).
const char* const kPaddedTerminal = "screen";
const termcraft::Terminal& paddedTerminal() {
  static const termcraft::Terminal t = termcraft::setupTerm(kPaddedTerminal);
  return t;
}

// The items of an output run as a user holds them: text, and capabilities asking for padding.
struct PaddedItem {
  bool capability;
  std::string text;
};
std::vector<PaddedItem> paddedItems() {
  std::vector<PaddedItem> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    switch (i % 4) {
      case 0:
      case 2:
        items.push_back({false, "hello, world " + std::to_string(i % 100)});
        break;
      case 1:
        items.push_back({true, "\x1b[" + std::to_string(i % 50) + ";8H$<2>"});
        break;
      default:
        items.push_back({true, "\x1b[2J$<5*>"});
    }
  }
  return items;
}

void BM_RunTermOutputPadded(benchmark::State& state) {
  const std::vector<PaddedItem> items = paddedItems();
  // What the output holds, its items' texts included: the heap in use before and after.
  const std::size_t before = mallinfo2().uordblks;
  termcraft::TermOutput o;
  for (const auto& it : items) {
    o = termcraft::termAppend(o, it.capability
                                     ? termcraft::TermOutput::item(termcraft::TOCmd{1, base::fromUtf8(it.text)})
                                     : termcraft::termText(it.text));
  }
  const double held = static_cast<double>(mallinfo2().uordblks - before);
  std::ofstream out("/dev/null");
  for (auto _ : state) termcraft::hRunTermOutput(out, paddedTerminal(), o);
  state.counters["bytes_per_item"] = held / kItems;
}
BENCHMARK(BM_RunTermOutputPadded)->Unit(benchmark::kMicrosecond);

// The same items appended into an output and run, each time: what building costs beside the run.
void BM_BuildAndRunTermOutputPadded(benchmark::State& state) {
  const std::vector<PaddedItem> items = paddedItems();
  std::ofstream out("/dev/null");
  for (auto _ : state) {
    termcraft::TermOutput o;
    for (const auto& it : items) {
      o = termcraft::termAppend(o, it.capability
                                       ? termcraft::TermOutput::item(termcraft::TOCmd{1, base::fromUtf8(it.text)})
                                       : termcraft::termText(it.text));
    }
    termcraft::hRunTermOutput(out, paddedTerminal(), o);
  }
}
BENCHMARK(BM_BuildAndRunTermOutputPadded)->Unit(benchmark::kMicrosecond);

std::FILE* tputsTarget = nullptr;
int putcToTarget(int c) { return std::putc(c, tputsTarget); }

// What a user of the terminfo library writes: text straight to the FILE, capabilities through
// tputs.
void BM_TputsLoopPadded(benchmark::State& state) {
  int status = 0;
  setupterm(kPaddedTerminal, 1, &status);
  const std::vector<PaddedItem> items = paddedItems();
  tputsTarget = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    for (const auto& it : items) {
      if (it.capability)
        tputs(it.text.c_str(), 1, putcToTarget);
      else
        std::fputs(it.text.c_str(), tputsTarget);
    }
    std::fflush(tputsTarget);
  }
  std::fclose(tputsTarget);
}
BENCHMARK(BM_TputsLoopPadded)->Unit(benchmark::kMicrosecond);

}  // namespace
