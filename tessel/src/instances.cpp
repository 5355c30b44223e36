/*
 * Expands the character instance macro for std::u32string_view, base::ByteString and base::Text,
 * and the code point macro once.
 */
#include "tessel/instances.hpp"
#include "tessel/frontend.hpp"

namespace tessel {
TESSEL_CHAR_INSTANCES(, std::u32string_view)
TESSEL_CODE_POINT_INSTANCES()
TESSEL_CHAR_INSTANCES(, base::ByteString)
TESSEL_CHAR_INSTANCES(, base::Text)
}  // namespace tessel
