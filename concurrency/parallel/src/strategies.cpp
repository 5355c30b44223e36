/*
 * Explicitly instantiates Eval over Lazy<int>, which compiles its member definitions here.
 */
#include "parallel/strategies.hpp"

namespace parallel::strategies {

template struct Eval<base::Lazy<int>>;

}  // namespace parallel::strategies
