#pragma once
// Text encodings of handles and the locale conversion of C strings.
//
// The locale encoding is read once from the environment (LC_ALL, LC_CTYPE, LANG) without touching
// the process's current locale. UTF-8 and ISO-8859-1 are supported; the C and POSIX locales (and
// any other codeset) are taken as UTF-8, so a program started without a locale still reads and
// writes UTF-8 rather than failing on every non-ASCII character.
#include <string>
#include <string_view>

#include "base/export.hpp"
#include "base/show.hpp"

namespace rt {

/// A character encoding of a text handle.
class FAMILY_EXPORT TextEncoding {
 public:
  enum class Kind { Utf8, Latin1 };
  constexpr explicit TextEncoding(Kind k) noexcept : kind_(k) {}
  constexpr Kind kind() const noexcept { return kind_; }
  /// "UTF-8" or "ISO-8859-1".
  std::string_view name() const noexcept;
  bool operator==(const TextEncoding&) const noexcept = default;

 private:
  Kind kind_;
};

/// UTF-8.
inline constexpr TextEncoding utf8{TextEncoding::Kind::Utf8};
/// ISO-8859-1: one byte per character, U+0000 to U+00FF.
inline constexpr TextEncoding latin1{TextEncoding::Kind::Latin1};

/// The encoding of the process's locale (see above).
FAMILY_EXPORT TextEncoding localeEncoding();

/// Encodes a string for C in the locale encoding. The code points U+DC80 to U+DCFF stand for the
/// bytes 0x80 to 0xFF that decodeCString could not decode, so a decoded string encodes back to the
/// same bytes. Raises IOError (InvalidArgument, operation "encodeCString") for a NUL, which C
/// would silently cut the string at, and for a character the encoding cannot carry.
FAMILY_EXPORT std::string encodeCString(std::u32string_view s);
/// Decodes bytes from C in the locale encoding; a byte that is no part of a well-formed
/// character becomes U+DC00 plus the byte, so nothing is lost.
FAMILY_EXPORT std::u32string decodeCString(std::string_view bytes);

}  // namespace rt

template <>
struct base::Show<rt::TextEncoding> {
  static void showsPrec(int, const rt::TextEncoding& e, std::string& out) { out.append(e.name()); }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace rt {
using base::operator<<;
}
