#pragma once
// Many compensated sums advanced together: term a * x[j] is added to sum (S[j], C[j]) for
// every j, exactly as KBNSum::add would, two lanes at a time.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace gridmath::detail {

namespace kbn {
// One lane pair of KBNSum::add: (s, c) += term.
inline void add(__m128d& s, __m128d& c, __m128d term, __m128d magnitude) {
  const __m128d t = _mm_add_pd(s, term);
  const __m128d big = _mm_add_pd(_mm_sub_pd(s, t), term);
  const __m128d small = _mm_add_pd(_mm_sub_pd(term, t), s);
  // Ordered comparison: false when either side is NaN, like the scalar test.
  const __m128d sIsBigger = _mm_cmpge_pd(_mm_and_pd(s, magnitude), _mm_and_pd(term, magnitude));
  c = _mm_add_pd(c, _mm_or_pd(_mm_and_pd(sIsBigger, big), _mm_andnot_pd(sIsBigger, small)));
  s = t;
}

inline void addScalar(double& s, double& c, double term) {
  const double t = s + term;
  c += std::fabs(s) >= std::fabs(term) ? (s - t) + term : (term - t) + s;
  s = t;
}
}  // namespace kbn

inline void addScaledTerms(double* S, double* C, double a, const double* x, std::int64_t n) {
  const __m128d av = _mm_set1_pd(a);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  std::int64_t j = 0;
  for (; j + 2 <= n; j += 2) {
    __m128d sv = _mm_loadu_pd(S + j), cv = _mm_loadu_pd(C + j);
    kbn::add(sv, cv, _mm_mul_pd(av, _mm_loadu_pd(x + j)), magnitude);
    _mm_storeu_pd(S + j, sv);
    _mm_storeu_pd(C + j, cv);
  }
  for (; j < n; ++j) kbn::addScalar(S[j], C[j], a * x[j]);
}

}  // namespace gridmath::detail
