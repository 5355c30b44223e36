// The tiled product on the baseline instruction set: two lanes a vector.
#include <emmintrin.h>

#include "product.hpp"
#include "product_tiles.hpp"

namespace gridmath::detail {
namespace {
struct Sse2 {
  using type = __m128d;
  static constexpr int lanes = 2;
  static __m128d zero() { return _mm_setzero_pd(); }
  static __m128d load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
  static __m128d broadcast(double x) { return _mm_set1_pd(x); }
  static __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
  static __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
  static void addTerm(__m128d& s, __m128d& c, __m128d x) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m128d t = _mm_add_pd(s, x);
    // Ordered comparison: false when either side is NaN, like the scalar test.
    const __m128d sBigger = _mm_cmpge_pd(_mm_and_pd(s, magnitude), _mm_and_pd(x, magnitude));
    const __m128d big = _mm_or_pd(_mm_and_pd(sBigger, s), _mm_andnot_pd(sBigger, x));
    const __m128d small = _mm_xor_pd(_mm_xor_pd(s, x), big);
    c = _mm_add_pd(c, _mm_add_pd(_mm_sub_pd(big, t), small));
    s = t;
  }
};
}  // namespace

void productSse2(const double* A, const double* B, double* out, std::int64_t r, std::int64_t c1, std::int64_t depth,
                 std::int64_t c2, double* pack) {
  productTiles<Sse2, 1, 4>(A, B, out, r, c1, depth, c2, pack);
}
}  // namespace gridmath::detail
