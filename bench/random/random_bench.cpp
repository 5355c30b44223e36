// The generator and samplers next to libstdc++ <random> and GSL, all fed by the same
// multiply-with-carry generator so that only the conversion or the sampling method differs.
#include <benchmark/benchmark.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

#include "rollwell/rollwell.hpp"

using namespace rollwell;
namespace dist = rollwell::distributions;

namespace {

// The generator as a UniformRandomBitGenerator for <random>.
struct GenBits {
  // Standard adaptors and algorithms may copy their generator. With a pointer here, all copies
  // advance the same Gen, which must outlive them.
  Gen* g;
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  // The range covers all 32-bit values, so the standard distributions can treat each call as 32
  // full random bits.
  static constexpr result_type max() { return 0xFFFFFFFFu; }
  result_type operator()() { return mwcStep(*g); }
};

// The generator as a GSL rng type.
Gen& gslGen() {
  // One generator serves every GslRng, since the callbacks below ignore the state pointer GSL
  // hands them. A new GslRng therefore continues the stream instead of restarting it.
  static Gen g = create();
  return g;
}
// gsl_rng_alloc calls this with a default seed. Doing nothing leaves the shared generator as
// create() made it.
void gslSet(void*, unsigned long) {}
unsigned long gslGet(void*) { return mwcStep(gslGen()); }
// Dividing by 2^32 maps a word into [0, 1): 0 gives 0.0 and 0xFFFFFFFF gives just under 1.
double gslGetDouble(void*) { return static_cast<double>(mwcStep(gslGen())) / 4294967296.0; }
// After the name come the maximum, the minimum and the state size. The single byte of state that
// GSL allocates is never used.
const gsl_rng_type gslMwcType = {"mwc256", 0xFFFFFFFFul, 0, 1, &gslSet, &gslGet, &gslGetDouble};

// Owns the GSL handle, so each benchmark frees it on leaving its scope.
struct GslRng {
  gsl_rng* r = gsl_rng_alloc(&gslMwcType);
  ~GslRng() { gsl_rng_free(r); }
};

std::vector<double> weights(std::size_t n) {
  std::vector<double> w(n);
  // The fixed seed gives every categorical benchmark the same weights for the same n, so the rows
  // differ only in method. Adding 0.01 keeps a tiny draw from becoming a near-zero weight.
  Gen g = initialize({42u});
  for (double& x : w) x = uniform<double>(g) + 0.01;
  return w;
}

// --- uniform words and doubles
void BM_Word32_rollwell(benchmark::State& s) {
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(uniform<std::uint32_t>(g));
}
void BM_Word32_std(benchmark::State& s) {
  Gen g = create();
  GenBits b{&g};
  // The default range is the whole of uint32_t, which matches GenBits exactly, so no scaling or
  // rejection is needed.
  std::uniform_int_distribution<std::uint32_t> d;
  for (auto _ : s) benchmark::DoNotOptimize(d(b));
}
void BM_Word64_rollwell(benchmark::State& s) {
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(uniform<std::uint64_t>(g));
}
void BM_Word64_std(benchmark::State& s) {
  Gen g = create();
  GenBits b{&g};
  // One 64-bit result needs two 32-bit steps of the generator.
  std::uniform_int_distribution<std::uint64_t> d;
  for (auto _ : s) benchmark::DoNotOptimize(d(b));
}
void BM_Double_rollwell(benchmark::State& s) {
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(uniform<double>(g));
}
void BM_Double_std(benchmark::State& s) {
  Gen g = create();
  GenBits b{&g};
  // A double in [0, 1) with 53 random bits takes two 32-bit words, unlike the GSL row below, which
  // uses one.
  std::uniform_real_distribution<double> d;
  for (auto _ : s) benchmark::DoNotOptimize(d(b));
}
void BM_Double_gsl(benchmark::State& s) {
  GslRng r;
  // This variant draws again whenever it gets 0.0, so its results lie strictly between 0 and 1.
  for (auto _ : s) benchmark::DoNotOptimize(gsl_rng_uniform_pos(r.r));
}

// --- 1 MiB of random bytes
constexpr std::int64_t kMiB = 1 << 20;
void BM_Bytes1MiB_rollwell(benchmark::State& s) {
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(uniformByteArrayM(false, kMiB, g));
  s.SetBytesProcessed(s.iterations() * kMiB);
}
// As a user fills a buffer from <random>: 64-bit words (two steps each), copied in whole.
void BM_Bytes1MiB_std(benchmark::State& s) {
  Gen g = create();
  GenBits b{&g};
  // The adaptor stores a copy of b, which still points at g.
  std::independent_bits_engine<GenBits, 64, std::uint64_t> words(b);
  std::vector<std::uint8_t> out(kMiB);
  for (auto _ : s) {
    // The copy writes 8 bytes at a time without a tail case, which relies on the size being a
    // multiple of 8: 1048576 / 8 = 131072 words. The buffer is allocated once, outside the timing.
    for (std::size_t pos = 0; pos < out.size(); pos += 8) {
      const std::uint64_t w = words();
      std::memcpy(out.data() + pos, &w, sizeof w);
    }
    benchmark::DoNotOptimize(out.data());
  }
  s.SetBytesProcessed(s.iterations() * kMiB);
}

// --- normal
void BM_Normal_rollwell(benchmark::State& s) {
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(dist::standard(g));
}
void BM_Normal_std(benchmark::State& s) {
  Gen g = create();
  GenBits b{&g};
  // The distribution has to live outside the loop: libstdc++ makes normals in pairs and keeps the
  // second for the next call, so a fresh object per draw would throw half of them away.
  std::normal_distribution<double> d;
  for (auto _ : s) benchmark::DoNotOptimize(d(b));
}
// What a user without this library writes: the standard distribution over the standard engine.
void BM_Normal_std_mt19937_64(benchmark::State& s) {
  // This row changes the engine as well as the sampler, so its gap to the other rows is not due to
  // the sampling method alone.
  std::mt19937_64 e(42);
  std::normal_distribution<double> d;
  for (auto _ : s) benchmark::DoNotOptimize(d(e));
}
void BM_Normal_gsl(benchmark::State& s) {
  GslRng r;
  for (auto _ : s) benchmark::DoNotOptimize(gsl_ran_gaussian_ziggurat(r.r, 1.0));
}

// --- gamma
void BM_Gamma_rollwell(benchmark::State& s) {
  // Benchmark arguments are integers, so the shape is passed in tenths: 5 means 0.5, 20 means 2.0
  // and 100 means 10.0.
  const double a = static_cast<double>(s.range(0)) / 10.0;
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(dist::gamma(a, 1.0, g));
}
void BM_Gamma_std(benchmark::State& s) {
  const double a = static_cast<double>(s.range(0)) / 10.0;
  Gen g = create();
  GenBits b{&g};
  // Values derived from the shape are computed here once, while the rollwell and GSL calls receive
  // the shape with each draw.
  std::gamma_distribution<double> d(a, 1.0);
  for (auto _ : s) benchmark::DoNotOptimize(d(b));
}
void BM_Gamma_std_mt19937_64(benchmark::State& s) {
  const double a = static_cast<double>(s.range(0)) / 10.0;
  std::mt19937_64 e(42);
  std::gamma_distribution<double> d(a, 1.0);
  for (auto _ : s) benchmark::DoNotOptimize(d(e));
}
void BM_Gamma_gsl(benchmark::State& s) {
  const double a = static_cast<double>(s.range(0)) / 10.0;
  GslRng r;
  for (auto _ : s) benchmark::DoNotOptimize(gsl_ran_gamma(r.r, a, 1.0));
}

// --- binomial (n, 0.3)
void BM_Binomial_rollwell(benchmark::State& s) {
  const std::int64_t n = s.range(0);
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(dist::binomial(n, 0.3, g));
}
void BM_Binomial_std(benchmark::State& s) {
  Gen g = create();
  GenBits b{&g};
  // Setup for n and p happens in this constructor, outside the timed loop, so the row shows the
  // cost of drawing alone.
  std::binomial_distribution<std::int64_t> d(s.range(0), 0.3);
  for (auto _ : s) benchmark::DoNotOptimize(d(b));
}
void BM_Binomial_gsl(benchmark::State& s) {
  const auto n = static_cast<unsigned>(s.range(0));
  GslRng r;
  // GSL takes the probability before the count, the reverse of the other two rows, and wants the
  // count unsigned.
  for (auto _ : s) benchmark::DoNotOptimize(gsl_ran_binomial(r.r, 0.3, n));
}

// --- categorical: one draw from n weights. Ours builds its sums on every call; so does
// the <random> row (a distribution made per draw); the *_prepared rows build once.
void BM_Categorical_rollwell(benchmark::State& s) {
  const auto w = weights(static_cast<std::size_t>(s.range(0)));
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(dist::categorical(w, g));
}
void BM_Categorical_std(benchmark::State& s) {
  const auto w = weights(static_cast<std::size_t>(s.range(0)));
  Gen g = create();
  GenBits b{&g};
  for (auto _ : s) {
    // Construction normalizes the weights and builds cumulative sums, so each draw costs time
    // proportional to n.
    std::discrete_distribution<std::int64_t> d(w.begin(), w.end());
    benchmark::DoNotOptimize(d(b));
  }
}
void BM_Categorical_std_prepared(benchmark::State& s) {
  const auto w = weights(static_cast<std::size_t>(s.range(0)));
  Gen g = create();
  GenBits b{&g};
  // With the sums built up front, a draw is one uniform number and a search through them.
  std::discrete_distribution<std::int64_t> d(w.begin(), w.end());
  for (auto _ : s) benchmark::DoNotOptimize(d(b));
}
void BM_Categorical_gsl_prepared(benchmark::State& s) {
  const auto w = weights(static_cast<std::size_t>(s.range(0)));
  GslRng r;
  // Preprocessing builds an alias table, after which the cost of a draw does not grow with n. The
  // table is a separate allocation and needs its own free after the loop.
  gsl_ran_discrete_t* t = gsl_ran_discrete_preproc(w.size(), w.data());
  for (auto _ : s) benchmark::DoNotOptimize(gsl_ran_discrete(r.r, t));
  gsl_ran_discrete_free(t);
}
void BM_Categorical_condensed(benchmark::State& s) {
  const auto w = weights(static_cast<std::size_t>(s.range(0)));
  std::vector<std::pair<std::int64_t, double>> pairs;
  // The table builder takes value and weight pairs, so each weight is paired with its index and a
  // draw yields the same kind of result as in the other rows.
  for (std::size_t i = 0; i < w.size(); ++i) pairs.emplace_back(static_cast<std::int64_t>(i), w[i]);
  // The table is built before timing starts, so this row belongs with the prepared ones.
  const auto t = condensed_table::tableFromWeights(pairs);
  Gen g = create();
  for (auto _ : s) benchmark::DoNotOptimize(condensed_table::genFromTable(t, g));
}

// --- shuffle of 10^6
constexpr std::size_t kShuffle = 1000000;
void BM_Shuffle_rollwell(benchmark::State& s) {
  std::vector<std::int64_t> v(kShuffle);
  // The vector is filled once and never reset. Each iteration shuffles the previous permutation,
  // which costs the same as shuffling a sorted one and keeps the refill out of the timing.
  std::iota(v.begin(), v.end(), 0);
  Gen g = create();
  for (auto _ : s) {
    dist::uniformShuffleM(v, g);
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_Shuffle_std(benchmark::State& s) {
  std::vector<std::int64_t> v(kShuffle);
  std::iota(v.begin(), v.end(), 0);
  Gen g = create();
  GenBits b{&g};
  for (auto _ : s) {
    std::shuffle(v.begin(), v.end(), b);
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_Shuffle_gsl(benchmark::State& s) {
  std::vector<std::int64_t> v(kShuffle);
  std::iota(v.begin(), v.end(), 0);
  GslRng r;
  for (auto _ : s) {
    // GSL sees untyped memory, so the element size must match the vector's type, or it would swap
    // the wrong bytes.
    gsl_ran_shuffle(r.r, v.data(), v.size(), sizeof(std::int64_t));
    benchmark::DoNotOptimize(v.data());
  }
}

}  // namespace

// Benchmarks run in registration order by default, so rivals for the same job print next to each
// other.
BENCHMARK(BM_Word32_rollwell);
BENCHMARK(BM_Word32_std);
BENCHMARK(BM_Word64_rollwell);
BENCHMARK(BM_Word64_std);
BENCHMARK(BM_Double_rollwell);
BENCHMARK(BM_Double_std);
BENCHMARK(BM_Double_gsl);
BENCHMARK(BM_Bytes1MiB_rollwell);
BENCHMARK(BM_Bytes1MiB_std);
BENCHMARK(BM_Normal_rollwell);
BENCHMARK(BM_Normal_std);
BENCHMARK(BM_Normal_std_mt19937_64);
BENCHMARK(BM_Normal_gsl);
// These are shapes 0.5, 2 and 10. Shapes below 1 commonly need an extra step in gamma samplers, so
// 0.5 covers that path.
BENCHMARK(BM_Gamma_rollwell)->Arg(5)->Arg(20)->Arg(100);
BENCHMARK(BM_Gamma_std)->Arg(5)->Arg(20)->Arg(100);
BENCHMARK(BM_Gamma_std_mt19937_64)->Arg(5)->Arg(20)->Arg(100);
BENCHMARK(BM_Gamma_gsl)->Arg(5)->Arg(20)->Arg(100);
// With p = 0.3 the means are 3 and 30. Samplers often change method as the mean grows, so the two
// sizes can exercise different code.
BENCHMARK(BM_Binomial_rollwell)->Arg(10)->Arg(100);
BENCHMARK(BM_Binomial_std)->Arg(10)->Arg(100);
BENCHMARK(BM_Binomial_gsl)->Arg(10)->Arg(100);
BENCHMARK(BM_Categorical_rollwell)->Arg(10)->Arg(1000);
BENCHMARK(BM_Categorical_std)->Arg(10)->Arg(1000);
BENCHMARK(BM_Categorical_std_prepared)->Arg(10)->Arg(1000);
BENCHMARK(BM_Categorical_gsl_prepared)->Arg(10)->Arg(1000);
BENCHMARK(BM_Categorical_condensed)->Arg(10)->Arg(1000);
BENCHMARK(BM_Shuffle_rollwell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shuffle_std)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shuffle_gsl)->Unit(benchmark::kMillisecond);
