/*
 * Converts between code points and the bytes of C strings, in Latin-1 or UTF-8 as the
 * environment's locale selects. Both directions ask localeEncoding, so they agree on the encoding.
 * Bytes that are ill-formed in UTF-8 travel as code points U+DC80 to U+DCFF, which encoding turns
 * back into the same bytes.
 */
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include "base/exception.hpp"
#include "base/standard_fds.hpp"
#include "base/utf8.hpp"
#include "rt/io_encoding.hpp"

namespace rt {

std::string_view TextEncoding::name() const noexcept {
  return kind_ == Kind::Latin1 ? std::string_view("ISO-8859-1") : std::string_view("UTF-8");
}

namespace {

TextEncoding readLocaleEncoding() {
  // newlocale reads the environment without changing the process's current locale, which
  // belongs to the program. It opens the locale's files.
  locale_t loc;
  {
    base::StandardFdsReserved reserved;
    loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  }
  if (loc == static_cast<locale_t>(0)) return utf8;
  const char* cs = nl_langinfo_l(CODESET, loc);
  const bool isLatin1 = cs && (strcasecmp(cs, "ISO-8859-1") == 0 || strcasecmp(cs, "ISO8859-1") == 0);
  // `cs` points into data owned by `loc`, so the comparison above has to come before this.
  freelocale(loc);
  return isLatin1 ? latin1 : utf8;
}

[[noreturn]] void invalidChar(std::string_view why) {
  throw base::IOError(base::IOErrorType::InvalidArgument, "encodeCString", std::string(why));
}

}  // namespace

TextEncoding localeEncoding() {
  // Read once, on the first call; later changes to the environment have no effect.
  static const TextEncoding e = readLocaleEncoding();
  return e;
}

std::string encodeCString(std::u32string_view s) {
  const bool isLatin1 = localeEncoding() == latin1;
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c == 0) invalidChar("embedded NUL character");
    // Tested before either encoding, since both would reject these surrogates: 0xDCE9 becomes byte
    // 0xE9.
    if (c >= 0xDC80 && c <= 0xDCFF) {
      out.push_back(static_cast<char>(c - 0xDC00));
    } else if (isLatin1) {
      if (c > 0xFF) invalidChar("invalid character");
      out.push_back(static_cast<char>(c));
    } else {
      if (!base::isScalarValue(c)) invalidChar("invalid character");
      base::appendUtf8(out, c);
    }
  }
  return out;
}

std::u32string decodeCString(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  if (localeEncoding() == latin1) {
    // Without the cast, a signed char 0xE9 would widen to 0xFFFFFFE9 instead of U+00E9.
    for (char b : bytes) out.push_back(static_cast<unsigned char>(b));
    return out;
  }
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const base::Utf8Decoded d = base::decodeUtf8Char(p, end);
    if (d.valid) {
      out.push_back(d.codePoint);
      p += d.length;
    } else {
      // One escape per byte of the ill-formed part, so encodeCString gives the bytes back.
      for (unsigned i = 0; i < d.length; ++i) out.push_back(0xDC00 + static_cast<unsigned char>(p[i]));
      p += d.length;
    }
  }
  return out;
}

}  // namespace rt
