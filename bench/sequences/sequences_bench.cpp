// Difference lists, splitting and vector serialization, each next to its plain C++ comparator.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "absl/strings/str_split.h"
#include "arraywire/arraywire.hpp"
#include "hopseq/hopseq.hpp"
#include "live_bytes.hpp"
#include "split/split.hpp"

namespace {

// Every row meets the heap in the state a long-running process reaches: glibc raises its
// mapping and trimming thresholds after the first large block it frees, so without this a row's
// megabytes come freshly faulted from the kernel or from the heap depending on the rows before it.
[[maybe_unused]] const bool kSteadyHeap = [] {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return true;
}();

constexpr int kSnocs = 1000000;

void HopseqSnocThenConsume(benchmark::State& st) {
  for (auto _ : st) {
    hopseq::Hopseq<int> d;
    for (int i = 0; i < kSnocs; ++i) d = hopseq::snoc(d, i);
    long long sum = 0;
    for (int x : hopseq::toList(d)) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kSnocs);
}
BENCHMARK(HopseqSnocThenConsume)->Unit(benchmark::kMillisecond);

// The same, consumed by the strict fold, which walks the tree without building the list.
void HopseqSnocThenFold(benchmark::State& st) {
  for (auto _ : st) {
    hopseq::Hopseq<int> d;
    for (int i = 0; i < kSnocs; ++i) d = hopseq::snoc(d, i);
    long long sum = hopseq::foldlPrime([](long long acc, int x) { return acc + x; }, 0LL, d);
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kSnocs);
}
BENCHMARK(HopseqSnocThenFold)->Unit(benchmark::kMillisecond);

// The accumulator moved into each snoc, as a C++ caller builds a value it alone holds: the
// element goes into the run in place, with no reference counting.
void HopseqSnocMovedThenFold(benchmark::State& st) {
  for (auto _ : st) {
    hopseq::Hopseq<int> d;
    for (int i = 0; i < kSnocs; ++i) d = hopseq::snoc(std::move(d), i);
    long long sum = hopseq::foldlPrime([](long long acc, int x) { return acc + x; }, 0LL, d);
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kSnocs);
}
BENCHMARK(HopseqSnocMovedThenFold)->Unit(benchmark::kMillisecond);

// The same, read out through the element list.
void HopseqSnocMovedThenConsume(benchmark::State& st) {
  for (auto _ : st) {
    hopseq::Hopseq<int> d;
    for (int i = 0; i < kSnocs; ++i) d = hopseq::snoc(std::move(d), i);
    long long sum = 0;
    for (int x : hopseq::toList(d)) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kSnocs);
}
BENCHMARK(HopseqSnocMovedThenConsume)->Unit(benchmark::kMillisecond);

// The element list walked while it is produced, each cell dropped once passed.
void HopseqSnocMovedThenStream(benchmark::State& st) {
  for (auto _ : st) {
    hopseq::Hopseq<int> d;
    for (int i = 0; i < kSnocs; ++i) d = hopseq::snoc(std::move(d), i);
    long long sum = 0;
    for (auto xs = hopseq::toList(d); !xs.isNil(); xs = xs.tail()) sum += xs.head();
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kSnocs);
}
BENCHMARK(HopseqSnocMovedThenStream)->Unit(benchmark::kMillisecond);

template <class C>
void ContainerPushThenConsume(benchmark::State& st) {
  for (auto _ : st) {
    C c;
    for (int i = 0; i < kSnocs; ++i) c.push_back(i);
    long long sum = 0;
    for (int x : c) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kSnocs);
}
BENCHMARK(ContainerPushThenConsume<std::vector<int>>)->Unit(benchmark::kMillisecond);
BENCHMARK(ContainerPushThenConsume<std::deque<int>>)->Unit(benchmark::kMillisecond);

// A line of short fields, 10 MB, held as users hold text.
std::string line(std::string_view sep = ",", std::size_t bytes = 10u << 20) {
  std::string s;
  while (s.size() < bytes)
    s.append("field").append(sep).append("x").append(sep).append(sep).append("longer field").append(sep);
  return s;
}

// The same size of fields of irregular length, 0 to 13 letters (blank fields too), about one in
// five ending in a non-ASCII letter: a field's end falls anywhere, as in most text.
std::string irregularLine(std::string_view sep, std::size_t bytes = 10u << 20) {
  std::string s;
  std::uint64_t x = 12345;
  while (s.size() < bytes) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::size_t len = (x >> 33) % 14;
    for (std::size_t i = 0; i < len; ++i) s.push_back(static_cast<char>('a' + (x >> (20 + i)) % 26));
    if ((x >> 40) % 5 == 0) s += "\xc3\xa9";  // é
    s += sep;
  }
  return s;
}
std::string lineOf(std::string_view sep, bool irregular) { return irregular ? irregularLine(sep) : line(sep); }

