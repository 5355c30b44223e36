#pragma once
// The public face of short text: the value and its operations, with the thin compositions
// callers reach for by their list names.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "packlet/internal.hpp"

namespace packlet {

/// The same as fromString.
inline ShortText pack(std::u32string_view s) { return fromString(s); }
/// The same as toString.
inline std::u32string unpack(const ShortText& t) { return toString(t); }
/// The first n code points.
inline ShortText take(std::int64_t n, const ShortText& t) { return splitAt(n, t).first; }
/// All but the first n code points.
inline ShortText drop(std::int64_t n, const ShortText& t) { return splitAt(n, t).second; }
/// The last n code points.
inline ShortText takeEnd(std::int64_t n, const ShortText& t) { return splitAtEnd(n, t).second; }
/// All but the last n code points.
inline ShortText dropEnd(std::int64_t n, const ShortText& t) { return splitAtEnd(n, t).first; }

}  // namespace packlet
