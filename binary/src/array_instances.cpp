#include "binary/instances/array.hpp"
#include "binary/instances/fixed.hpp"
// With the common instances declared extern, this file uses the copies instances_*.cpp export
// rather than building hidden ones of its own.
#include "binary/binary.hpp"

namespace binary {

namespace detail {
void negativeRangeSize() { base::error("Negative range size"); }
void undefinedArrayElement() { base::error("(Array.!): undefined array element"); }
void arrayIndexOutOfRange() { base::error("Ix.index: index out of range"); }
}  // namespace detail

}  // namespace binary
