#include "tessel/expr.hpp"
#include "tessel/instances.hpp"

namespace tessel {
TESSEL_EXPR_INSTANCES(, base::Integer)
TESSEL_EXPR_INSTANCES(, double)
}  // namespace tessel
