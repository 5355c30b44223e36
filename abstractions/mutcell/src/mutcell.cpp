// The variables are templates in the header; this unit checks that it stands alone and
// instantiates the common reference instances once.
#include "mutcell/mutcell.hpp"

namespace mutcell {
template struct HasGetter<rt::IORef<int>>;
template struct HasSetter<rt::IORef<int>, int>;
}  // namespace mutcell
