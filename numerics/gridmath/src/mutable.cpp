/*
 * Creates mutable matrices, each over a newly allocated store at offset 0, and turns them back
 * into immutable ones by sharing that store.
 */
#include "gridmath/matrix/mutable.hpp"

#include <algorithm>

#include "base/exception.hpp"
#include "gridmath/matrix.hpp"

namespace gridmath::mutable_ {

void rowOutOfBounds() { base::error("row out of bounds"); }
void columnOutOfBounds() { base::error("column out of bounds"); }

MMatrix replicate(ST&, Index r, Index c, double x) {
  if (r < 0 || c < 0) negativeDimensions(r, c);
  const Index n = elementCount(r, c);
  return Access::make(r, c, MVector(allocateStore(n, x), 0, n));
}

// Copies just the elements m's vector views, so thawing a slice of a larger store does not carry
// the rest along.
MMatrix thaw(ST&, const Matrix& m) {
  const Vector& v = m._vector();
  auto store = allocateStore(v.length());
  std::copy(v.begin(), v.end(), store.get());
  return Access::make(m.rows(), m.cols(), MVector(std::move(store), 0, v.length()));
}

Matrix unsafeFreeze(const MMatrix& mm) {
  return Matrix(Access::rows(mm), Access::cols(mm), Access::store(mm).unsafeFreeze());
}

MMatrix unsafeNew(ST&, Index r, Index c) {
  // Tested before elementCount, because two negative counts would multiply to a positive size.
  if (r < 0) base::error("Statistics.Matrix.Mutable.unsafeNew: negative number of rows");
  if (c < 0) base::error("Statistics.Matrix.Mutable.unsafeNew: negative number of columns");
  const Index n = elementCount(r, c);
  return Access::make(r, c, MVector(allocateStore(n), 0, n));
}

}  // namespace gridmath::mutable_
