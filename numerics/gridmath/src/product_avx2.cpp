// The tiled product with 256-bit vectors (built with -mavx2, run only where the processor
// has them). No fused multiply-add is enabled: each product is rounded before it is added.
#include <immintrin.h>

#include "product.hpp"
#include "product_tiles.hpp"

namespace gridmath::detail {
namespace {
struct Avx2 {
  using type = __m256d;
  static constexpr int lanes = 4;
  static __m256d zero() { return _mm256_setzero_pd(); }
  static __m256d load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
  static __m256d broadcast(double x) { return _mm256_set1_pd(x); }
  static __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
  static __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
  static void addTerm(__m256d& s, __m256d& c, __m256d x) {
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m256d t = _mm256_add_pd(s, x);
    // Ordered comparison: false when either side is NaN, like the scalar test.
    const __m256d sBigger = _mm256_cmp_pd(_mm256_and_pd(s, magnitude), _mm256_and_pd(x, magnitude), _CMP_GE_OQ);
    const __m256d big = _mm256_blendv_pd(x, s, sBigger);
    const __m256d small = _mm256_blendv_pd(s, x, sBigger);
    c = _mm256_add_pd(c, _mm256_add_pd(_mm256_sub_pd(big, t), small));
    s = t;
  }
};
}  // namespace

void productAvx2(const double* A, const double* B, double* out, std::int64_t r, std::int64_t c1, std::int64_t depth,
                 std::int64_t c2, double* pack) {
  productTiles<Avx2, 1, 4>(A, B, out, r, c1, depth, c2, pack);
}
}  // namespace gridmath::detail
