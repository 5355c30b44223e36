// Game of Life on a 512x512 torus: extend of the rule over a store whose container is a
// composition of two fixed-size representable rings, next to a double-buffered array loop.
// The ratio of the pair is the figure of interest; the rule's call count is checked.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "adjunctions/comonad/representable/store.hpp"
#include "base/cofree.hpp"
#include "base/seq.hpp"

namespace {

constexpr int kN = 512;
constexpr int kGenerations = 8;

// A ring of kN values indexed by int modulo kN, stored when tabulated.
template <class A>
struct Ring {
  // Copies of a ring share these cells, which is sound because they are const once built.
  std::shared_ptr<const std::vector<A>> cells;
};
struct RingF {
  template <class A>
  using apply = Ring<A>;
};

}  // namespace

template <class A>
struct base::TagTraits<Ring<A>> {
  using tag = RingF;
  using elem = A;
};
template <>
struct base::Functor<RingF> : base::FunctorDefaults<RingF> {
  template <class Fn, class A>
  static Ring<base::Result<Fn&, const A&>> fmap(Fn&& f, const Ring<A>& r) {
    // Runs f at once, one call per cell in order, so the new ring holds finished values and no
    // deferred work.
    std::vector<base::Result<Fn&, const A&>> out;
    out.reserve(r.cells->size());
    for (const A& a : *r.cells) out.push_back(f(a));
    return {std::make_shared<const std::vector<base::Result<Fn&, const A&>>>(std::move(out))};
  }
};
template <>
struct comonad::Distributive<RingF> : adjunctions::functor::rep::DistributiveFromRep<RingF> {};
template <>
struct adjunctions::Representable<RingF> : adjunctions::RepresentableDefaults<RingF> {
  using Rep = int;
  // Calls h exactly once for each index from 0 to kN - 1 and stores the results. Later reads
  // through index never call h again, which the call count checked in BM_StoreLife depends on.
  template <class Fn>
  static Ring<base::Result<Fn&, const int&>> tabulate(Fn h) {
    std::vector<base::Result<Fn&, const int&>> out;
    out.reserve(kN);
    for (int i = 0; i < kN; ++i) out.push_back(h(i));
    return {std::make_shared<const std::vector<base::Result<Fn&, const int&>>>(std::move(out))};
  }
  template <class A>
  static A index(const Ring<A>& c, const int& k) {
    // The remainder of a negative int is negative in C++, so kN is added and the remainder taken
    // again: -1 gives -1, then 511, and stays 511, while 512 gives 0.
    return (*c.cells)[static_cast<std::size_t>(((k % kN) + kN) % kN)];
  }
};

