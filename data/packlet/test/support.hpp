/*
 * Test helpers that copy raw bytes out of a ShortText and into one.
 */
#pragma once
#include <string>
#include <string_view>

#include "packlet/internal.hpp"

namespace packlet::test {
inline std::string bytes(const ShortText& t) { return std::string(t.view()); }
// Skips validation, so malformed bytes are kept as given.
inline ShortText utf8(std::string_view s) { return ShortText::copyUnchecked(s.data(), s.size()); }
}  // namespace packlet::test
