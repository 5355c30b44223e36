#pragma once
// The quoted display of characters and strings, shared by the character parsers and the error
// pool (which shows an unexpected character only when an error is built).
#include <memory>
#include <string>
#include <string_view>

#include "base/export.hpp"

namespace tessel {

/// The quoted display of a string ("...") and of a character ('.'), with escapes.
FAMILY_EXPORT std::u32string showQuotedString(std::u32string_view s);
FAMILY_EXPORT std::u32string showQuotedChar(char32_t c);
/// The message text of an unexpected character: its quoted display, shared for ASCII.
FAMILY_EXPORT std::shared_ptr<const std::u32string> unexpectedCharText(char32_t c);

}  // namespace tessel
