/*
 * Raises internal errors by handing base::error the message behind a fixed prefix.
 */
#include <string>
#include <string_view>

#include "base/exception.hpp"
#include "zipweave/internal.hpp"

namespace zipweave {

void oops(std::string_view what) { base::error("Data.Align: internal error: " + std::string(what)); }

}  // namespace zipweave
