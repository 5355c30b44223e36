#pragma once
// In-place work on matrices inside a state thread, ending with a freeze that copies nothing.
//
// Example:
//   using namespace gridmath;
//   Matrix m = runST([](ST& st) {
//     MMatrix mm = mutable_::unsafeNew(st, 2, 2);
//     mutable_::unsafeWrite(mm, 0, 1, 3.0);
//     return mutable_::unsafeFreeze(mm);
//   });
#include <functional>
#include <type_traits>
#include <utility>

#include "base/export.hpp"
#include "base/nfdata.hpp"
#include "gridmath/matrix/types.hpp"

namespace gridmath {

/// The state thread: mutable matrices are created only through it, so they stay inside the
/// scope of the runST call that owns it.
class ST {
 public:
  ST(const ST&) = delete;
  ST& operator=(const ST&) = delete;

 private:
  ST() = default;
  template <class F>
  friend auto runST(F&& f) -> std::invoke_result_t<F&, ST&>;
};

/// Runs f with a fresh state thread and gives its result.
template <class F>
auto runST(F&& f) -> std::invoke_result_t<F&, ST&> {
  ST st;
  return f(st);
}

namespace mutable_ {

struct Access {
  static MMatrix make(Index r, Index c, MVector store) { return MMatrix(r, c, std::move(store)); }
  static Index rows(const MMatrix& m) { return m.rows_; }
  static Index cols(const MMatrix& m) { return m.cols_; }
  static const MVector& store(const MMatrix& m) { return m.store_; }
};

/// r x c elements, all x (none when the product is not positive).
FAMILY_EXPORT MMatrix replicate(ST& st, Index r, Index c, double x);
/// A block copy of m's elements; later writes leave m alone.
FAMILY_EXPORT MMatrix thaw(ST& st, const Matrix& m);
/// A view of mm's store; mm must not be written afterwards.
FAMILY_EXPORT Matrix unsafeFreeze(const MMatrix& mm);
/// r x c elements, all 0.0; negative counts fail with fixed messages.
FAMILY_EXPORT MMatrix unsafeNew(ST& st, Index r, Index c);

/// Element access in place, not bounds-checked.
inline double unsafeRead(const MMatrix& mm, Index i, Index j) {
  return Access::store(mm).read(i * Access::cols(mm) + j);
}
inline void unsafeWrite(const MMatrix& mm, Index i, Index j, double x) {
  Access::store(mm).write(i * Access::cols(mm) + j, x);
}
template <class F>
void unsafeModify(const MMatrix& mm, Index i, Index j, F&& f) {
  const Index k = i * Access::cols(mm) + j;
  const MVector& v = Access::store(mm);
  v.write(k, f(v.read(k)));
}

[[noreturn]] FAMILY_EXPORT void rowOutOfBounds();
[[noreturn]] FAMILY_EXPORT void columnOutOfBounds();

/// k applied to the store and the index of (i, j), after testing i then j.
template <class K>
decltype(auto) bounds(const MMatrix& mm, Index i, Index j, K&& k) {
  if (i < 0 || i >= Access::rows(mm)) rowOutOfBounds();
  if (j < 0 || j >= Access::cols(mm)) columnOutOfBounds();
  return k(Access::store(mm), i * Access::cols(mm) + j);
}
template <class K>
decltype(auto) unsafeBounds(const MMatrix& mm, Index i, Index j, K&& k) {
  return k(Access::store(mm), i * Access::cols(mm) + j);
}

/// f of a view of mm's current contents, evaluated deeply (base::rnf) before returning, so
/// later writes to mm do not reach the result, deferred parts included (unless f returns
/// the view itself).
template <class F>
auto immutably(const MMatrix& mm, F&& f) -> std::invoke_result_t<F&, const Matrix&> {
  const Matrix view = unsafeFreeze(mm);
  auto result = f(view);
  base::rnf(result);
  return result;
}

}  // namespace mutable_
}  // namespace gridmath
