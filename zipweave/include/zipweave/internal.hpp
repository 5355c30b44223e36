#pragma once
// The aligning and zipping interfaces with every instance of this library.
#include <string_view>

#include "base/export.hpp"
#include "zipweave/class.hpp"
#include "zipweave/containers.hpp"
#include "zipweave/lists.hpp"
#include "zipweave/maps.hpp"
#include "zipweave/sequence.hpp"
#include "zipweave/structural.hpp"

namespace zipweave {

/// Raises "Data.Align: internal error: " followed by `what`: a broken invariant of an instance.
[[noreturn]] FAMILY_EXPORT void oops(std::string_view what);

}  // namespace zipweave
