/*
 * Raises the errors of the header templates, which test for the failing case themselves before
 * calling in; nothing here checks a condition.
 */
#include "hopseq/detail/tree.hpp"

#include <string>

#include "base/exception.hpp"

namespace hopseq::detail {

void throwEmptyHead() { base::errorAt("Data.Hopseq.head: empty Hopseq", "Data.Hopseq.Internal"); }
void throwNegativeMultiplier() { base::errorAt("Data.Hopseq.stimes: negative multiplier", "Data.Hopseq.Internal"); }
// Called while a deferred list is being read, not when `some` or `many` builds it; op "some" gives
// "Data.Hopseq.some: endless for a non-empty argument".
void throwEndless(const char* op) {
  base::error(std::string("Data.Hopseq.") + op + ": endless for a non-empty argument");
}
void throwEmptyTail() { base::errorAt("Data.Hopseq.tail: empty Hopseq", "Data.Hopseq.Internal"); }

}  // namespace hopseq::detail

namespace hopseq::detail {
void throwEmptyNonEmptyList() {
  base::errorAt("Data.Hopseq.DNonEmpty.fromList: empty list", "Data.Hopseq.DNonEmpty.Internal");
}
}  // namespace hopseq::detail
