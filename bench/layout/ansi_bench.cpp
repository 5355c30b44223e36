// The ANSI renderer over a 100 MB stream of 64- and 36-byte texts with a styled region every
// 100 bytes, next to a hand loop writing the same bytes into a string and to fmt's styled output.
#include <benchmark/benchmark.h>
#include <fmt/color.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "lineform-ansi/lineform-ansi.hpp"
#include "live_bytes.hpp"

namespace {

using lineform_ansi::AnsiStyle;
using Stream = lineform::SimpleDocStream<AnsiStyle>;

constexpr long kGroups = 1000000;  // 100 bytes of text each
const std::string kLong(64, 'a');
const std::string kShort(36, 'b');

const Stream& stream() {
  static const Stream s = [] {
    const base::Text longText(kLong), shortText(kShort);
    const AnsiStyle red = lineform_ansi::color(lineform_ansi::Color::Red);
    Stream acc = lineform::SEmpty<AnsiStyle>();
    for (long i = 0; i < kGroups; ++i) {
      acc = lineform::SText<AnsiStyle>(36, shortText, acc);
      acc = lineform::SAnnPop<AnsiStyle>(acc);
      acc = lineform::SText<AnsiStyle>(64, longText, acc);
      acc = lineform::SAnnPush<AnsiStyle>(red, acc);
    }
    return acc;
  }();
  return s;
}

void setBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_RenderStrict(benchmark::State& state) {
  std::size_t n = 0;
  (void)stream();  // built once, outside the timing of whichever row runs first
  for (auto _ : state) {
    base::Text t = lineform_ansi::renderStrict(stream());
    n = t.lengthBytes();
    benchmark::DoNotOptimize(t);
  }
  setBytes(state, n);
}
BENCHMARK(BM_RenderStrict)->Unit(benchmark::kMillisecond);

void BM_RenderLazy(benchmark::State& state) {
  std::size_t n = 0;
  (void)stream();
  for (auto _ : state) {
    n = 0;
    const base::LazyText t = lineform_ansi::renderLazy(stream());
    for (auto c = t.toChunks(); !c.isNil(); c = c.tail()) n += c.head().lengthBytes();
  }
  setBytes(state, n);
}
BENCHMARK(BM_RenderLazy)->Unit(benchmark::kMillisecond);

// peak_bytes: the most that one rendering holds at once beyond the stream, which should not
// follow the stream's length.
void BM_RenderIO(benchmark::State& state) {
  std::ofstream out("/dev/null");
  (void)stream();
  std::ptrdiff_t peak = 0;
  for (auto _ : state) {
    bench_live::resetPeak();
    lineform_ansi::renderIO(out, stream());
    peak = std::max(peak, bench_live::peakSinceReset());
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
  setBytes(state, static_cast<std::size_t>(kGroups) * 111);
}
BENCHMARK(BM_RenderIO)->Unit(benchmark::kMillisecond);

void BM_HandLoop(benchmark::State& state) {
  std::size_t n = 0;
  for (auto _ : state) {
    std::string s;
    for (long i = 0; i < kGroups; ++i) {
      s.append("\x1b[0;91m");
      s.append(kLong);
      s.append("\x1b[0m");
      s.append(kShort);
    }
    n = s.size();
    benchmark::DoNotOptimize(s);
  }
  setBytes(state, n);
}
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond);

void BM_FmtStyled(benchmark::State& state) {
  std::size_t n = 0;
  const auto style = fmt::fg(fmt::terminal_color::bright_red);
  for (auto _ : state) {
    fmt::memory_buffer buf;
    for (long i = 0; i < kGroups; ++i) {
      fmt::format_to(std::back_inserter(buf), style, "{}", kLong);
      buf.append(kShort);
    }
    n = buf.size();
    benchmark::DoNotOptimize(buf.data());
  }
  setBytes(state, n);
}
BENCHMARK(BM_FmtStyled)->Unit(benchmark::kMillisecond);

}  // namespace
