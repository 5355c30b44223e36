// The tiled product with 512-bit vectors (built with -mavx512f, run only where the processor
// has them). No fused multiply-add is enabled: each product is rounded before it is added.
#include <immintrin.h>

#include "product.hpp"
#include "product_tiles.hpp"

namespace gridmath::detail {
namespace {
struct Avx512 {
  using type = __m512d;
  static constexpr int lanes = 8;
  static __m512d zero() { return _mm512_setzero_pd(); }
  static __m512d load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, __m512d v) { _mm512_storeu_pd(p, v); }
  static __m512d broadcast(double x) { return _mm512_set1_pd(x); }
  static __m512d mul(__m512d a, __m512d b) { return _mm512_mul_pd(a, b); }
  static __m512d add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
  static void addTerm(__m512d& s, __m512d& c, __m512d x) {
    const __m512d t = _mm512_add_pd(s, x);
    // Ordered comparison: false when either side is NaN, like the scalar test.
    const __mmask8 sBigger = _mm512_cmp_pd_mask(_mm512_abs_pd(s), _mm512_abs_pd(x), _CMP_GE_OQ);
    const __m512d big = _mm512_mask_blend_pd(sBigger, x, s);
    const __m512d small = _mm512_mask_blend_pd(sBigger, s, x);
    c = _mm512_add_pd(c, _mm512_add_pd(_mm512_sub_pd(big, t), small));
    s = t;
  }
};
}  // namespace

void productAvx512(const double* A, const double* B, double* out, std::int64_t r, std::int64_t c1, std::int64_t depth,
                   std::int64_t c2, double* pack) {
  productTiles<Avx512, 4, 2>(A, B, out, r, c1, depth, c2, pack);
}
}  // namespace gridmath::detail
