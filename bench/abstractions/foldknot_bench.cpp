// foldFix and refold over a list functor of a million layers, next to the loop a user would write
// by hand over the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "foldknot/fix.hpp"

namespace {

template <class R>
struct ListF {
  std::optional<std::pair<std::int64_t, R>> cell;
};
struct ListTag {
  template <class R>
  using apply = ListF<R>;
};

}  // namespace

// These specialisations stand outside the unnamed namespace because a template of base can only be
// specialised from a namespace that encloses it.
template <class R>
struct base::TagTraits<ListF<R>> {
  using tag = ListTag;
  using elem = R;
};
template <>
struct base::Functor<ListTag> : base::FunctorDefaults<ListTag> {
  template <class Fn, class A>
  static ListF<base::Result<Fn&, const A&>> fmap(Fn&& f, const ListF<A>& l) {
    // An empty layer has no tail to map, so f is not called; this is where a recursion over the
    // list ends.
    if (!l.cell) return {};
    return {std::make_pair(l.cell->first, f(l.cell->second))};
  }
};

namespace {

using List = foldknot::Fix<ListTag>;
constexpr std::int64_t kLayers = 1'000'000;

// Built once, on the first call, and shared by the benchmarks that fold it; they call it before
// their timed loop. The list grows from the inside out, so the outermost layer holds kLayers and
// the innermost cell holds 1.
const List& million() {
  static const List v = [] {
    List acc(ListF<List>{});
    for (std::int64_t i = 1; i <= kLayers; ++i) acc = List(ListF<List>{std::make_pair(i, acc)});
    return acc;
  }();
  return v;
}

// The second member is already the sum of the tail. For layers 3, 2, 1 the steps give 0, 1, 3, 6.
std::int64_t sumAlg(const ListF<std::int64_t>& l) { return l.cell ? l.cell->first + l.cell->second : 0; }
// Seed 3 unfolds to 3, 2, 1 and then the empty layer. The seed must not be negative, since only 0
// stops the descent.
ListF<std::int64_t> countDown(const std::int64_t& n) {
  if (n == 0) return {};
  return {std::make_pair(n, n - 1)};
}

void BM_foldFix(benchmark::State& state) {
  const List& v = million();
  for (auto _ : state) benchmark::DoNotOptimize(foldknot::foldFix(sumAlg, v));
  state.SetItemsProcessed(state.iterations() * kLayers);
}
BENCHMARK(BM_foldFix)->Unit(benchmark::kMillisecond);

// The same sum as a loop over the same layers.
void BM_foldFix_handLoop(benchmark::State& state) {
  const List& v = million();
  for (auto _ : state) {
    std::int64_t acc = 0;
    // Steps a pointer to each tail instead of copying a List per layer.
    for (const List* p = &v; p->unFix().cell; p = &p->unFix().cell->second) acc += p->unFix().cell->first;
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kLayers);
}
BENCHMARK(BM_foldFix_handLoop)->Unit(benchmark::kMillisecond);

void BM_refold(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(foldknot::refold(sumAlg, countDown, kLayers));
  state.SetItemsProcessed(state.iterations() * kLayers);
}
BENCHMARK(BM_refold)->Unit(benchmark::kMillisecond);

// The unfold-then-fold written by hand: the coalgebra's layers consumed by a loop.
void BM_refold_handLoop(benchmark::State& state) {
  for (auto _ : state) {
    std::int64_t acc = 0;
    std::int64_t seed = kLayers;
    // Hides the start value from the optimiser, which could otherwise work out the sum at compile
    // time; the call inside the loop likewise makes each layer really exist.
    benchmark::DoNotOptimize(seed);
    for (ListF<std::int64_t> l = countDown(seed); l.cell; l = countDown(l.cell->second)) {
      acc += l.cell->first;
      benchmark::DoNotOptimize(l);
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kLayers);
}
BENCHMARK(BM_refold_handLoop)->Unit(benchmark::kMillisecond);

}  // namespace
