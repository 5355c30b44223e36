#pragma once
// The matrix product's tiled core, one entry per instruction set (each in its own file, built
// for that set). out (r x c2) gets, per element, the compensated sum over k < depth of
// A[i * c1 + k] * B[k * c2 + j]; pack holds depth * 16 doubles.
#include <cstdint>

namespace gridmath::detail {
using ProductCore = void (*)(const double* A, const double* B, double* out, std::int64_t r, std::int64_t c1,
                             std::int64_t depth, std::int64_t c2, double* pack);
inline constexpr std::int64_t productPackWidth = 16;
void productSse2(const double* A, const double* B, double* out, std::int64_t r, std::int64_t c1, std::int64_t depth,
                 std::int64_t c2, double* pack);
void productAvx2(const double* A, const double* B, double* out, std::int64_t r, std::int64_t c1, std::int64_t depth,
                 std::int64_t c2, double* pack);
void productAvx512(const double* A, const double* B, double* out, std::int64_t r, std::int64_t c1, std::int64_t depth,
                   std::int64_t c2, double* pack);
}  // namespace gridmath::detail
