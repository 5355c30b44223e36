#include "hopseq/detail/tree.hpp"

#include "base/exception.hpp"

namespace hopseq::detail {

void throwEmptyHead() { base::errorAt("Data.Hopseq.head: empty Hopseq", "Data.Hopseq.Internal"); }
void throwNegativeMultiplier() { base::errorAt("Data.Hopseq.stimes: negative multiplier", "Data.Hopseq.Internal"); }
void throwEmptyTail() { base::errorAt("Data.Hopseq.tail: empty Hopseq", "Data.Hopseq.Internal"); }

}  // namespace hopseq::detail