// The lazy road: the line as a list of code points, split by splitOn and consumed piece by
// piece, each piece let go once counted. peak_MiB is the most held beyond the input.
void SplitOnCommaLazy(benchmark::State& st) {
  const std::string s = line();
  const auto input = split::codePoints(s);
  const auto comma = split::codePoints(",");
  std::ptrdiff_t peak = 0;
  for (auto _ : st) {
    bench_live::resetPeak();
    std::size_t pieces = 0, chars = 0;
    for (auto ps = split::splitOn(comma, input); !ps.isNil(); ps = ps.tail()) {
      ++pieces;
      chars += ps.head().length();
    }
    peak = bench_live::peakSinceReset();
    benchmark::DoNotOptimize(pieces + chars);
  }
  st.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  st.SetBytesProcessed(st.iterations() * std::int64_t(s.size()));
}
BENCHMARK(SplitOnCommaLazy)->Unit(benchmark::kMillisecond);

// The same walked by a range-for over the result's consuming walk, which holds only the piece
// it is at.
template <bool kConsume>
void SplitOnCommaLazyRangeFor(benchmark::State& st) {
  const std::string s = line();
  const auto input = split::codePoints(s);
  const auto comma = split::codePoints(",");
  std::ptrdiff_t peak = 0;
  for (auto _ : st) {
    bench_live::resetPeak();
    std::size_t pieces = 0, chars = 0;
    const auto count = [&](const split::List<char32_t>& p) {
      ++pieces;
      chars += p.length();
    };
    if constexpr (kConsume) {
      for (const auto& p : split::splitOn(comma, input).consume()) count(p);
    } else {
      for (const auto& p : split::splitOn(comma, input)) count(p);
    }
    peak = bench_live::peakSinceReset();
    benchmark::DoNotOptimize(pieces + chars);
  }
  st.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  st.SetBytesProcessed(st.iterations() * std::int64_t(s.size()));
}
BENCHMARK(SplitOnCommaLazyRangeFor<true>)->Unit(benchmark::kMillisecond);
// A range-for over the result itself: its range holds the list's first cell for the whole loop,
// and so every piece made, until the loop ends.
BENCHMARK(SplitOnCommaLazyRangeFor<false>)->Unit(benchmark::kMillisecond);

