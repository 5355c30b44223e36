// Optional values of the common element types and the common pairs (see
// binary/detail/common_instances.hpp).
#include "binary/binary.hpp"

#define BINARY_DETAIL_DEFINE_OPTIONAL(S) BINARY_DETAIL_OPTIONAL_INSTANCES(, S)
#define BINARY_DETAIL_DEFINE_PAIR(P) BINARY_DETAIL_PAIR_INSTANCES(, P)
BINARY_DETAIL_DIRECT_ELEMENTS(BINARY_DETAIL_DEFINE_OPTIONAL)
BINARY_DETAIL_COMMON_PAIRS(BINARY_DETAIL_DEFINE_PAIR)
