/*
 * Builds matrices from vectors, lists, rows or columns, takes them apart again, and computes
 * transposes, norms, products and powers. Operations that fill new elements size the result with
 * elementCount, get a store from allocateStore, write it while they alone hold it, and then wrap
 * it through fresh. Rows and the flat vector are handed out as views of the same store, whereas
 * columns are copied because their elements are not adjacent. Products end in multiplyOn, which
 * picks one of three cores that share a signature.
 */
#include "gridmath/matrix.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/exception.hpp"
#include "product.hpp"

namespace gridmath {

namespace {
// Takes over the store without testing it: n must be both r * c and the number of elements
// allocated.
Matrix fresh(Index r, Index c, std::shared_ptr<double[]> store, Index n) {
  return Matrix(r, c, Vector(std::move(store), 0, n));
}
}  // namespace

// Guards code that reads through raw pointers. A vector longer than needed passes: 2 x 3 accepts 7
// elements and rejects 5.
void requireElements(const Vector& v, Index rows, Index cols) {
  Index n;
  if (rows < 0 || cols < 0 || __builtin_mul_overflow(rows, cols, &n) || n > v.length())
    sliceError(0, rows * cols, v.length());
}

void negativeDimensions(Index r, Index c) {
  base::error("negative matrix dimensions (" + std::to_string(r) + "," + std::to_string(c) + ")");
}

Matrix fromVector(Index r, Index c, Vector v) {
  // Signs are tested before the product, since -2 x -3 would otherwise match a vector of 6
  // elements.
  if (r < 0 || c < 0) negativeDimensions(r, c);
  Index n;
  if (__builtin_mul_overflow(r, c, &n) || n != v.length()) base::error("input size mismatch");
  return Matrix(r, c, std::move(v));
}

Matrix fromList(Index r, Index c, const std::vector<double>& xs) { return fromVector(r, c, Vector(xs)); }

Matrix fromRows(const std::vector<Vector>& rows) {
  if (rows.empty()) base::error("Statistics.Matrix.fromRows: empty list of rows!");
  const Index nCol = rows.front().length();
  for (const Vector& r : rows)
    if (r.length() != nCol) base::error("Statistics.Matrix.fromRows: row sizes do not match");
  if (nCol == 0) base::error("Statistics.Matrix.fromRows: zero columns in matrix");
  const Index nRow = static_cast<Index>(rows.size());
  const Index n = elementCount(nRow, nCol);
  auto store = allocateStore(n);
  double* out = store.get();
  // std::copy returns the position after the last element written, which is where the next row
  // starts.
  for (const Vector& r : rows) out = std::copy(r.begin(), r.end(), out);
  return fresh(nRow, nCol, std::move(store), n);
}

Matrix fromRowLists(const std::vector<std::vector<double>>& rows) {
  std::vector<Vector> vs;
  vs.reserve(rows.size());
  for (const auto& r : rows) vs.emplace_back(r);
  return fromRows(vs);
}

// The columns are laid out as rows first, so uneven or empty input fails with the messages of
// fromRows.
Matrix fromColumns(const std::vector<Vector>& columns) { return transpose(fromRows(columns)); }

Matrix diag(const Vector& v) {
  const Index n = v.length();
  const Index count = elementCount(n, n);
  auto store = allocateStore(count);
  // The store arrives filled with 0.0, so only the diagonal is written: indices 0, 4 and 8 for n =
  // 3.
  for (Index i = 0; i < n; ++i) store[i * n + i] = v[i];
  return fresh(n, n, std::move(store), count);
}

Matrix ident(Index n) {
  // A negative n gives the 0 x 0 matrix, not an error.
  const Index size = std::max<Index>(n, 0);
  return diag(Vector(allocateStore(size, 1.0), 0, size));
}

const Vector& toVector(const Matrix& m) { return m._vector(); }

std::vector<double> toList(const Matrix& m) { return m._vector().toList(); }

std::vector<Vector> toRows(const Matrix& m) {
  std::vector<Vector> out;
  const Vector& v = m._vector();
  // Without columns the loop below would never advance, so such a matrix yields no rows, whatever
  // its row count.
  if (v.length() == 0 || m.cols() <= 0) return out;
  for (Index start = 0; start < v.length(); start += m.cols()) out.push_back(v.slice(start, m.cols()));
  return out;
}

std::vector<std::vector<double>> toRowLists(const Matrix& m) {
  std::vector<std::vector<double>> out;
  for (const Vector& r : toRows(m)) out.push_back(r.toList());
  return out;
}

std::vector<Vector> toColumns(const Matrix& m) { return toRows(transpose(m)); }

std::pair<Index, Index> dimension(const Matrix& m) { return {m.rows(), m.cols()}; }

double center(const Matrix& m) {
  if (m._vector().length() == 0) base::error("Statistics.Matrix.center: matrix without elements");
  // With an even size this is the later of the two middle positions: 4 x 4 reads index 2 * 4 + 2 =
  // 10, 3 x 3 reads index 4.
  return m._vector().at(m.rows() / 2 * m.cols() + m.cols() / 2);
}

Vector row(const Matrix& m, Index i) {
  Index start;
  if (__builtin_mul_overflow(i, m.cols(), &start)) sliceError(i, m.cols(), m._vector().length());
  return m._vector().slice(start, m.cols());
}

// j is not compared with the column count; only the index in the whole vector is checked. For a
// full 2 x 3 matrix, j = 3 reads index 3 for the first row and fails at index 6 for the second.
Vector column(const Matrix& m, Index j) {
  const Vector& v = m._vector();
  return Vector::generate(m.rows(), [&](Index k) {
    Index at;
    if (__builtin_mul_overflow(k, m.cols(), &at) || __builtin_add_overflow(at, j, &at)) indexError(j, v.length());
    return v.at(at);
  });
}

bool hasNaN(const Matrix& m) {
  const Vector& v = m._vector();
  return std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); });
}

