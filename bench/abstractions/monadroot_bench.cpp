// Running an action lifted with liftBase through three transformer levels, next to calling the
// action directly. Counters report the allocations of one liftBase next to those of the same three
// `lift` calls written by hand: liftBase adds none of its own (each level's runner is a
// std::function, whose closure is what the levels allocate).
#include <benchmark/benchmark.h>

#include "allocation_count.hpp"

#include "base/trans/maybe.hpp"
#include "base/trans/reader.hpp"
#include "base/trans/state.hpp"
#include "monadroot/monadroot.hpp"

namespace {

using Stack = base::StateTF<int, base::ReaderTF<int, base::MaybeTF<rt::IOF>>>;

rt::IO<int> action() {
  static int n = 0;
  return rt::IO<int>([] { return ++n; });
}

void BM_DirectCall(benchmark::State& state) {
  auto io = action();
  for (auto _ : state) benchmark::DoNotOptimize(io());
}
void BM_LiftBaseThreeLevels(benchmark::State& state) {
  auto io = action();
  for (auto _ : state) {
    auto lifted = monadroot::liftBase<Stack>(io);
    benchmark::DoNotOptimize(lifted.runStateT(0).runReaderT(0).runMaybeT());
  }
}
void BM_LiftBaseThreeLevelsLiftedOnce(benchmark::State& state) {
  auto lifted = monadroot::liftBase<Stack>(action());
  auto run = lifted.runStateT(0).runReaderT(0).runMaybeT;
  for (auto _ : state) benchmark::DoNotOptimize(run());
}
template <class Lift>
void allocationsOf(benchmark::State& state, Lift lift) {
  auto io = action();
  for (auto _ : state) {
    auto before = bench_alloc::current();
    auto lifted = lift(io);
    auto after = bench_alloc::current();
    benchmark::DoNotOptimize(&lifted);
    state.counters["allocations"] = static_cast<double>(after.calls - before.calls);
    state.counters["bytes"] = static_cast<double>(after.bytes - before.bytes);
  }
}
void BM_LiftBaseAllocations(benchmark::State& state) {
  allocationsOf(state, [](const rt::IO<int>& io) { return monadroot::liftBase<Stack>(io); });
}
void BM_HandLiftAllocations(benchmark::State& state) {
  using Maybe = base::MaybeTF<rt::IOF>;
  using Reader = base::ReaderTF<int, Maybe>;
  allocationsOf(state,
                [](const rt::IO<int>& io) { return base::lift<Stack>(base::lift<Reader>(base::lift<Maybe>(io))); });
}
BENCHMARK(BM_DirectCall);
BENCHMARK(BM_LiftBaseThreeLevels);
BENCHMARK(BM_LiftBaseThreeLevelsLiftedOnce);
BENCHMARK(BM_LiftBaseAllocations)->Iterations(1);
BENCHMARK(BM_HandLiftAllocations)->Iterations(1);

}  // namespace
