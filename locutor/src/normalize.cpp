/*
 * Brings URI text to a uniform spelling in three separate steps: letter case, needless escapes and
 * dot segments. The first two scan characters directly and take any text, while the path step
 * parses, cleans the path and prints again. UTF-8 text reaches a step through a wrapper that
 * converts both ways.
 */
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "locutor/uri.hpp"

namespace locutor {

namespace {
// The two characters after each "%" upper-cased, whatever they are.
void escapeCasePass(std::u32string_view s, String& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == U'%' && i + 2 < s.size()) {
      out.push_back(U'%');
      out.push_back(base::toUpper(s[i + 1]));
      out.push_back(base::toUpper(s[i + 2]));
      i += 3;
    } else {
      out.push_back(s[i]);
      ++i;
    }
  }
}
int hexValue(char32_t c) noexcept {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}
}  // namespace

String normalizeCase(std::u32string_view s) {
  String out;
  out.reserve(s.size());
  std::size_t n = 0;
  while (n < s.size() && isSchemeChar(s[n])) ++n;
  // Only a run of scheme characters ended by ":" is lower-cased: "HTTP:%3a" gives "http:%3A",
  // while "Foo/%3a" keeps its "F".
  if (n < s.size() && s[n] == U':') {
    for (std::size_t i = 0; i < n; ++i) {
      const char32_t c = s[i];
      out.push_back(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c);
    }
    out.push_back(U':');
    escapeCasePass(s.substr(n + 1), out);
  } else {
    escapeCasePass(s, out);
  }
  return out;
}

String normalizeEscape(std::u32string_view s) {
  String out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == U'%' && i + 2 < s.size()) {
      const int h = hexValue(s[i + 1]);
      const int l = hexValue(s[i + 2]);
      // "%7E" is 7 * 16 + 14 = 126, "~", and gets decoded; "%2F" stays, since a bare "/" would act
      // as a delimiter.
      if (h >= 0 && l >= 0 && isUnreserved(static_cast<char32_t>(h * 16 + l))) {
        out.push_back(static_cast<char32_t>(h * 16 + l));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
    ++i;
  }
  return out;
}

String normalizePathSegments(std::u32string_view s) {
  std::optional<URI> u = parseURI(s);
  // Text that does not parse as a URI, a relative reference included, comes back unchanged.
  if (!u) return String(s);
  u->uriPath = removeDotSegments(u->uriPath);
  // Printed with the user information as stored: the display form would replace a password
  // with "...", and a normaliser must not lose part of the URI.
  return uriToString([](const String& ui) { return ui; }, *u);
}

std::string detail::throughCodePoints(String (*f)(std::u32string_view), std::string_view s) {
  return base::toUtf8(f(base::fromUtf8(s)));
}

}  // namespace locutor
