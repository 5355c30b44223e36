#pragma once
// UUID: a 128-bit identifier held as two words, with its field, word, text and byte views: the
// value and its text forms (idmint/uuid.hpp) with the byte-string and Text forms, and the
// kernel's reading and hashing operations over it.
#include <optional>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "base/hashable.hpp"
#include "base/read.hpp"
#include "base/text.hpp"
#include "idmint/uuid.hpp"

namespace idmint {

// ---- byte-string and Text forms ---------------------------------------------------------------
FAMILY_EXPORT base::Text toText(const UUID& u);
FAMILY_EXPORT std::optional<UUID> fromText(const base::Text& t);
FAMILY_EXPORT base::ByteString toASCIIBytes(const UUID& u);
FAMILY_EXPORT std::optional<UUID> fromASCIIBytes(const base::ByteString& b);
FAMILY_EXPORT base::LazyByteString toLazyASCIIBytes(const UUID& u);
/// Reads chunks only until the total length is known to differ from 36.
FAMILY_EXPORT std::optional<UUID> fromLazyASCIIBytes(const base::LazyByteString& b);
/// The 16 bytes as one chunk.
FAMILY_EXPORT base::LazyByteString toByteString(const UUID& u);
/// Absent unless exactly 16 bytes (at most 17 are looked at).
FAMILY_EXPORT std::optional<UUID> fromByteString(const base::LazyByteString& b);

}  // namespace idmint
