#pragma once
// Loop helper and the square of a double.
#include "gridmath/vector.hpp"

namespace gridmath {

/// f(s), f(s + 1), ..., f(e - 1) in order; nothing when s >= e.
template <class F>
void for_(Index s, Index e, F&& f) {
  for (Index i = s; i < e; ++i) f(i);
}

/// x * x.
inline double square(double x) { return x * x; }

}  // namespace gridmath
