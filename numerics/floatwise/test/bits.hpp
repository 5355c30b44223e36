/*
 * Converts between floating-point values and their raw bit patterns, so that tests can build and
 * compare NaNs, signed zeros and subnormals exactly, and supplies a pseudo-random pattern stream
 * whose fixed starting state makes it repeat from run to run.
 */
#pragma once
#include <bit>
#include <cstdint>
#include <limits>

namespace floatwise_test {
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline double d(std::uint64_t u) { return std::bit_cast<double>(u); }
inline float f(std::uint32_t u) { return std::bit_cast<float>(u); }
inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
inline std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// A small fixed pseudo-random stream of bit patterns for property checks.
struct PatternStream {
  std::uint64_t state = 0x243F6A8885A308D3ULL;
  std::uint64_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::uint64_t z = state;
    z ^= z >> 29;
    z *= 0xBF58476D1CE4E5B9ULL;
    return z ^ (z >> 32);
  }
};
}  // namespace floatwise_test
