#pragma once
// The matrix product in register tiles, over one instruction set's vectors `V`. Each file that
// includes this is compiled for its own instruction set, so everything here is local to that
// file (no inline function or template from another header is used: a copy built for a wider
// instruction set must never be the one the linker keeps for the others).
//
// Every result element is its own compensated sum over k in increasing order, exactly as
// KBNSum::add forms it: a tile of MR rows by NR columns keeps its sums and corrections in
// registers for the whole of k, reading a panel of b's columns packed into rows of NR.
#include <cstddef>
#include <cstdint>

namespace gridmath::detail {
namespace {

// V provides: type, lanes, zero(), load(p), store(p, v), broadcast(x), mul(a, b) and
// addTerm(s, c, x), which is KBNSum::add on every lane.
template <class V, int MR, int NV>
void productTiles(const double* A, const double* B, double* out, std::int64_t r, std::int64_t c1, std::int64_t depth,
                  std::int64_t c2, double* pack) {
  using T = typename V::type;
  constexpr std::int64_t NR = V::lanes * NV;
  for (std::int64_t j0 = 0; j0 < c2; j0 += NR) {
    const std::int64_t width = c2 - j0 < NR ? c2 - j0 : NR;
    // Columns past the edge read zeros; their sums are never stored.
    for (std::int64_t k = 0; k < depth; ++k) {
      const double* src = B + k * c2 + j0;
      double* dst = pack + k * NR;
      for (std::int64_t jj = 0; jj < width; ++jj) dst[jj] = src[jj];
      for (std::int64_t jj = width; jj < NR; ++jj) dst[jj] = 0.0;
    }
    for (std::int64_t i0 = 0; i0 < r; i0 += MR) {
      // Rows past the edge repeat the last row; their sums are never stored.
      const double* rows[MR];
      for (int rr = 0; rr < MR; ++rr) {
        const std::int64_t i = i0 + rr < r ? i0 + rr : r - 1;
        rows[rr] = A + i * c1;
      }
      T s[MR][NV], c[MR][NV];
      for (int rr = 0; rr < MR; ++rr)
        for (int v = 0; v < NV; ++v) s[rr][v] = c[rr][v] = V::zero();
      const double* p = pack;
      for (std::int64_t k = 0; k < depth; ++k, p += NR) {
        T b[NV];
        for (int v = 0; v < NV; ++v) b[v] = V::load(p + v * V::lanes);
        for (int rr = 0; rr < MR; ++rr) {
          const T a = V::broadcast(rows[rr][k]);
          for (int v = 0; v < NV; ++v) V::addTerm(s[rr][v], c[rr][v], V::mul(a, b[v]));
        }
      }
      for (int rr = 0; rr < MR && i0 + rr < r; ++rr) {
        double* o = out + (i0 + rr) * c2 + j0;
        alignas(64) double lane[NR];
        for (int v = 0; v < NV; ++v) V::store(lane + v * V::lanes, V::add(s[rr][v], c[rr][v]));
        for (std::int64_t jj = 0; jj < width; ++jj) o[jj] = lane[jj];
      }
    }
  }
}

}  // namespace
}  // namespace gridmath::detail