// Spans of the line's bytes, pieces as spans.
void SplitOnSpans(benchmark::State& st, std::string_view sep, bool irregular) {
  const std::string s = lineOf(sep, irregular);
  for (auto _ : st) {
    std::size_t pieces = 0, chars = 0;
    for (auto p : split::splitOn(std::span<const char>(sep), std::span<const char>(s))) {
      ++pieces;
      chars += p.size();
    }
    benchmark::DoNotOptimize(pieces + chars);
  }
  st.SetBytesProcessed(st.iterations() * std::int64_t(s.size()));
}
BENCHMARK_CAPTURE(SplitOnSpans, comma, std::string_view(","), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitOnSpans, arrow, std::string_view("<->"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitOnSpans, comma_irregular, std::string_view(","), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitOnSpans, arrow_irregular, std::string_view("<->"), true)->Unit(benchmark::kMillisecond);

// The UTF-8 line as a std::string_view, pieces as views (split by code point).
void SplitOnUtf8(benchmark::State& st, std::string_view sep, bool irregular) {
  const std::string s = lineOf(sep, irregular);
  for (auto _ : st) {
    std::size_t pieces = 0, chars = 0;
    for (std::string_view p : split::splitOn(sep, s)) {
      ++pieces;
      chars += p.size();
    }
    benchmark::DoNotOptimize(pieces + chars);
  }
  st.SetBytesProcessed(st.iterations() * std::int64_t(s.size()));
}
BENCHMARK_CAPTURE(SplitOnUtf8, comma, std::string_view(","), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitOnUtf8, arrow, std::string_view("<->"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitOnUtf8, comma_irregular, std::string_view(","), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitOnUtf8, arrow_irregular, std::string_view("<->"), true)->Unit(benchmark::kMillisecond);

void StdViewsSplit(benchmark::State& st) {
  const std::string s = line();
  for (auto _ : st) {
    std::size_t pieces = 0, chars = 0;
    for (auto p : std::views::split(std::string_view(s), ',')) {
      ++pieces;
      chars += std::ranges::distance(p);
    }
    benchmark::DoNotOptimize(pieces + chars);
  }
  st.SetBytesProcessed(st.iterations() * std::int64_t(s.size()));
}
BENCHMARK(StdViewsSplit)->Unit(benchmark::kMillisecond);

void AbslStrSplit(benchmark::State& st, std::string_view sep, bool irregular) {
  const std::string s = lineOf(sep, irregular);
  for (auto _ : st) {
    std::size_t pieces = 0, chars = 0;
    if (sep.size() == 1) {
      for (absl::string_view p : absl::StrSplit(s, sep[0])) {
        ++pieces;
        chars += p.size();
      }
    } else {
      for (absl::string_view p : absl::StrSplit(s, absl::string_view(sep.data(), sep.size()))) {
        ++pieces;
        chars += p.size();
      }
    }
    benchmark::DoNotOptimize(pieces + chars);
  }
  st.SetBytesProcessed(st.iterations() * std::int64_t(s.size()));
}
BENCHMARK_CAPTURE(AbslStrSplit, comma, std::string_view(","), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AbslStrSplit, arrow, std::string_view("<->"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AbslStrSplit, comma_irregular, std::string_view(","), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AbslStrSplit, arrow_irregular, std::string_view("<->"), true)->Unit(benchmark::kMillisecond);

constexpr std::size_t kElems = 1000000;

template <class V>
void VectorRoundTrip(benchmark::State& st) {
  using T = typename V::value_type;
  std::vector<T> xs(kElems);
  for (std::size_t i = 0; i < kElems; ++i) xs[i] = T(i) * T(3);
  const V v = V::fromList(xs);
  for (auto _ : st) {
    auto bytes = binary::runPut(binary::put(v));
    auto back = binary::runGet(binary::get<V>(), bytes);
    benchmark::DoNotOptimize(back.length());
  }
  st.SetItemsProcessed(st.iterations() * kElems);
}
BENCHMARK(VectorRoundTrip<base::Vector<std::int64_t>>)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorRoundTrip<base::UVector<std::int64_t>>)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorRoundTrip<base::SVector<std::int64_t>>)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorRoundTrip<base::PVector<std::int64_t>>)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorRoundTrip<base::SVector<double>>)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorRoundTrip<base::PVector<double>>)->Unit(benchmark::kMillisecond);

template <class T>
void BinaryStdVectorRoundTrip(benchmark::State& st) {
  std::vector<T> xs(kElems);
  for (std::size_t i = 0; i < kElems; ++i) xs[i] = T(i) * T(3);
  for (auto _ : st) {
    auto bytes = binary::runPut(binary::put(xs));
    auto back = binary::runGet(binary::get<std::vector<T>>(), bytes);
    benchmark::DoNotOptimize(back.size());
  }
  st.SetItemsProcessed(st.iterations() * kElems);
}
BENCHMARK(BinaryStdVectorRoundTrip<std::int64_t>)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryStdVectorRoundTrip<double>)->Unit(benchmark::kMillisecond);

// The floor: a count and the elements byte-swapped into one buffer, and back, neither buffer
// zeroed first.
void MemcpyBswapRoundTrip(benchmark::State& st) {
  std::vector<std::int64_t> xs(kElems);
  for (std::size_t i = 0; i < kElems; ++i) xs[i] = std::int64_t(i) * 3;
  for (auto _ : st) {
    std::unique_ptr<unsigned char[]> buf(new unsigned char[8 + 8 * kElems]);
    std::uint64_t n = __builtin_bswap64(kElems);
    std::memcpy(buf.get(), &n, 8);
    for (std::size_t i = 0; i < kElems; ++i) {
      std::uint64_t w = __builtin_bswap64(std::uint64_t(xs[i]));
      std::memcpy(buf.get() + 8 + 8 * i, &w, 8);
    }
    std::unique_ptr<std::int64_t[]> back(new std::int64_t[kElems]);
    for (std::size_t i = 0; i < kElems; ++i) {
      std::uint64_t w;
      std::memcpy(&w, buf.get() + 8 + 8 * i, 8);
      back[i] = std::int64_t(__builtin_bswap64(w));
    }
    benchmark::DoNotOptimize(back.get());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kElems);
}
BENCHMARK(MemcpyBswapRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