Matrix transpose(const Matrix& m) {
  const Index r = m.rows(), c = m.cols();
  const Index n = elementCount(r, c);
  auto store = allocateStore(n);
  requireElements(m._vector(), r, c);
  const double* src = m._vector().data();
  // Walks the source row by row and scatters, which touches both stores in order of rows;
  // element t of the result is source element (t / r) + c * (t % r).
  for (Index i = 0; i < r; ++i)
    for (Index j = 0; j < c; ++j) store[j * r + i] = src[i * c + j];
  return fresh(c, r, std::move(store), n);
}

double norm(const Vector& v) {
  KBNSum sum;
  for (double x : v) sum.add(x * x);
  return std::sqrt(sum.value());
}

Vector multiplyV(const Matrix& m, const Vector& v) {
  if (m.cols() != v.length())
    base::error("matrix/vector unconformable (" + std::to_string(m.cols()) + "," + std::to_string(v.length()) + ")");
  return Vector::generate(m.rows(), [&](Index i) {
    const Vector r = row(m, i);
    KBNSum sum;
    for (Index j = 0; j < r.length(); ++j) sum.add(r[j] * v[j]);
    return sum.value();
  });
}

detail::ProductPath detail::widestProductPath() noexcept {
  static const ProductPath widest = [] {
    __builtin_cpu_init();
    // Tested from widest to narrowest, as a processor with AVX-512 also reports AVX2.
    if (__builtin_cpu_supports("avx512f")) return ProductPath::avx512;
    if (__builtin_cpu_supports("avx2")) return ProductPath::avx2;
    return ProductPath::baseline;
  }();
  return widest;
}

Matrix detail::multiplyOn(ProductPath path, const Matrix& a, const Matrix& b) {
  const Index r = a.rows(), c1 = a.cols(), r2 = b.rows(), c2 = b.cols();
  const Index n = elementCount(r, c2);
  auto store = allocateStore(n);
  if (n == 0) return fresh(r, c2, std::move(store), n);
  // Differing inner sizes are not rejected: the sums stop at the shorter one, so 2 x 3 times 2 x 2
  // uses k = 0 and 1 only. At depth 0 every element is an empty sum, 0.0.
  const Index depth = std::min(c1, r2);
  // Only a matrix built around a short vector can fail these.
  requireElements(a._vector(), r, c1);
  // Only the first depth rows of b are read, so only those must be present.
  requireElements(b._vector(), depth, c2);
  // Each result element is its own compensated sum over k in increasing order; the cores
  // hold a tile of them in registers while k runs, reading b's columns packed by the tile's
  // width, with the same additions in the same order.
  const ProductCore core = path == ProductPath::avx512 ? productAvx512
                           : path == ProductPath::avx2 ? productAvx2
                                                       : productSse2;
  // One panel of b at a time is packed here. The AVX cores use all 16 doubles per k, the SSE2 core
  // 8; the minimum of one row keeps the buffer non-empty at depth 0.
  std::vector<double> pack(static_cast<std::size_t>(std::max<Index>(depth, 1) * productPackWidth));
  core(a._vector().data(), b._vector().data(), store.get(), r, c1, depth, c2, pack.data());
  return fresh(r, c2, std::move(store), n);
}

Matrix multiply(const Matrix& a, const Matrix& b) { return detail::multiplyOn(detail::widestProductPath(), a, b); }

Matrix power(const Matrix& m, std::int64_t n) {
  if (n < 1) base::error("Statistics.Matrix.power: exponent must be at least 1, got " + std::to_string(n));
  // The bits of n from the top: each one squares, each set bit then multiplies by m,
  // which is the halving recursion unrolled, with the same products in the same order.
  int top = 63 - __builtin_clzll(static_cast<unsigned long long>(n));
  Matrix result = m;
  // The top bit is already covered by starting from m. For n = 13 (binary 1101) the powers run 2,
  // 3, 6, 12, 13; for n = 1 the loop is skipped and the result shares m's store.
  for (int bit = top - 1; bit >= 0; --bit) {
    result = multiply(result, result);
    if ((n >> bit) & 1) result = multiply(result, m);
  }
  return result;
}

}  // namespace gridmath
