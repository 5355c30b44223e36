#pragma once
// Unboxed vectors of doubles: a view (store, offset, length) of a contiguous store. Slices
// share the store; nothing is copied when one is taken.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/export.hpp"

namespace gridmath {

using Index = std::int64_t;

class MVector;

/// The largest element count a store may have.
inline constexpr Index kMaxElements = (Index{1} << 60) - 1;

/// A fresh store of n elements, all `fill`. Raises "Primitive.basicUnsafeNew: length too large: n"
/// above kMaxElements and the negative-length error below 0.
FAMILY_EXPORT std::shared_ptr<double[]> allocateStore(Index n, double fill = 0.0);

/// r x c as an element count; a product that does not fit in 64 bits fails like an
/// oversized allocation, with the true product in the message.
FAMILY_EXPORT Index elementCount(Index r, Index c);

[[noreturn]] FAMILY_EXPORT void indexError(Index i, Index n);
[[noreturn]] FAMILY_EXPORT void sliceError(Index start, Index len, Index n);

/// An immutable slice of a shared store of doubles: copies and slices share it.
class FAMILY_EXPORT Vector {
 public:
  Vector() = default;
  Vector(std::initializer_list<double> xs) : Vector(std::vector<double>(xs)) {}
  explicit Vector(const std::vector<double>& xs);
  Vector(std::shared_ptr<const double[]> store, Index offset, Index length)
      : store_(std::move(store)), offset_(offset), length_(length) {}
  // n elements, element k is f(k), computed in index order.
  template <class F>
  static Vector generate(Index n, F&& f) {
    auto store = allocateStore(n < 0 ? 0 : n);
    for (Index k = 0; k < n; ++k) store[k] = f(k);
    return Vector(std::move(store), 0, n < 0 ? 0 : n);
  }

  Index length() const { return length_; }
  bool null() const { return length_ == 0; }
  const double* data() const { return store_ ? store_.get() + offset_ : nullptr; }
  const double* begin() const { return data(); }
  const double* end() const { return data() + length_; }
  // Unchecked element access.
  double operator[](Index i) const { return store_[offset_ + i]; }
  // Checked element access (the index error outside [0, length)).
  double at(Index i) const {
    if (static_cast<std::uint64_t>(i) >= static_cast<std::uint64_t>(length_)) indexError(i, length_);
    return (*this)[i];
  }
  // The len elements from start on, sharing the store (the slice error when they do not fit).
  Vector slice(Index start, Index len) const;
  std::vector<double> toList() const { return std::vector<double>(begin(), end()); }
  bool sharesStoreWith(const Vector& o) const { return store_ && store_ == o.store_; }

  // IEEE equality element by element: 0 == -0, NaN equals nothing.
  friend bool operator==(const Vector& a, const Vector& b);

 private:
  friend class MVector;
  std::shared_ptr<const double[]> store_;
  Index offset_ = 0;
  Index length_ = 0;
};
FAMILY_EXPORT bool operator==(const Vector& a, const Vector& b);

/// The mutable form over a store of its own; unsafeFreeze views the same store.
class MVector {
 public:
  MVector() = default;
  MVector(std::shared_ptr<double[]> store, Index offset, Index length)
      : store_(std::move(store)), offset_(offset), length_(length) {}
  Index length() const { return length_; }
  double* data() const { return store_ ? store_.get() + offset_ : nullptr; }
  double read(Index i) const { return store_[offset_ + i]; }
  void write(Index i, double x) const { store_[offset_ + i] = x; }
  Vector unsafeFreeze() const { return Vector(store_, offset_, length_); }

 private:
  std::shared_ptr<double[]> store_;
  Index offset_ = 0;
  Index length_ = 0;
};

}  // namespace gridmath
