// Decimal digits to an arbitrary-precision integer, next to GMP's mpz_set_str.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <string>

#include "base/bytestring.hpp"
#include "bigdigits/conversion.hpp"

namespace {

// Times the parsing of the same decimal text from bytes, from a UTF-8 string and by GMP. The
// generator here is seeded with the length n, so the three benchmarks parse identical digits at
// each size. The text is built before the timed loop, and sizes go from 1,000 to 10,000,000 in
// factors of ten.
std::string digits(std::size_t n) {
  std::string s(n, '0');
  std::uint64_t seed = n;
  for (char& c : s) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The low bits of a generator modulo 2^64 repeat with short periods, so the digit comes from
    // the top 31 bits.
    c = static_cast<char>('0' + (seed >> 33) % 10);
  }
  return s;
}

void BM_byteStringToInteger(benchmark::State& state) {
  const base::ByteString bytes(digits(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(bigdigits::byteStringToInteger(bytes));
}
BENCHMARK(BM_byteStringToInteger)->RangeMultiplier(10)->Range(1000, 10'000'000)->Unit(benchmark::kMicrosecond);

// The digits as a caller holds them, a UTF-8 std::string.
void BM_stringToInteger_utf8(benchmark::State& state) {
  const std::string s = digits(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bigdigits::stringToInteger(s));
}
BENCHMARK(BM_stringToInteger_utf8)->RangeMultiplier(10)->Range(1000, 10'000'000)->Unit(benchmark::kMicrosecond);

void BM_gmp_mpz_set_str(benchmark::State& state) {
  const std::string s = digits(static_cast<std::size_t>(state.range(0)));
  mpz_t z;
  // One z serves the whole run, so later iterations can reuse the limbs the first parse allocated.
  mpz_init(z);
  for (auto _ : state) {
    mpz_set_str(z, s.c_str(), 10);
    benchmark::DoNotOptimize(z);
  }
  mpz_clear(z);
}
BENCHMARK(BM_gmp_mpz_set_str)->RangeMultiplier(10)->Range(1000, 10'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
