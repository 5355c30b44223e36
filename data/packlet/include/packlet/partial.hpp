#pragma once
// Accessors that raise base::ErrorCall where the total ones answer absent.
#include <cstdint>

#include "base/export.hpp"
#include "packlet/internal.hpp"

namespace packlet::partial {

/// The first character; raises "head: empty ShortText".
FAMILY_EXPORT char32_t head(const ShortText& t);
/// All but the first character; raises "tail: empty ShortText".
FAMILY_EXPORT ShortText tail(const ShortText& t);
/// All but the last character; raises "init: empty ShortText".
FAMILY_EXPORT ShortText init(const ShortText& t);
/// The last character; raises "last: empty ShortText".
FAMILY_EXPORT char32_t last(const ShortText& t);
/// The character at i; raises "index: not within ShortText".
FAMILY_EXPORT char32_t index(const ShortText& t, std::int64_t i);

}  // namespace packlet::partial
