#include "hopseq/detail/tree.hpp"

#include "base/exception.hpp"

namespace hopseq::detail {

void throwEmptyHead() { base::errorAt("Data.Hopseq.head: empty Hopseq", "Data.Hopseq.Internal"); }
void throwNegativeMultiplier() { base::errorAt("Data.Hopseq.stimes: negative multiplier", "Data.Hopseq.Internal"); }
void throwEmptyTail() { base::errorAt("Data.Hopseq.tail: empty Hopseq", "Data.Hopseq.Internal"); }

}  // namespace hopseq::detail

namespace hopseq::detail {
void throwEmptyNonEmptyList() {
  base::errorAt("Data.Hopseq.DNonEmpty.fromList: empty list", "Data.Hopseq.DNonEmpty.Internal");
}
}  // namespace hopseq::detail
