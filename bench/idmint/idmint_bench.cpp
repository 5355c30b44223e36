// UUID text forms next to libuuid's, and the wire round trip next to memcpy.
#include <benchmark/benchmark.h>
#include <uuid/uuid.h>

#include <cstring>
#include <vector>

#include "binary/binary.hpp"
#include "idmint/idmint.hpp"

namespace {

// Times printing and parsing one fixed UUID against libuuid, and encoding and decoding a million
// UUIDs against two plain memory copies. Inputs are prepared before each timed loop.
constexpr idmint::UUID kU{0x6ba7b8109dad11d1ULL, 0x80b400c04fd430c8ULL};
// The same value as kU in text form, so both libraries work on equal input.
constexpr char kText[] = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

void Print_idmint(benchmark::State& st) {
  char out[36];
  for (auto _ : st) {
    idmint::toASCIIBuffer(kU, out);
    benchmark::DoNotOptimize(out);
  }
}
void Print_libuuid(benchmark::State& st) {
  uuid_t u;
  uuid_parse(kText, u);
  // One byte more than the other buffer, since uuid_unparse_lower also writes a terminating null.
  char out[37];
  for (auto _ : st) {
    uuid_unparse_lower(u, out);
    benchmark::DoNotOptimize(out);
  }
}
void Parse_idmint(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(idmint::fromASCIIBuffer(kText, 36));
}
void Parse_libuuid(benchmark::State& st) {
  uuid_t u;
  for (auto _ : st) {
    benchmark::DoNotOptimize(uuid_parse(kText, u));
    benchmark::DoNotOptimize(u);
  }
}

std::vector<idmint::UUID> many() {
  std::vector<idmint::UUID> us;
  // The product wraps modulo 2^64; ~i alone already makes each value distinct.
  for (std::uint64_t i = 0; i < 1000000; ++i) us.push_back(idmint::UUID{i * 0x9E3779B97F4A7C15ULL, ~i});
  return us;
}
void WireRoundTrip_idmint(benchmark::State& st) {
  const auto us = many();
  for (auto _ : st) {
    // The encoded bytes and the decoded vector are made anew each iteration, so their allocation
    // is timed.
    const auto wire = binary::runPut(binary::putList(us));
    benchmark::DoNotOptimize(binary::decode<std::vector<idmint::UUID>>(wire));
  }
}
void WireRoundTrip_memcpy(benchmark::State& st) {
  const auto us = many();
  // The copies cover the vector exactly only while a UUID occupies 16 bytes. Both buffers are
  // allocated once, outside the timing.
  std::vector<std::uint8_t> buf(us.size() * 16);
  std::vector<idmint::UUID> back(us.size());
  for (auto _ : st) {
    std::memcpy(buf.data(), us.data(), buf.size());
    std::memcpy(back.data(), buf.data(), buf.size());
    benchmark::DoNotOptimize(back.data());
  }
}

}  // namespace

BENCHMARK(Print_idmint);
BENCHMARK(Print_libuuid);
BENCHMARK(Parse_idmint);
BENCHMARK(Parse_libuuid);
BENCHMARK(WireRoundTrip_idmint)->Unit(benchmark::kMillisecond);
BENCHMARK(WireRoundTrip_memcpy)->Unit(benchmark::kMillisecond);
