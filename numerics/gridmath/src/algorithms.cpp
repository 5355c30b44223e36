#include "gridmath/matrix/algorithms.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gridmath/matrix.hpp"
#include "gridmath/matrix/mutable.hpp"
#include "kbn_kernel.hpp"

namespace gridmath {

std::pair<Matrix, Matrix> qr(const Matrix& a) {
  return runST([&](ST& st) {
    const Index m = a.rows(), n = a.cols();
    requireElements(a._vector(), m, n);
    const MMatrix r = mutable_::replicate(st, n, n, 0.0);
    const MMatrix w = mutable_::thaw(st, a);
    double* W = mutable_::Access::store(w).data();
    const std::size_t width = static_cast<std::size_t>(n > 0 ? n : 0);
    std::vector<double> dotSums(width), dotCorrections(width), p(width);
    for (Index j = 0; j < n; ++j) {
      KBNSum sq;
      for (Index i = 0; i < m; ++i) sq.add(W[i * n + j] * W[i * n + j]);
      const double d = std::sqrt(sq.value());
      mutable_::unsafeWrite(r, j, j, d);
      for (Index i = 0; i < m; ++i) W[i * n + j] = W[i * n + j] / d;
      // The projections on column j of every later column depend only on column j and
      // that column, so they are summed together, row by row, each over increasing i;
      // then every later column is updated. Same operations in the same order per
      // element as one column at a time, reading the store along its rows.
      std::fill(dotSums.begin(), dotSums.end(), 0.0);
      std::fill(dotCorrections.begin(), dotCorrections.end(), 0.0);
      for (Index i = 0; i < m; ++i) {
        const double* rowI = W + i * n;
        detail::addScaledTerms(dotSums.data() + j + 1, dotCorrections.data() + j + 1, rowI[j], rowI + j + 1, n - j - 1);
      }
      for (Index jj = j + 1; jj < n; ++jj) {
        p[jj] = dotSums[jj] + dotCorrections[jj];
        mutable_::unsafeWrite(r, j, jj, p[jj]);
      }
      for (Index i = 0; i < m; ++i) {
        double* rowI = W + i * n;
        const double wij = rowI[j];
        for (Index jj = j + 1; jj < n; ++jj) rowI[jj] = rowI[jj] - p[jj] * wij;
      }
    }
    return std::pair{mutable_::unsafeFreeze(w), mutable_::unsafeFreeze(r)};
  });
}

}  // namespace gridmath
