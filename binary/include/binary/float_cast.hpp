#pragma once
// Bit casts between floating-point values and words of the same width; no conversion, so NaN
// payloads, infinities and the sign of zero pass through unchanged.
#include <bit>
#include <cstdint>

namespace binary {

inline std::uint32_t floatToWord(float f) noexcept { return std::bit_cast<std::uint32_t>(f); }
inline float wordToFloat(std::uint32_t w) noexcept { return std::bit_cast<float>(w); }
inline std::uint64_t doubleToWord(double d) noexcept { return std::bit_cast<std::uint64_t>(d); }
inline double wordToDouble(std::uint64_t w) noexcept { return std::bit_cast<double>(w); }

}  // namespace binary
