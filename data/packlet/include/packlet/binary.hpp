#pragma once
// The serial form of ShortText: an 8-byte big-endian byte count, then the UTF-8 bytes.
#include <vector>

#include "base/export.hpp"
#include "binary/builder.hpp"
#include "binary/class.hpp"
#include "packlet/internal.hpp"

namespace packlet {
/// A builder that copies the text's bytes into its output.
FAMILY_EXPORT binary::Builder toBuilder(const ShortText& t);
}  // namespace packlet

template <>
struct binary::Binary<packlet::ShortText> : binary::BinaryDefaults<packlet::ShortText> {
  /// The count, then the bytes.
  static Put put(const packlet::ShortText& t);
  /// Fails "Binary.get(ShortText): Invalid UTF-8 stream" on bytes that are not UTF-8.
  static Get<packlet::ShortText> get();
  /// The element count, then each text.
  static Put putList(const std::vector<packlet::ShortText>& ts);
};
