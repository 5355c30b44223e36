// The validator and the code-point count next to ICU's U8_NEXT loop and the kernel's validator,
// over ASCII, Latin, CJK, emoji and mixed text; and a table of short keys next to std::string.
#include <benchmark/benchmark.h>
#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "packlet/packlet.hpp"

namespace {

// Times UTF-8 validation and code-point counting over five kinds of text, then the building of a
// million keys in two string types. sample repeats the piece for its kind until the target size is
// reached, then trims the end. Args pairs every kind with both sizes, and the text benchmarks read
// the kind from range(0) and the size from range(1).
std::string sample(int kind, std::size_t bytes) {
  static const char* pieces[] = {"plain ascii text ", "caf\xC3\xA9 na\xC3\xAFve ", "\xE4\xB8\xAD\xE6\x96\x87",
                                 "\xF0\x9F\x98\x80", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80 "};
  std::string s;
  while (s.size() < bytes) s += pieces[kind];
  // Pops until the text fits and no character is cut in half. The CJK piece has 6 bytes, so for
  // 1024 the text grows to 1026, drops to 1024, where one stray lead byte is left, and ends at
  // 1023. Callers therefore count s.size(), not the requested size. Testing the size first avoids
  // a scan while the text is still too long.
  while (s.size() > bytes || packlet_is_valid_utf8(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()) != 0)
    s.pop_back();
  return s;
}

void Valid_packlet(benchmark::State& st) {
  const std::string s = sample(static_cast<int>(st.range(0)), static_cast<std::size_t>(st.range(1)));
  for (auto _ : st)
    benchmark::DoNotOptimize(packlet_is_valid_utf8(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * s.size()));
}
void Valid_kernel(benchmark::State& st) {
  const std::string s = sample(static_cast<int>(st.range(0)), static_cast<std::size_t>(st.range(1)));
  for (auto _ : st) benchmark::DoNotOptimize(base::isValidUtf8(s));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * s.size()));
}
void Valid_icu(benchmark::State& st) {
  const std::string s = sample(static_cast<int>(st.range(0)), static_cast<std::size_t>(st.range(1)));
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  // U8_NEXT is used here with 32-bit indexes; the largest sample, 1 MiB, fits.
  const auto n = static_cast<std::int32_t>(s.size());
  for (auto _ : st) {
    bool ok = true;
    // U8_NEXT moves i past the sequence it reads, so the loop header has no increment. It sets c
    // negative on malformed input; the samples are valid, so the whole text is read.
    for (std::int32_t i = 0; i < n;) {
      UChar32 c;
      U8_NEXT(p, i, n, c);
      if (c < 0) {
        ok = false;
        break;
      }
    }
    benchmark::DoNotOptimize(ok);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * s.size()));
}
void Length_packlet(benchmark::State& st) {
  const std::string s = sample(static_cast<int>(st.range(0)), static_cast<std::size_t>(st.range(1)));
  for (auto _ : st) benchmark::DoNotOptimize(packlet_length(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * s.size()));
}
void Length_icu(benchmark::State& st) {
  const std::string s = sample(static_cast<int>(st.range(0)), static_cast<std::size_t>(st.range(1)));
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int32_t>(s.size());
  for (auto _ : st) {
    std::int64_t count = 0;
    // One step per sequence, not per byte: the five bytes of "caf\xC3\xA9" give a count of 4.
    for (std::int32_t i = 0; i < n; ++count) {
      UChar32 c;
      U8_NEXT(p, i, n, c);
    }
    benchmark::DoNotOptimize(count);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * s.size()));
}

// Ten runs for each benchmark. The kind indexes the pieces table in sample without a check, so
// this limit must not exceed the number of entries there.
void Args(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind < 5; ++kind)
    for (int bytes : {1024, 1 << 20}) b->Args({kind, bytes});
}

// 10^6 keys of 16 to 64 bytes: construction time; the memory is reported as a counter.
template <class Key>
void Keys(benchmark::State& st) {
  std::vector<std::string> src;
  // Key i has 16 + i % 49 characters of one letter: key 100 is 18 times 'w'.
  for (int i = 0; i < 1000000; ++i) src.push_back(std::string(16 + i % 49, static_cast<char>('a' + i % 26)));
  for (auto _ : st) {
    std::vector<Key> keys;
    // Reserving leaves one allocation for the vector and no moves of keys as it grows. The vector
    // dies at the end of each iteration, so releasing the keys is timed as well.
    keys.reserve(src.size());
    for (const auto& s : src) {
      if constexpr (std::is_same_v<Key, std::string>)
        keys.push_back(s);
      else
        keys.push_back(packlet::ShortText::copyUnchecked(s.data(), s.size()));
    }
    benchmark::DoNotOptimize(keys.data());
  }
  // The memory is worked out from sizes, not measured. For 16 characters a std::string adds a
  // block of (16 + 1 + 8 + 15) / 16 * 16 = 32 bytes to its own size, and a ShortText one of (16 +
  // 16 + 8 + 15) / 16 * 16 = 48.
  std::size_t bytes = 0;
  for (const auto& s : src) {
    // A heap block rounds up to 16 bytes with 8 bytes of malloc header.
    if constexpr (std::is_same_v<Key, std::string>)
      bytes += sizeof(std::string) + (s.size() > 15 ? (s.size() + 1 + 8 + 15) / 16 * 16 : 0);
    else
      bytes += sizeof(packlet::ShortText) + (16 + s.size() + 8 + 15) / 16 * 16;
  }
  st.counters["MiB"] = static_cast<double>(bytes) / (1 << 20);
}

}  // namespace

BENCHMARK(Valid_packlet)->Apply(Args);
BENCHMARK(Valid_kernel)->Apply(Args);
BENCHMARK(Valid_icu)->Apply(Args);
BENCHMARK(Length_packlet)->Apply(Args);
BENCHMARK(Length_icu)->Apply(Args);
BENCHMARK(Keys<std::string>)->Unit(benchmark::kMillisecond);
BENCHMARK(Keys<packlet::ShortText>)->Unit(benchmark::kMillisecond);
