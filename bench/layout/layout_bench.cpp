// Layout and rendering of large documents, next to an eager hand-written printer that emits the
// same bytes and to fmt's format_to into a buffer as the floor for emitting them.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lineform/lineform.hpp"
#include "live_bytes.hpp"

using namespace lineform;

namespace {

// A JSON-like value: arrays of `fanout` elements down to `depth`, numbers at the leaves.
struct Shape {
  int depth;
  int fanout;
};

/// The value a user has before printing it: a number, or an array of values.
struct Value {
  long number = 0;
  std::vector<Value> items;  // empty for a number
};

Value makeValue(const Shape& s, int depth, long& counter) {
  Value v;
  if (depth == s.depth) {
    v.number = counter++ % 1000;
    return v;
  }
  v.items.reserve(static_cast<std::size_t>(s.fanout));
  for (int k = 0; k < s.fanout; ++k) v.items.push_back(makeValue(s, depth + 1, counter));
  return v;
}

long countNodes(const Value& v) {
  long n = 1;
  for (const Value& c : v.items) n += countNodes(c);
  return n;
}

Doc<> toDoc(const Value& v) {
  if (v.items.empty()) return pretty(v.number);
  std::vector<Doc<>> items;
  items.reserve(v.items.size());
  for (const Value& c : v.items) items.push_back(toDoc(c));
  return align(list(items));
}

// The hand printer a user would write for the same output: an array goes on one line when it
// fits with what follows it there (the closing brackets of the arrays it ends), otherwise one
// element a line, aligned under its opening bracket.
long numberWidth(long n) {
  long w = 1;
  for (; n >= 10; n /= 10) ++w;
  return w;
}

/// The width of v on one line; stops counting once it passes `limit`.
long flatWidth(const Value& v, long limit) {
  if (v.items.empty()) return numberWidth(v.number);
  long w = static_cast<long>(2 * v.items.size());
  for (const Value& c : v.items) {
    if (w > limit) break;
    w += flatWidth(c, limit - w);
  }
  return w;
}

void printFlat(const Value& v, std::string& out) {
  if (v.items.empty()) {
    out += std::to_string(v.number);
    return;
  }
  out += '[';
  for (std::size_t k = 0; k < v.items.size(); ++k) {
    if (k) out += ", ";
    printFlat(v.items[k], out);
  }
  out += ']';
}

/// v at column col, followed on its line by `trailing` columns; width < 0: unbounded.
void handPrint(const Value& v, long col, long trailing, long width, std::string& out) {
  const long room = width - col - trailing;
  if (v.items.empty() || width < 0 || flatWidth(v, room) <= room) {
    printFlat(v, out);
    return;
  }
  out += "[ ";
  const std::size_t last = v.items.size() - 1;
  for (std::size_t k = 0; k <= last; ++k) {
    if (k) {
      out += '\n';
      out.append(static_cast<std::size_t>(col), ' ');
      out += ", ";
    }
    handPrint(v.items[k], col + 2, k == last ? trailing + 2 : 0, width, out);
  }
  out += " ]";
}

void fmtPrint(const Value& v, fmt::memory_buffer& out) {
  if (v.items.empty()) {
    fmt::format_to(std::back_inserter(out), "{}", v.number);
    return;
  }
  out.push_back('[');
  for (std::size_t k = 0; k < v.items.size(); ++k) {
    if (k) fmt::format_to(std::back_inserter(out), ", ");
    fmtPrint(v.items[k], out);
  }
  out.push_back(']');
}

long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

double peakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

Shape shapeFor(long nodes) { return nodes >= 1000000 ? Shape{6, 10} : Shape{5, 10}; }

/// The value of about `nodes` nodes, made once for every row that asks for it.
const Value& valueFor(long nodes) {
  static const Value small = [] {
    long c = 0;
    return makeValue(shapeFor(100000), 0, c);
  }();
  if (nodes < 1000000) return small;
  static const Value big = [] {
    long c = 0;
    return makeValue(shapeFor(1000000), 0, c);
  }();
  return big;
}

PageWidth widthArg(std::int64_t w) { return w == 0 ? PageWidth(Unbounded{}) : PageWidth(AvailablePerLine{w, 1.0}); }

void perNode(benchmark::State& state, long nodes) {
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(nodes) / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What a user pays to print a value: building its document, laying it out and rendering it,
// and letting go of the document. bytes_per_node is the most this holds at once; faults_per_run
// the pages a run takes from the system afresh (minor page faults).
// args: nodes (1e5 or 1e6), width (0 = unbounded)
void BM_BuildLayoutRender(benchmark::State& state) {
  const Value& v = valueFor(state.range(0));
  const long nodes = countNodes(v);
  const PageWidth pw = widthArg(state.range(1));
  std::size_t bytes = 0;
  std::ptrdiff_t peak = 0;
  const long faults = minorFaults();
  for (auto _ : state) {
    bench_live::resetPeak();
    {
      const Doc<> doc = toDoc(v);
      base::Text out = render::text::renderStrict(layoutPretty(LayoutOptions{pw}, doc));
      bytes = out.lengthBytes();
      benchmark::DoNotOptimize(out.data());
    }
    peak = bench_live::peakSinceReset();
  }
  state.counters["faults_per_run"] =
      static_cast<double>(minorFaults() - faults) / static_cast<double>(state.iterations());
  perNode(state, nodes);
  state.counters["bytes_per_node"] = static_cast<double>(peak) / static_cast<double>(nodes);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_BuildLayoutRender)->ArgsProduct({{100000, 1000000}, {40, 80, 0}})->Unit(benchmark::kMillisecond);

// The hand printer of the same value and width, into a string of its own.
void BM_HandPrinter(benchmark::State& state) {
  const Value& v = valueFor(state.range(0));
  const long nodes = countNodes(v);
  const long width = state.range(1) == 0 ? -1 : state.range(1);
  std::size_t bytes = 0;
  std::ptrdiff_t peak = 0;
  for (auto _ : state) {
    bench_live::resetPeak();
    {
      std::string out;
      handPrint(v, 0, 0, width, out);
      bytes = out.size();
      benchmark::DoNotOptimize(out.data());
    }
    peak = bench_live::peakSinceReset();
  }
  perNode(state, nodes);
  state.counters["bytes_per_node"] = static_cast<double>(peak) / static_cast<double>(nodes);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_HandPrinter)->ArgsProduct({{100000, 1000000}, {40, 80, 0}})->Unit(benchmark::kMillisecond);

// Layout and rendering alone, of a document built beforehand.
// args: nodes (1e5 or 1e6), width (0 = unbounded), layout (0 pretty, 1 smart, 2 compact)
void BM_LayoutRender(benchmark::State& state) {
  const Value& v = valueFor(state.range(0));
  const long nodes = countNodes(v);
  const Doc<> doc = toDoc(v);
  const PageWidth pw = widthArg(state.range(1));
  std::size_t bytes = 0;
  for (auto _ : state) {
    SimpleDocStream<> s = state.range(2) == 0   ? layoutPretty(LayoutOptions{pw}, doc)
                          : state.range(2) == 1 ? layoutSmart(LayoutOptions{pw}, doc)
                                                : layoutCompact(doc);
    base::Text out = render::text::renderStrict(std::move(s));
    bytes = out.lengthBytes();
    benchmark::DoNotOptimize(out.data());
  }
  perNode(state, nodes);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_LayoutRender)->ArgsProduct({{100000, 1000000}, {40, 80, 0}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_FmtFloor(benchmark::State& state) {
  const Value& v = valueFor(state.range(0));
  const long nodes = countNodes(v);
  std::size_t bytes = 0;
  for (auto _ : state) {
    fmt::memory_buffer out;
    fmtPrint(v, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  perNode(state, nodes);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_FmtFloor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// layoutPretty emits exactly the hand printer's bytes at every width. arg: width (0 = unbounded)
void BM_CheckSameBytes(benchmark::State& state) {
  const Value& v = valueFor(100000);
  std::string hand;
  handPrint(v, 0, 0, state.range(0) == 0 ? -1 : state.range(0), hand);
  const bool same =
      render::text::renderStrict(layoutPretty(LayoutOptions{widthArg(state.range(0))}, toDoc(v))).toUtf8() == hand;
  for (auto _ : state) benchmark::DoNotOptimize(same);
  state.counters["same_bytes"] = same ? 1 : 0;
}
BENCHMARK(BM_CheckSameBytes)->Arg(40)->Arg(80)->Arg(0)->Iterations(1);

// Layouts by the second argument of the reflow and nested-group rows.
SimpleDocStream<> layoutBy(std::int64_t which, const LayoutOptions& o, const Doc<>& d) {
  return which == 0 ? layoutPretty(o, d) : layoutSmart(o, d);
}

// arg: layout (0 pretty, 1 smart)
void BM_Reflow1MB(benchmark::State& state) {
  std::string prose;
  const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};
  for (std::size_t k = 0; prose.size() < (1u << 20); ++k) {
    prose += words[k % 8];
    prose += (k % 13 == 12) ? "\n" : " ";
  }
  const base::Text text{std::string_view(prose)};
  for (auto _ : state) {
    base::Text out = render::text::renderStrict(
        layoutBy(state.range(0), LayoutOptions{AvailablePerLine{80, 1.0}}, util::reflow(text)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(prose.size()) * state.iterations());
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_Reflow1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NestedGroups1000(benchmark::State& state) {
  Doc<> d = fromString("x");
  for (int k = 0; k < 1000; ++k) d = group(Cat(fromString("("), Cat(nest(1, Cat(linePrime(), d)), fromString(")"))));
  for (auto _ : state) {
    base::Text out = render::text::renderStrict(layoutBy(state.range(0), LayoutOptions{AvailablePerLine{80, 1.0}}, d));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NestedGroups1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An endless document consumed for 10^6 lines: memory must stay flat.
void BM_EndlessFlatMemory(benchmark::State& state) {
  struct Gen {
    static base::LazyList<Doc<>> from(long n) {
      return base::LazyList<Doc<>>::cons(pretty(std::vector<long>{n, n + 1, n + 2}), [n] { return from(n + 3); });
    }
  };
  const double before = peakMiB();
  for (auto _ : state) {
    auto s = layoutPretty(defaultLayoutOptions(), vsep(Gen::from(0)));
    long lines = 0;
    while (lines < 1000000) {
      if (s.kind() == SKind::SLine) ++lines;
      s.advance();
    }
  }
  state.counters["peak_growth_MiB"] = peakMiB() - before;
}
BENCHMARK(BM_EndlessFlatMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100 MB of output: renderStrict and renderIO to /dev/null next to a hand loop into a string.
// Laid out afresh for each run and never held whole: every variant pays the same layout.
struct BigStream {
  static SimpleDocStream<> get() {
    static const Doc<> doc = [] {
      std::vector<Doc<>> lines;
      const Doc<> row = fromString("the quick brown fox jumps over the lazy dog, again and again");
      lines.assign((100u << 20) / 61, row);
      return vcat(lines);
    }();
    return layoutPretty(LayoutOptions{Unbounded{}}, doc);
  }
};

void BM_RenderStrict100MB(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    base::Text out = render::text::renderStrict(BigStream::get());
    bytes = out.lengthBytes();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_RenderStrict100MB)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_RenderIO100MB(benchmark::State& state) {
  for (auto _ : state) {
    std::ofstream null("/dev/null");
    render::text::renderIO(null, BigStream::get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(100u << 20) * state.iterations());
}
BENCHMARK(BM_RenderIO100MB)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_HandLoop100MB(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    for (SimpleDocStream<> c = BigStream::get(); c.kind() != SKind::SEmpty; c.advance()) {
      if (c.kind() == SKind::SText)
        out.append(c.textValue().utf8());
      else if (c.kind() == SKind::SChar)
        out.push_back(static_cast<char>(c.charValue()));
      else if (c.kind() == SKind::SLine)
        out.push_back('\n');
    }
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_HandLoop100MB)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
