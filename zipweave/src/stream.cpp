/*
 * Combines size hints by maximum or minimum, and raises the error for too deeply nested streams.
 */
#include <algorithm>

#include "zipweave/stream.hpp"

#include "base/exception.hpp"

namespace zipweave {

void detail::throwStreamTooDeep() { base::error("zipweave: stream nested too deep for this thread's stack"); }

SizeHint larger(SizeHint a, SizeHint b) {
  if (a.kind == SizeHint::Unknown || b.kind == SizeHint::Unknown) return {SizeHint::Unknown, 0};
  // Exact only if both are: exact 3 and at most 5 give at most 5.
  const SizeHint::Kind k = a.kind == SizeHint::Exact && b.kind == SizeHint::Exact ? SizeHint::Exact : SizeHint::Max;
  return {k, std::max(a.n, b.n)};
}

SizeHint smaller(SizeHint a, SizeHint b) {
  if (a.kind == SizeHint::Exact && b.kind == SizeHint::Exact) return {SizeHint::Exact, std::min(a.n, b.n)};
  if (a.kind == SizeHint::Unknown && b.kind == SizeHint::Unknown) return {SizeHint::Unknown, 0};
  // One known side still bounds the minimum: unknown and exact 4 give at most 4.
  if (a.kind == SizeHint::Unknown) return {SizeHint::Max, b.n};
  if (b.kind == SizeHint::Unknown) return {SizeHint::Max, a.n};
  return {SizeHint::Max, std::min(a.n, b.n)};
}

}  // namespace zipweave