namespace {

using Grid = base::ComposeF<RingF, RingF>;
using Pos = std::pair<int, int>;
using Life = adjunctions::StoreT<Grid, base::IdentityF, std::uint8_t>;

// A fixed pattern gives both versions the same first generation: (0, 0) gives 0 and (1, 1) gives
// 20, so both are live, while (1, 0) gives 7 and is dead.
bool seed(const Pos& p) { return ((p.first * 7 + p.second * 13) % 5) == 0; }

void BM_StoreLife(benchmark::State& state) {
  std::int64_t calls = 0;
  // Computes the next value of the cell at the store's index. Neighbours are peeked at i + di and
  // j + dj without wrapping, so they may be -1 or kN; the ring's index brings them back onto the
  // torus.
  auto rule = [&calls](const Life& w) -> std::uint8_t {
    ++calls;
    auto [i, j] = comonad::pos(w);
    int n = 0;
    for (int di = -1; di <= 1; ++di)
      for (int dj = -1; dj <= 1; ++dj)
        if (di != 0 || dj != 0) n += comonad::peek(Pos(i + di, j + dj), w);
    std::uint8_t here = comonad::extract(w);
    return (n == 3 || (n == 2 && here)) ? 1 : 0;
  };
  std::int64_t live = 0;
  for (auto _ : state) {
    calls = 0;
    Life w = adjunctions::store<Grid>([](const Pos& p) -> std::uint8_t { return seed(p) ? 1 : 0; }, Pos(0, 0));
    for (int g = 0; g < kGenerations; ++g) {
      w = comonad::extend(rule, w);
      // Forcing inside the loop finishes one generation before the next reads it, so deferred
      // generations do not pile up.
      w.contents.force();  // every cell of this generation computed
    }
    live = 0;
    for (const auto& row : *w.contents.force().runIdentity.getCompose.cells)
      for (std::uint8_t c : *row.cells) live += c;
    benchmark::DoNotOptimize(live);
    // One call per cell per generation makes 512 * 512 * 8 = 2097152. A higher count would mean
    // that peeks recompute cells instead of reading stored ones.
    if (calls != std::int64_t{kN} * kN * kGenerations) state.SkipWithError("the rule ran a wrong number of times");
  }
  state.counters["live"] = static_cast<double>(live);
}
BENCHMARK(BM_StoreLife)->Unit(benchmark::kMillisecond);

void BM_ArrayLife(benchmark::State& state) {
  std::int64_t live = 0;
  for (auto _ : state) {
    // Allocation and seeding are inside the timed loop, as the building of the first store is in
    // BM_StoreLife.
    std::vector<std::uint8_t> a(kN * kN), b(kN * kN);
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j < kN; ++j) a[static_cast<std::size_t>(i * kN + j)] = seed(Pos(i, j)) ? 1 : 0;
    for (int g = 0; g < kGenerations; ++g) {
      for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
          int n = 0;
          // Offsets are at least -1, so adding kN once keeps the remainder non-negative: row 0
          // looks up to row 511, and row 511 looks down to row 0.
          for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
              if (di != 0 || dj != 0) n += a[static_cast<std::size_t>(((i + di + kN) % kN) * kN + (j + dj + kN) % kN)];
          std::uint8_t here = a[static_cast<std::size_t>(i * kN + j)];
          b[static_cast<std::size_t>(i * kN + j)] = (n == 3 || (n == 2 && here)) ? 1 : 0;
        }
      // After the swap a holds the newest generation; the old cells now in b are all overwritten
      // in the next round.
      std::swap(a, b);
    }
    live = 0;
    for (std::uint8_t c : a) live += c;
    benchmark::DoNotOptimize(live);
  }
  state.counters["live"] = static_cast<double>(live);
}
BENCHMARK(BM_ArrayLife)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Tabulate and index of a cofree binary tree over 10^5 random paths of length 20: the labelling
// function runs once for each distinct path; a map of the paths already seen is the comparator.
using Tree = base::CofreeF<base::ComplexF>;
using Path = base::Seq<bool>;

// A shift-and-xor generator with a fixed start value, so both path benchmarks get the same paths.
// The start must not be zero, because zero would stay zero.
std::vector<Path> randomPaths() {
  std::vector<Path> out;
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 100000; ++i) {
    std::vector<bool> p(20);
    // vector<bool> yields proxy objects, not bool references; auto&& binds to them and the
    // assignment still reaches the vector.
    for (auto&& b : p) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      b = (x & 1) != 0;
    }
    out.emplace_back(std::move(p));
  }
  return out;
}

void BM_CofreePaths(benchmark::State& state) {
  const std::vector<Path> paths = randomPaths();
  std::set<std::vector<bool>> distinct;
  // Counted before timing starts. Among 2^20 possible paths, 100000 draws almost surely repeat
  // some, so the expected number of calls is below 100000.
  for (const Path& p : paths) distinct.insert(p.toVector());
  for (auto _ : state) {
    std::int64_t calls = 0;
    auto t = adjunctions::functor::rep::tabulate<Tree>([&calls](const Path& p) {
      ++calls;
      return p.size();
    });
    std::size_t sum = 0;
    for (const Path& p : paths) sum += adjunctions::functor::rep::index(t, p);
    benchmark::DoNotOptimize(sum);
    // Equality also shows that h is not run for the shorter paths passed on the way down, which
    // are not in the set.
    if (calls != static_cast<std::int64_t>(distinct.size())) state.SkipWithError("h ran more than once for a path");
  }
}
BENCHMARK(BM_CofreePaths)->Unit(benchmark::kMillisecond);

void BM_MapPaths(benchmark::State& state) {
  const std::vector<Path> paths = randomPaths();
  for (auto _ : state) {
    std::map<std::vector<bool>, std::size_t> memo;
    std::size_t sum = 0;
    for (const Path& p : paths) {
      auto key = p.toVector();
      auto it = memo.find(key);
      // The key is moved only after the lookup has used it, and the stored length comes from p,
      // not from the moved key.
      if (it == memo.end()) it = memo.emplace(std::move(key), p.size()).first;
      sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_MapPaths)->Unit(benchmark::kMillisecond);

}  // namespace
