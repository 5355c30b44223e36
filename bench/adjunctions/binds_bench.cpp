// Left-nested chains of `modify (+1)` in the state transformer over a function functor and in the
// adjoint monad over pair against function, next to a hand-written std::function state monad and
// a plain loop, at 10^4 binds (the hand-written monad nests a call per bind, so it stops there);
// ours also at 10^6, where the binds run from a loop.
#include <benchmark/benchmark.h>

#include <functional>
#include <utility>

#include "adjunctions/monad/representable/state.hpp"
#include "adjunctions/monad/trans/adjoint.hpp"

namespace {

constexpr int kBinds = 10000;

using G = base::FunctionF<int>;
using I = base::IdentityF;
namespace stt = adjunctions::monad::representable::state;
namespace ma = adjunctions::monad::trans::adjoint;

void BM_RepStateModify(benchmark::State& state) {
  using SF = stt::StateTF<G, I>;
  const int binds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto m = stt::modify<G, I>([](int s) { return s + 1; });
    for (int i = 1; i < binds; ++i) m = base::Monad<SF>::then(m, stt::modify<G, I>([](int s) { return s + 1; }));
    int out = stt::execState(m, 0);
    if (out != binds) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(out);
  }
  state.counters["ns_per_bind"] =
      benchmark::Counter(binds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepStateModify)->Arg(kBinds)->Arg(100 * kBinds)->Unit(benchmark::kMillisecond);

void BM_AdjointModify(benchmark::State& state) {
  using P = base::PairF<int>;
  using T = ma::AdjointTF<P, G, I>;
  using A = ma::AdjointT<P, G, I, base::Unit>;
  auto modify = [] { return A{[](int s) { return base::Identity<std::pair<int, base::Unit>>{{s + 1, base::unit}}; }}; };
  const int binds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    A m = modify();
    for (int i = 1; i < binds; ++i) m = base::Monad<T>::then(m, modify());
    int out = m.runAdjointT(0).runIdentity.first;
    if (out != binds) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(out);
  }
  state.counters["ns_per_bind"] =
      benchmark::Counter(binds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AdjointModify)->Arg(kBinds)->Arg(100 * kBinds)->Unit(benchmark::kMillisecond);

// The hand-written monad: a state computation is a std::function, bind composes two of them.
using Hand = std::function<std::pair<base::Unit, int>(int)>;
Hand handThen(Hand a, Hand b) {
  return [a = std::move(a), b = std::move(b)](int s) { return b(a(s).second); };
}

void BM_HandStateModify(benchmark::State& state) {
  for (auto _ : state) {
    Hand m = [](int s) { return std::make_pair(base::unit, s + 1); };
    for (int i = 1; i < kBinds; ++i)
      m = handThen(std::move(m), [](int s) { return std::make_pair(base::unit, s + 1); });
    int out = m(0).second;
    if (out != kBinds) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(out);
  }
  state.counters["ns_per_bind"] =
      benchmark::Counter(kBinds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandStateModify)->Unit(benchmark::kMillisecond);

void BM_LoopModify(benchmark::State& state) {
  for (auto _ : state) {
    int s = 0;
    for (int i = 0; i < kBinds; ++i) {
      s += 1;
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(s);
  }
  state.counters["ns_per_bind"] =
      benchmark::Counter(kBinds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoopModify)->Unit(benchmark::kMillisecond);

}  // namespace
