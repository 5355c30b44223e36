#pragma once
// Alias name of a module of this library: nothing of its own, the real header plus a namespace alias.
#include "lineform/internal/type.hpp"

// Every module of this library also answers to a name under the `doc` prefix below; one alias
// of the whole library namespace gives all of them, since the module namespaces nest alike.
namespace lineform::data::text::linecast {
namespace doc = ::lineform;
}  // namespace lineform::data::text::linecast
