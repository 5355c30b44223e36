#pragma once
// The two primitives: offer a deferred value to idle capabilities, or evaluate one first.
#include "base/lazy.hpp"
#include "rt/spark.hpp"

namespace parallel {

/// `par x y`: sparks x and yields y.
template <class T, class B>
B par(const base::Lazy<T>& x, B y) {
  rt::spark(x);
  return y;
}
/// `pseq x y`: evaluates x to head form, then yields y.
template <class T, class B>
B pseq(const base::Lazy<T>& x, B y) {
  (void)x.force();
  return y;
}

}  // namespace parallel
