// The scalar defaults, instantiated once here so users link them from the library.
#include "presetval/internal.hpp"

namespace presetval {

#define PRESETVAL_INSTANTIATE_(T) template T def<T>();
PRESETVAL_SCALAR_TYPES_(PRESETVAL_INSTANTIATE_)
#undef PRESETVAL_INSTANTIATE_

}  // namespace presetval
