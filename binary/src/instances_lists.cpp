// Lists of the common element types (see binary/detail/common_instances.hpp).
#include "binary/binary.hpp"

#define BINARY_DETAIL_DEFINE_LIST(S) BINARY_DETAIL_LIST_INSTANCES(, S)
BINARY_DETAIL_COMMON_ELEMENTS(BINARY_DETAIL_DEFINE_LIST)
