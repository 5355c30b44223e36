/*
 * Expands the number and expression instance macros for base::Integer and double, each with an
 * empty first argument.
 */
#include "tessel/detail/number_instances.hpp"
#include "tessel/expr.hpp"
#include "tessel/instances.hpp"

namespace tessel {
TESSEL_NUMBER_INSTANCES(, base::Integer)
TESSEL_NUMBER_INSTANCES(, double)
TESSEL_EXPR_INSTANCES(, base::Integer)
TESSEL_EXPR_INSTANCES(, double)
}  // namespace tessel
