// Completion over many names and the console loop over scripted lines, each next to a plain loop.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "promptloop/promptloop.hpp"

namespace {

using namespace promptloop;

// Names run from "name0" to "name" followed by n - 1, without padding, so a short number is also
// the prefix of longer ones.
std::vector<std::string> manyNames(std::size_t n) {
  std::vector<std::string> names;
  names.reserve(n);
  for (std::size_t i = 0; i < n; ++i) names.push_back("name" + std::to_string(i));
  return names;
}

// One Tab: the word "name99" at the end of ":load name99", over 10^5 names.
void BM_TabListCompleter(benchmark::State& state) {
  // The closure owns its list, built once before timing starts.
  const CompletionAction tab =
      completerFor(Word0([names = manyNames(100000)](const std::string& w) { return listWordCompleter(names, w); }));
  // The text left of the cursor is passed reversed, nearest character first: this is ":load
  // name99" backwards.
  const std::string left = "99eman daol:";
  for (auto _ : state) {
    CompletionResult r = tab(left, "");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TabListCompleter)->Unit(benchmark::kMicrosecond);

// The comparator: the same names filtered by a plain prefix loop.
void BM_TabPlainFilter(benchmark::State& state) {
  const std::vector<std::string> names = manyNames(100000);
  const std::string word = "name99";
  for (auto _ : state) {
    std::vector<std::string> out;
    // Finds 1111 names: name99 itself, then 10, 100 and 1000 longer ones. A name shorter than the
    // word compares unequal, so no length check is needed.
    for (const std::string& n : names)
      if (n.compare(0, word.size(), word) == 0) out.push_back(n);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_TabPlainFilter)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kLines = 100000;
const char* const kSample[] = {"let x = 1", ":l file.txt", ":q", "", "print x"};

struct Counts {
  std::size_t commands = 0, loads = 0, quits = 0;
};

// The script and options are prepared once. The handlers only bump counters, which keep growing
// over all passes, so the time is mainly that of the loop and its dispatch.
void BM_ReplScriptedLines(benchmark::State& state) {
  std::vector<ledline::Step> steps;
  for (std::size_t i = 0; i < kLines; ++i) steps.push_back(ledline::line(kSample[i % 5]));
  Counts n;
  ReplOpts o;
  o.banner = [](Console&, MultiLine) { return std::string("> "); };
  o.command = [&](Console&, const std::string&) { ++n.commands; };
  o.options = {{"load", [&](Console&, const std::string&) { ++n.loads; }},
               {"quit", [&](Console&, const std::string&) { ++n.quits; }}};
  o.prefix = U':';
  o.finaliser = [](Console&) { return ExitDecision::Exit; };
  for (auto _ : state) {
    // A fresh transcript for each pass keeps output from piling up across passes.
    auto t = std::make_shared<ledline::Transcript>();
    evalReplOpts(ledline::scripted(steps, t), o);
    benchmark::DoNotOptimize(t);
  }
  // The inverted rate is seconds per pass divided by 0.1, which equals microseconds per line for
  // 100000 lines: a pass of 50 ms shows 0.5.
  state.counters["us_per_line"] = benchmark::Counter(
      static_cast<double>(kLines) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReplScriptedLines)->Unit(benchmark::kMillisecond);

// The comparator: std::getline over the same text with the same dispatch written out by hand.
void BM_GetlineLoop(benchmark::State& state) {
  std::string text;
  for (std::size_t i = 0; i < kLines; ++i) text += std::string(kSample[i % 5]) + "\n";
  const std::vector<std::string> names = {"load", "quit"};
  Counts n;
  for (auto _ : state) {
    std::istringstream in(text);
    std::string output;
    // The comma operator adds the prompt before each read, including the last one that fails, so a
    // pass writes 100001 prompts.
    for (std::string line; (output += "> ", std::getline(in, line));) {
      if (line.empty()) continue;
      // A lone ":" fails the size test and counts as a plain command.
      if (line.size() > 1 && line[0] == ':') {
        std::istringstream words(line.substr(1));
        std::string word;
        if (!(words >> word)) continue;
        // Takes the first name that the typed word is a prefix of: "l" stops at 0 for load, "q" at
        // 1 for quit. With no match k reaches 2 and the sum below adds zero.
        std::size_t k = 0;
        while (k < names.size() && names[k].compare(0, word.size(), word) != 0) ++k;
        (k == 0 ? n.loads : n.quits) += k < names.size();
        continue;
      }
      ++n.commands;
    }
    benchmark::DoNotOptimize(output);
  }
  state.counters["us_per_line"] = benchmark::Counter(
      static_cast<double>(kLines) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetlineLoop)->Unit(benchmark::kMillisecond);

}  // namespace
