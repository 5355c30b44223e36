#pragma once
// std::string as UTF-8 text, on the wire as the character string of the same text.
//
// put writes the count of code points, then the UTF-8 bytes: the bytes that
// Binary<std::u32string> writes for base::fromUtf8(s). Ill-formed UTF-8 in s is written as that
// decoding gives it, each maximal ill-formed part as one U+FFFD (EF BF BD), so what is read back is
// the repaired text. get reads a character string and gives its UTF-8; a surrogate code point,
// which a character string may hold and UTF-8 cannot, comes back as U+FFFD.
#include <string>
#include <vector>

#include "base/export.hpp"
#include "binary/instances/standard.hpp"

namespace binary {

template <>
struct FAMILY_EXPORT Binary<std::string> : BinaryDefaults<std::string> {
  static Put put(const std::string& utf8);
  static Get<std::string> get();
  // The counted list form, the bytes defaultPutList writes, with each string checked once.
  static Put putList(const std::vector<std::string>& xs);
  // Exactly the bytes put writes, and their number.
  static std::size_t directSize(const std::string& utf8);
  static std::uint8_t* writeDirect(std::uint8_t* p, const std::string& utf8);
  // Reads as get does, from bytes at hand; false where get would fail or needs more bytes.
  static bool readDirect(const std::uint8_t*& p, const std::uint8_t* end, std::string& out);
};

}  // namespace binary
