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

using namespace lineform;

namespace {

// A JSON-like value: arrays of `fanout` elements down to `depth`, numbers at the leaves.
struct Shape {
  int depth;
  int fanout;
};

long countNodes(const Shape& s) {
  long n = 1, level = 1;
  for (int d = 0; d < s.depth; ++d) {
    level *= s.fanout;
    n += level;
  }
  return n;
}

Doc<> buildDoc(const Shape& s, int depth, long& counter) {
  if (depth == s.depth) return pretty(counter++ % 1000);
  std::vector<Doc<>> items;
  items.reserve(static_cast<std::size_t>(s.fanout));
  for (int k = 0; k < s.fanout; ++k) items.push_back(buildDoc(s, depth + 1, counter));
  return align(list(items));
}

void handPrint(const Shape& s, int depth, long& counter, std::string& out) {
  if (depth == s.depth) {
    out += std::to_string(counter++ % 1000);
    return;
  }
  out += '[';
  for (int k = 0; k < s.fanout; ++k) {
    if (k) out += ", ";
    handPrint(s, depth + 1, counter, out);
  }
  out += ']';
}

void fmtPrint(const Shape& s, int depth, long& counter, fmt::memory_buffer& out) {
  if (depth == s.depth) {
    fmt::format_to(std::back_inserter(out), "{}", counter++ % 1000);
    return;
  }
  out.push_back('[');
  for (int k = 0; k < s.fanout; ++k) {
    if (k) fmt::format_to(std::back_inserter(out), ", ");
    fmtPrint(s, depth + 1, counter, out);
  }
  out.push_back(']');
}

double peakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

Shape shapeFor(long nodes) { return nodes >= 1000000 ? Shape{6, 10} : Shape{5, 10}; }

// args: nodes (1e5 or 1e6), width (0 = unbounded), layout (0 pretty, 1 smart, 2 compact)
void BM_LayoutRender(benchmark::State& state) {
  const Shape shape = shapeFor(state.range(0));
  const long nodes = countNodes(shape);
  long counter = 0;
  const Doc<> doc = buildDoc(shape, 0, counter);
  const PageWidth pw = state.range(1) == 0 ? PageWidth(Unbounded{}) : PageWidth(AvailablePerLine{state.range(1), 1.0});
  std::size_t bytes = 0;
  for (auto _ : state) {
    SimpleDocStream<> s = state.range(2) == 0   ? layoutPretty(LayoutOptions{pw}, doc)
                          : state.range(2) == 1 ? layoutSmart(LayoutOptions{pw}, doc)
                                                : layoutCompact(doc);
    base::Text out = render::text::renderStrict(std::move(s));
    bytes = out.lengthBytes();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(nodes) / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_LayoutRender)->ArgsProduct({{100000, 1000000}, {40, 80, 0}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_HandPrinter(benchmark::State& state) {
  const Shape shape = shapeFor(state.range(0));
  const long nodes = countNodes(shape);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    long counter = 0;
    handPrint(shape, 0, counter, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(nodes) / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_HandPrinter)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FmtFloor(benchmark::State& state) {
  const Shape shape = shapeFor(state.range(0));
  const long nodes = countNodes(shape);
  std::size_t bytes = 0;
  for (auto _ : state) {
    fmt::memory_buffer out;
    long counter = 0;
    fmtPrint(shape, 0, counter, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_node"] = benchmark::Counter(
      static_cast<double>(nodes) / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_FmtFloor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The unbounded layout emits exactly the hand printer's bytes.
void BM_CheckSameBytes(benchmark::State& state) {
  const Shape shape{4, 10};
  long c1 = 0, c2 = 0;
  const Doc<> doc = buildDoc(shape, 0, c1);
  std::string hand;
  handPrint(shape, 0, c2, hand);
  const bool same = render::text::renderStrict(layoutPretty(LayoutOptions{Unbounded{}}, doc)).toUtf8() == hand;
  for (auto _ : state) benchmark::DoNotOptimize(same);
  state.counters["same_bytes"] = same ? 1 : 0;
}
BENCHMARK(BM_CheckSameBytes)->Iterations(1);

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
