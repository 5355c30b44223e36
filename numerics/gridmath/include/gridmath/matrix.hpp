#pragma once
// Building, taking apart, reading, mapping and multiplying matrices. Results are new values;
// arguments are never changed; slices share their argument's store.
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/export.hpp"
#include "gridmath/matrix/mutable.hpp"
#include "gridmath/matrix/types.hpp"
#include "gridmath/vector.hpp"

namespace gridmath {

// ---- construction ----
/// An r x c matrix over v in row-major order; v must hold exactly r x c elements.
FAMILY_EXPORT Matrix fromVector(Index r, Index c, Vector v);
/// fromVector of a list of elements.
FAMILY_EXPORT Matrix fromList(Index r, Index c, const std::vector<double>& xs);
/// The matrix of these rows: at least one, all of one non-zero length.
FAMILY_EXPORT Matrix fromRows(const std::vector<Vector>& rows);
FAMILY_EXPORT Matrix fromRowLists(const std::vector<std::vector<double>>& rows);
FAMILY_EXPORT Matrix fromColumns(const std::vector<Vector>& columns);

[[noreturn]] FAMILY_EXPORT void negativeDimensions(Index r, Index c);
/// Fails with the slice error unless v holds at least rows x cols elements.
FAMILY_EXPORT void requireElements(const Vector& v, Index rows, Index cols);

/// Element (i, j) is f(i, j), computed once each in row-major order.
template <class F>
Matrix generate(Index r, Index c, F&& f) {
  if (r < 0 || c < 0) negativeDimensions(r, c);
  const Index n = elementCount(r, c);
  auto store = allocateStore(n);
  for (Index t = 0; t < n; ++t) store[t] = f(t / c, t % c);
  return Matrix(r, c, Vector(std::move(store), 0, n));
}

/// Symmetric n x n: f is called for i <= j only, row by row, and mirrored.
template <class F>
Matrix generateSym(Index n, F&& f) {
  return runST([&](ST& st) {
    const MMatrix mm = mutable_::unsafeNew(st, n, n);
    for (Index i = 0; i < n; ++i) {
      mutable_::unsafeWrite(mm, i, i, f(i, i));
      for (Index j = i + 1; j < n; ++j) {
        const double v = f(i, j);
        mutable_::unsafeWrite(mm, i, j, v);
        mutable_::unsafeWrite(mm, j, i, v);
      }
    }
    return mutable_::unsafeFreeze(mm);
  });
}

/// The n x n identity matrix.
FAMILY_EXPORT Matrix ident(Index n);
/// The square matrix with v on its diagonal and zeros elsewhere.
FAMILY_EXPORT Matrix diag(const Vector& v);

// ---- conversion ----
/// The elements in row-major order, and the same cut into rows or columns.
FAMILY_EXPORT const Vector& toVector(const Matrix& m);
FAMILY_EXPORT std::vector<double> toList(const Matrix& m);
FAMILY_EXPORT std::vector<Vector> toRows(const Matrix& m);
FAMILY_EXPORT std::vector<std::vector<double>> toRowLists(const Matrix& m);
FAMILY_EXPORT std::vector<Vector> toColumns(const Matrix& m);

// ---- shape, access, mapping ----
/// (rows, columns).
FAMILY_EXPORT std::pair<Index, Index> dimension(const Matrix& m);
/// The element at (rows / 2, columns / 2); a matrix without elements fails.
FAMILY_EXPORT double center(const Matrix& m);
/// Row i and column j, bounds-checked.
FAMILY_EXPORT Vector row(const Matrix& m, Index i);
FAMILY_EXPORT Vector column(const Matrix& m, Index j);

/// Element (i, j), not bounds-checked.
inline double unsafeIndex(const Matrix& m, Index i, Index j) { return m._vector()[i * m.cols() + j]; }

/// k of the element store and the index of (i, j), not bounds-checked.
template <class K>
decltype(auto) unsafeBounds(K&& k, const Matrix& m, Index i, Index j) {
  return k(m._vector(), i * m.cols() + j);
}

/// k of the element store and the index of (i, j), after testing i then j.
template <class K>
decltype(auto) bounds(K&& k, const Matrix& m, Index i, Index j) {
  if (i < 0 || i >= m.rows()) mutable_::rowOutOfBounds();
  if (j < 0 || j >= m.cols()) mutable_::columnOutOfBounds();
  return k(m._vector(), i * m.cols() + j);
}

/// Whether some element is NaN.
FAMILY_EXPORT bool hasNaN(const Matrix& m);

/// f of every element, in row-major order.
template <class F>
Matrix map(F&& f, const Matrix& m) {
  const Vector& v = m._vector();
  return Matrix(m.rows(), m.cols(), Vector::generate(v.length(), [&](Index k) { return f(v[k]); }));
}

/// Rows as columns.
FAMILY_EXPORT Matrix transpose(const Matrix& m);

// ---- arithmetic (every sum compensated) ----

/// Kahan-Babuska-Neumaier summation: terms in the given order, value s + c at the end.
struct KBNSum {
  double s = 0.0;
  double c = 0.0;
  void add(double x) {
    const double t = s + x;
    // A NaN fails the comparison and takes the second form.
    c += std::abs(s) >= std::abs(x) ? (s - t) + x : (x - t) + s;
    s = t;
  }
  double value() const { return s + c; }
};

/// The Euclidean norm, the squares summed with compensation.
FAMILY_EXPORT double norm(const Vector& v);
/// Matrix products, each element a compensated sum.
FAMILY_EXPORT Vector multiplyV(const Matrix& m, const Vector& v);
FAMILY_EXPORT Matrix multiply(const Matrix& a, const Matrix& b);
/// m to the power n >= 1 by repeated squaring; a smaller n fails.
FAMILY_EXPORT Matrix power(const Matrix& m, std::int64_t n);

namespace detail {
/// The vector instruction sets multiply runs on; it takes the widest the processor has.
enum class ProductPath { baseline, avx2, avx512 };
/// The widest path this processor runs.
FAMILY_EXPORT ProductPath widestProductPath() noexcept;
/// multiply on a path no wider than widestProductPath(), so that tests reach every path.
FAMILY_EXPORT Matrix multiplyOn(ProductPath path, const Matrix& a, const Matrix& b);
}  // namespace detail

}  // namespace gridmath
