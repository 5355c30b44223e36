/*
 * Allocates the shared arrays behind vectors, checks sizes and ranges, and turns violations into
 * errors that carry the offending numbers. Counts are tested before memory is requested, and a
 * slice is a new offset and length over the same store, so it copies no elements.
 */
#include "gridmath/vector.hpp"

#include <algorithm>
#include <string>

#include "base/exception.hpp"
#include "base/int128.hpp"

namespace gridmath {

namespace {
std::string decimal(base::Int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  // Negated as unsigned, since the most negative 128-bit value has no positive signed counterpart.
  base::UInt128 u = negative ? -static_cast<base::UInt128>(v) : static_cast<base::UInt128>(v);
  std::string digits;
  for (; u != 0; u /= 10) digits.push_back(static_cast<char>('0' + static_cast<int>(u % 10)));
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

[[noreturn]] void tooLarge(base::Int128 n) { base::error("Primitive.basicUnsafeNew: length too large: " + decimal(n)); }
}  // namespace

std::shared_ptr<double[]> allocateStore(Index n, double fill) {
  if (n < 0) base::error("negative length: " + std::to_string(n));
  if (n > kMaxElements) tooLarge(n);
  auto store = std::make_shared_for_overwrite<double[]>(static_cast<std::size_t>(n));
  std::fill_n(store.get(), n, fill);
  return store;
}

Index elementCount(Index r, Index c) {
  // Non-positive dimensions count as empty here, so a caller that must reject negative ones has to
  // test them itself.
  if (r <= 0 || c <= 0) return 0;
  Index n;
  // Redone in 128 bits so the message shows the true count: 2^40 by 2^40 reports 2^80.
  if (__builtin_mul_overflow(r, c, &n)) tooLarge(static_cast<base::Int128>(r) * c);
  return n;
}

void indexError(Index i, Index n) {
  base::error("index out of bounds " + std::string("(") + std::to_string(i) + "," + std::to_string(n) + ")");
}

void sliceError(Index start, Index len, Index n) {
  base::error("invalid slice (" + std::to_string(start) + "," + std::to_string(len) + "," + std::to_string(n) + ")");
}

Vector::Vector(const std::vector<double>& xs) {
  const Index n = static_cast<Index>(xs.size());
  auto store = allocateStore(n);
  std::copy(xs.begin(), xs.end(), store.get());
  *this = Vector(std::move(store), 0, n);
}

Vector Vector::slice(Index start, Index len) const {
  Index end;
  // The overflow test comes before end is compared, because a wrapped sum could pass as in range.
  if (start < 0 || len < 0 || __builtin_add_overflow(start, len, &end) || end > length_)
    sliceError(start, len, length_);
  return Vector(store_, offset_ + start, len);
}

bool operator==(const Vector& a, const Vector& b) {
  if (a.length_ != b.length_) return false;
  // Elements compare by IEEE rules: 0.0 equals -0.0, and a vector holding NaN differs even from
  // itself.
  for (Index k = 0; k < a.length_; ++k)
    if (!(a[k] == b[k])) return false;
  return true;
}

}  // namespace gridmath
