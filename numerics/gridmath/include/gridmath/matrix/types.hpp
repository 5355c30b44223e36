#pragma once
// The immutable matrix and the mutable one: row-major doubles over one store.
#include <cstdint>
#include <string>

#include "base/export.hpp"
#include "base/show.hpp"
#include "gridmath/vector.hpp"

namespace gridmath {

/// A rows x cols matrix of doubles over a shared row-major Vector: immutable, cheap to copy.
class Matrix {
 public:
  // Wraps the vector as given; the constructing operations test the length.
  Matrix(Index rows, Index cols, Vector vector) : rows_(rows), cols_(cols), vector_(std::move(vector)) {}

  Index rows() const { return rows_; }
  Index cols() const { return cols_; }
  const Vector& _vector() const { return vector_; }

  // Same shape and IEEE-equal elements, compared in index order.
  friend bool operator==(const Matrix& a, const Matrix& b) {
    return a.rows_ == b.rows_ && a.cols_ == b.cols_ && a.vector_ == b.vector_;
  }

 private:
  Index rows_;
  Index cols_;
  Vector vector_;
};

/// The aligned multi-line text: header "(r,c) ", elements with four decimals, trailing zeros
/// dropped, decimal points lined up over the whole matrix; "" for a matrix without elements.
FAMILY_EXPORT std::string debug(const Matrix& m);

class ST;
namespace mutable_ {
struct Access;
}

/// A matrix that may be changed in place, within the state thread (ST) that created it.
class MMatrix {
 public:
  MMatrix(const MMatrix&) = default;
  MMatrix& operator=(const MMatrix&) = default;

 private:
  friend struct mutable_::Access;
  MMatrix(Index rows, Index cols, MVector store) : rows_(rows), cols_(cols), store_(std::move(store)) {}
  Index rows_;
  Index cols_;
  MVector store_;
};

}  // namespace gridmath

template <>
struct base::Show<gridmath::Matrix> {
  static void showsPrec(int, const gridmath::Matrix& m, std::string& out) { out += gridmath::debug(m); }
  template <class It>
  static void showList(It first, It last, std::string& out) {
    out.push_back('[');
    for (It it = first; it != last; ++it) {
      if (it != first) out.push_back(',');
      out += gridmath::debug(*it);
    }
    out.push_back(']');
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace gridmath {
using base::operator<<;
}
