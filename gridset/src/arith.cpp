/*
 * Checked 64-bit division and increment that throw an arithmetic exception where the built-in
 * operators would be undefined.
 */
#include "gridset/detail/arith.hpp"

#include <limits>

#include "base/exception.hpp"

namespace gridset::detail {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  if (b == 0) throw base::ArithException(base::ArithException::DivideByZero);
  if (b == -1 && a == std::numeric_limits<std::int64_t>::min())
    throw base::ArithException(base::ArithException::Overflow);
  std::int64_t q = a / b;
  // Built-in division truncates toward zero, so an inexact mixed-sign quotient steps down: -7 / 2
  // gives -3, then -4.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t succ(std::int64_t a) {
  if (a == std::numeric_limits<std::int64_t>::max()) throw base::ArithException(base::ArithException::Overflow);
  return a + 1;
}

}  // namespace gridset::detail
