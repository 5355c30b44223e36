// addrToByteArray next to a plain allocation and memcpy of the same bytes, and a class with 10^4
// members built in Q and run on a standalone backend.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "metaquote/metaquote.hpp"

namespace {

// The two copy benchmarks share the input from source() and one size, 1 MiB, and report bytes
// processed, so their rates compare directly. The class benchmark makes its 10,000 member actions
// and the context before the loop, and times the build and run with a new backend each time,
// reporting time per member instead.
constexpr std::size_t kBytes = 1 << 20;

std::vector<unsigned char> source() {
  std::vector<unsigned char> v(kBytes);
  // The cast keeps the low byte: i = 9 gives 279, stored as 23. Since 31 is odd, all 256 byte
  // values appear before the pattern repeats.
  for (std::size_t i = 0; i < kBytes; ++i) v[i] = static_cast<unsigned char>(i * 31);
  return v;
}

void AddrToByteArray(benchmark::State& state) {
  const auto src = source();
  for (auto _ : state) {
    base::ByteString b = metaquote::addrToByteArray(src.size(), src.data());
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(AddrToByteArray);

void MallocMemcpy(benchmark::State& state) {
  const auto src = source();
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> p(new unsigned char[kBytes]);
    std::memcpy(p.get(), src.data(), kBytes);
    benchmark::DoNotOptimize(p.get());
    // Makes the compiler assume the block is read here, so it cannot drop the memcpy as a dead
    // store.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(MallocMemcpy);

void ClassDTenThousandMembers(benchmark::State& state) {
  using namespace metaquote;
  std::vector<Q<DecP>> members;
  for (int i = 0; i < 10000; ++i)
    members.push_back(fmapQ([](const Name& n) { return mkDec(SigD{n, mkType(VarT{mkName("a")})}); }, newName<QF>("m")));
  const Q<Cxt> ctx = pureQ(Cxt{});
  for (auto _ : state) {
    StandaloneQuasi backend;
    const DecP d = classD<QF>(ctx, mkName("C"), {plainTV<BndrVis>(mkName("a"))}, {}, members).run(backend);
    benchmark::DoNotOptimize(d.get());
  }
  // The rate divides members by seconds and the inversion flips it, so the counter holds seconds
  // per member: 5 ms an iteration gives 5e-7, printed as 500n.
  state.counters["ns/member"] = benchmark::Counter(10000.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ClassDTenThousandMembers)->Unit(benchmark::kMillisecond);

}  // namespace
