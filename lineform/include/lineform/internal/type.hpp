#pragma once
// The type module re-exports the document model, which lives in the library namespace itself.
#include "lineform/internal.hpp"

namespace lineform::internal {
namespace type = ::lineform;
}  // namespace lineform::internal
