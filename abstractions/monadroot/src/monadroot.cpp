// The library's instances are templates in its header; this unit checks that the header stands
// alone and gives the shared library its one object.
#include "monadroot/monadroot.hpp"
