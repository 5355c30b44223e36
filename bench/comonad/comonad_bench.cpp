// extend over NonEmpty next to suffix loops over std::vector, and Game of Life over StoreT
// next to a double-buffered array loop. The ratio of each pair is the figure of interest.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "comonad/class.hpp"
#include "comonad/trans/store.hpp"

namespace {

constexpr std::size_t kLength = 100000;

std::vector<int> numbers() {
  std::vector<int> v(kLength);
  std::iota(v.begin(), v.end(), 1);
  return v;
}

// The context function reads the suffix's head and its length: cheap, so the cost measured is
// that of presenting every suffix as a context.
long long headAndSize(const base::NonEmpty<int>& s) { return s.head() + static_cast<long long>(s.size()); }

void BM_NonEmptyExtend(benchmark::State& state) {
  auto w = *base::nonEmpty(numbers());
  for (auto _ : state) {
    auto r = comonad::extend(headAndSize, w);
    benchmark::DoNotOptimize(r.last());
  }
}
BENCHMARK(BM_NonEmptyExtend)->Unit(benchmark::kMillisecond);

// The same contexts materialised by hand: each suffix copied into its own vector.
void BM_VectorSuffixCopyLoop(benchmark::State& state) {
  auto v = numbers();
  for (auto _ : state) {
    std::vector<long long> r;
    r.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::vector<int> suffix(v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
      r.push_back(suffix.front() + static_cast<long long>(suffix.size()));
    }
    benchmark::DoNotOptimize(r.back());
  }
}
BENCHMARK(BM_VectorSuffixCopyLoop)->Unit(benchmark::kMillisecond);

// What a hand-written loop does: read the suffix in place through an index.
void BM_VectorSuffixIndexLoop(benchmark::State& state) {
  auto v = numbers();
  for (auto _ : state) {
    std::vector<long long> r;
    r.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) r.push_back(v[i] + static_cast<long long>(v.size() - i));
    benchmark::DoNotOptimize(r.back());
  }
}
BENCHMARK(BM_VectorSuffixIndexLoop)->Unit(benchmark::kMillisecond);

// A context function that reads the whole suffix: every form is quadratic; the difference is
// the cost of presenting the suffix.
long long suffixSum(const base::NonEmpty<int>& s) { return std::accumulate(s.begin(), s.end(), 0LL); }

void BM_NonEmptyExtendSum(benchmark::State& state) {
  auto w = *base::nonEmpty(numbers());
  for (auto _ : state) {
    auto r = comonad::extend(suffixSum, w);
    benchmark::DoNotOptimize(r.head());
  }
}
BENCHMARK(BM_NonEmptyExtendSum)->Unit(benchmark::kMillisecond);

void BM_VectorSuffixSumLoop(benchmark::State& state) {
  auto v = numbers();
  for (auto _ : state) {
    std::vector<long long> r;
    r.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      r.push_back(std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(i), v.end(), 0LL));
    benchmark::DoNotOptimize(r.front());
  }
}
BENCHMARK(BM_VectorSuffixSumLoop)->Unit(benchmark::kMillisecond);

// Game of Life on a 64x64 torus, 8 generations.
constexpr int kSide = 64;
constexpr int kGenerations = 8;
using Pos = std::pair<int, int>;
using Board = comonad::StoreT<Pos, base::IdentityF, bool>;

std::vector<std::uint8_t> seedGrid() {
  std::vector<std::uint8_t> g(kSide * kSide);
  std::uint32_t x = 12345;
  for (auto& c : g) {
    x = x * 1664525u + 1013904223u;
    c = (x >> 28) & 1u;
  }
  return g;
}
int wrap(int i) { return (i % kSide + kSide) % kSide; }

Board boardOf(std::shared_ptr<const std::vector<std::uint8_t>> g) {
  return comonad::store([g](const Pos& p) { return (*g)[wrap(p.first) * kSide + wrap(p.second)] != 0; }, Pos(0, 0));
}

bool lifeRule(const Board& b) {
  namespace st = comonad::trans::store;
  Pos here = st::pos(b);
  int n = 0;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc)
      if (dr != 0 || dc != 0) n += st::peek(Pos(here.first + dr, here.second + dc), b) ? 1 : 0;
  return n == 3 || (n == 2 && comonad::extract(b));
}

void BM_LifeStoreT(benchmark::State& state) {
  auto seed = std::make_shared<const std::vector<std::uint8_t>>(seedGrid());
  for (auto _ : state) {
    Board b = boardOf(seed);
    for (int gen = 0; gen < kGenerations; ++gen) {
      Board next = comonad::extend(lifeRule, b);
      // Each generation is read into a grid once, so the next one does not recompute it.
      auto g = std::make_shared<std::vector<std::uint8_t>>(kSide * kSide);
      for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) (*g)[r * kSide + c] = comonad::trans::store::peek(Pos(r, c), next) ? 1 : 0;
      b = boardOf(std::move(g));
    }
    benchmark::DoNotOptimize(comonad::extract(b));
  }
}
BENCHMARK(BM_LifeStoreT)->Unit(benchmark::kMicrosecond);

void BM_LifeArray(benchmark::State& state) {
  auto seed = seedGrid();
  for (auto _ : state) {
    std::vector<std::uint8_t> cur = seed, nxt(cur.size());
    for (int gen = 0; gen < kGenerations; ++gen) {
      for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
          int n = 0;
          for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
              if (dr != 0 || dc != 0) n += cur[wrap(r + dr) * kSide + wrap(c + dc)];
          nxt[r * kSide + c] = (n == 3 || (n == 2 && cur[r * kSide + c])) ? 1 : 0;
        }
      cur.swap(nxt);
    }
    benchmark::DoNotOptimize(cur[0]);
  }
}
BENCHMARK(BM_LifeArray)->Unit(benchmark::kMicrosecond);

}  // namespace
