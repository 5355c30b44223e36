#pragma once
#include <utility>

#include "base/export.hpp"
#include "gridmath/matrix/types.hpp"

namespace gridmath {

/// Modified Gram-Schmidt: A (m x n) = Q (m x n, orthonormal columns) x R (n x n, upper
/// triangular), with compensated sums. No pivoting: a column that is zero at its turn gives NaN.
FAMILY_EXPORT std::pair<Matrix, Matrix> qr(const Matrix& a);

}  // namespace gridmath
