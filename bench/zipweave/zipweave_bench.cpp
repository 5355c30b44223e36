// align next to the loop a user would write by hand, on the same data. Counters report ns per
// element of the result; "forced" variants also read every aligned value.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zipweave/zipweave.hpp"

namespace {

using T = base::These<int, int>;

constexpr std::size_t kN = 1000000;
// Must not exceed kN: the hand-written vector loop pairs the first kM elements and takes the rest
// from xs alone.
constexpr std::size_t kM = 500000;

std::vector<int> iota(std::size_t n, int from) {
  std::vector<int> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = from + static_cast<int>(i);
  return v;
}

// Widens to long before adding. The forced vector rows total 499,999,500,000 + 125,000,250,000,
// far beyond a 32-bit int.
long sumOf(const T& t) {
  return t.these_([](int a) { return long{a}; }, [](int b) { return long{b}; },
                  [](int a, int b) { return long{a} + b; });
}

void perElement(benchmark::State& state, std::size_t n) {
  // A rate counter divides by the elapsed time and kInvert turns that over, giving seconds per
  // element: 5 ms an iteration over 1,000,000 elements is 5e-9, or 5 ns. Callers pass the size of
  // the result, not of the inputs.
  state.counters["ns/elem"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void VectorAlign(benchmark::State& state) {
  const auto xs = iota(kN, 0), ys = iota(kM, 1);
  const bool force = state.range(0) != 0;
  for (auto _ : state) {
    // The result is destroyed at the end of each pass, so its release is timed along with its
    // construction.
    auto out = zipweave::align(xs, ys);
    if (force) {
      long s = 0;
      for (const T& t : out) s += sumOf(t);
      benchmark::DoNotOptimize(s);
    }
    benchmark::DoNotOptimize(out.data());
  }
  perElement(state, kN);
}
BENCHMARK(VectorAlign)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The comparator: two ranges written into a pre-sized vector.
void VectorAlignHandLoop(benchmark::State& state) {
  const auto xs = iota(kN, 0), ys = iota(kM, 1);
  const bool force = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<T> out;
    out.reserve(kN);
    for (std::size_t i = 0; i < kM; ++i) out.push_back(T::these(xs[i], ys[i]));
    for (std::size_t i = kM; i < kN; ++i) out.push_back(T::This(xs[i]));
    if (force) {
      long s = 0;
      for (const T& t : out) s += sumOf(t);
      benchmark::DoNotOptimize(s);
    }
    benchmark::DoNotOptimize(out.data());
  }
  perElement(state, kN);
}
BENCHMARK(VectorAlignHandLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Half the keys in common.
std::unordered_map<int, int> keys(std::size_t n, int from) {
  std::unordered_map<int, int> m;
  m.reserve(n);
  // Values count from 0 whatever the first key is, so a shared key differs between the maps: key
  // 300,000 holds 300,000 in m but 50,000 in n.
  for (std::size_t i = 0; i < n; ++i) m.emplace(from + static_cast<int>(i), static_cast<int>(i));
  return m;
}

void HashMapAlign(benchmark::State& state) {
  // m covers keys 0 to 499,999 and n covers 250,000 to 749,999: 250,000 are shared and the union
  // has 750,000.
  const auto m = keys(kN / 2, 0), n = keys(kN / 2, static_cast<int>(kN / 4));
  for (auto _ : state) {
    auto out = zipweave::align(m, n);
    benchmark::DoNotOptimize(out.size());
  }
  perElement(state, kN * 3 / 4);
}
BENCHMARK(HashMapAlign)->Unit(benchmark::kMillisecond);

void HashMapAlignHandMerge(benchmark::State& state) {
  const auto m = keys(kN / 2, 0), n = keys(kN / 2, static_cast<int>(kN / 4));
  for (auto _ : state) {
    std::unordered_map<int, T> out;
    // Room for the worst case of disjoint maps, 1,000,000 keys, so the 750,000 here go in without
    // a rehash.
    out.reserve(m.size() + n.size());
    for (const auto& [k, x] : m) {
      auto it = n.find(k);
      out.emplace(k, it == n.end() ? T::This(x) : T::these(x, it->second));
    }
    for (const auto& [k, y] : n)
      if (!m.count(k)) out.emplace(k, T::That(y));
    benchmark::DoNotOptimize(out.size());
  }
  perElement(state, kN * 3 / 4);
}
BENCHMARK(HashMapAlignHandMerge)->Unit(benchmark::kMillisecond);

void ListAlign(benchmark::State& state) {
  const auto xs = base::LazyList<int>::fromVector(iota(kN, 0));
  const auto ys = base::LazyList<int>::fromVector(iota(kM, 1));
  for (auto _ : state) {
    long s = 0;
    // Reading is part of the walk, so there is no unforced row; the range-for keeps the temporary
    // list alive until the loop ends.
    for (const T& t : zipweave::align(xs, ys)) s += sumOf(t);
    benchmark::DoNotOptimize(s);
  }
  perElement(state, kN);
}
BENCHMARK(ListAlign)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// 10^6 keys in all, half of them in both maps.
std::vector<std::pair<int, int>> sortedKeys(std::size_t n, int from) {
  std::vector<std::pair<int, int>> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) v.emplace_back(from + static_cast<int>(i), static_cast<int>(i));
  return v;
}

void MapAlign(benchmark::State& state) {
  // Integer division gives 666,666 keys a map: a holds 0 to 666,665 and b holds 333,333 to
  // 999,998. They share 333,333 keys and the union is 999,999, which the counter takes as kN.
  const auto a = base::Map<int, int>::fromList(sortedKeys(kN * 2 / 3, 0));
  const auto b = base::Map<int, int>::fromList(sortedKeys(kN * 2 / 3, static_cast<int>(kN / 3)));
  const bool force = state.range(0) != 0;
  for (auto _ : state) {
    auto out = zipweave::align(a, b);
    if (force) {
      long s = 0;
      // Aligned values sit behind force(), which the Arg(0) row never calls.
      for (const auto& e : out.entries()) s += sumOf(e.second.force());
      benchmark::DoNotOptimize(s);
    }
    benchmark::DoNotOptimize(out.size());
  }
  perElement(state, kN);
}
BENCHMARK(MapAlign)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The comparator: a merge walk of two std::maps into a third, hinted at the end.
void MapAlignStdMapMerge(benchmark::State& state) {
  const auto av = sortedKeys(kN * 2 / 3, 0), bv = sortedKeys(kN * 2 / 3, static_cast<int>(kN / 3));
  const std::map<int, int> a(av.begin(), av.end()), b(bv.begin(), bv.end());
  for (auto _ : state) {
    std::map<int, T> out;
    auto i = a.begin();
    auto j = b.begin();
    // Taking the smaller key first yields ascending keys, so the end hint is always right and
    // spares each insertion a search. Equal keys advance both iterators, or the same key would
    // come up again from the other map.
    while (i != a.end() && j != b.end()) {
      if (i->first < j->first) {
        out.emplace_hint(out.end(), i->first, T::This(i->second));
        ++i;
      } else if (j->first < i->first) {
        out.emplace_hint(out.end(), j->first, T::That(j->second));
        ++j;
      } else {
        out.emplace_hint(out.end(), i->first, T::these(i->second, j->second));
        ++i, ++j;
      }
    }
    // At most one of these tails runs. Here a ends first, leaving keys 666,666 to 999,998 of b.
    for (; i != a.end(); ++i) out.emplace_hint(out.end(), i->first, T::This(i->second));
    for (; j != b.end(); ++j) out.emplace_hint(out.end(), j->first, T::That(j->second));
    benchmark::DoNotOptimize(out.size());
  }
  perElement(state, kN);
}
BENCHMARK(MapAlignStdMapMerge)->Unit(benchmark::kMillisecond);

}  // namespace
