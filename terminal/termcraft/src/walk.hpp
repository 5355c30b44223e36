#pragma once
// The items of an output sequence, visited in order.
#include <deque>

#include "termcraft/detail/core.hpp"

namespace termcraft::detail {

/// The items of a sequence in order, one at a time, with an explicit stack (long chains of
/// appends do not grow the call stack); the sequence must be held meanwhile.
class ItemWalk {
 public:
  explicit ItemWalk(const OutP& o);
  /// The next item; null after the last.
  const TermOutputType* next();

 private:
  static constexpr std::size_t kAhead = 8;
  // In blocks: a deep chain of appends is not copied each time the stack grows.
  std::deque<const OutNode*> pending_;
};

}  // namespace termcraft::detail
