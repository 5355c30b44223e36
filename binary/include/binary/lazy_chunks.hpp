#pragma once
// The few chunk-level operations on chunked byte strings that the encoder and decoder use.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/bytestring.hpp"
#include "base/export.hpp"

namespace binary {

using base::ByteString;
using base::LazyByteString;

// The first chunk and the rest, or nullopt for the empty string.
FAMILY_EXPORT std::optional<std::pair<ByteString, LazyByteString>> lazyUncons(const LazyByteString& s);
// c in front of s (nothing added for an empty c).
FAMILY_EXPORT LazyByteString lazyCons(const ByteString& c, const LazyByteString& s);
FAMILY_EXPORT LazyByteString lazyFromChunks(std::vector<ByteString> chunks);
// Every chunk, forcing the whole string.
FAMILY_EXPORT std::vector<ByteString> lazyChunks(const LazyByteString& s);
// A chunked string whose chunks come from `next` as they are consumed (false: no more).
FAMILY_EXPORT LazyByteString lazyGenerate(std::shared_ptr<std::function<bool(ByteString&)>> next);

}  // namespace binary
