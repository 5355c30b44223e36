/*
 * Gives access to the fields of a URI record and handles its parsing, escaping and printing.
 * Parsing code points runs a production over the whole text, which yields only positions, and
 * builds the record once the text is accepted. Fields are stored with their delimiters (":" after
 * the scheme, "@" after user information, ":", "?" and "#" before port, query and fragment), so
 * printing joins them and adds just the "//" of an authority. A password is hidden by the map
 * handed to the printers; the record itself keeps it.
 */
#include "locutor/uri.hpp"

#include "base/exception.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "locutor/uri/grammar.hpp"
#include "spans.hpp"
#include "tessel/combinator.hpp"

namespace locutor {

// ---------------------------------------------------------------------------
// Records

String scheme(const URI& u) {
  // The stored scheme ends in ":", which is cut off unchecked: "http:" gives "http". A record
  // filled by hand without delimiters would lose a real character, so it needs rectify first. The
  // query and fragment accessors drop their first character in the same way.
  const String& s = u.uriScheme;
  return s.empty() ? String() : s.substr(0, s.size() - 1);
}
String authority(const URI& u) {
  if (!u.uriAuthority) return String();
  const URIAuth& a = *u.uriAuthority;
  return a.uriUserInfo + a.uriRegName + a.uriPort;
}
String path(const URI& u) { return u.uriPath; }
String query(const URI& u) { return u.uriQuery.empty() ? String() : u.uriQuery.substr(1); }
String fragment(const URI& u) { return u.uriFragment.empty() ? String() : u.uriFragment.substr(1); }

String ensureSuffix(std::u32string_view suffix, std::u32string_view s) {
  String r(s);
  if (!s.ends_with(suffix)) r.append(suffix);
  return r;
}

namespace {
String ensurePrefix(char32_t c, const String& s) {
  // Empty stays empty, because an empty field means that the part is absent; a lone "?" would
  // print as an empty query.
  if (s.empty() || s.front() == c) return s;
  String r(1, c);
  r += s;
  return r;
}
}  // namespace

URIAuth rectifyAuth(const URIAuth& a) {
  // ensureSuffix would turn empty user information into "@", hence the test. Fields that already
  // have their delimiter are left alone, so a second call changes nothing.
  return URIAuth{a.uriUserInfo.empty() ? String() : ensureSuffix(U"@", a.uriUserInfo), a.uriRegName,
                 ensurePrefix(U':', a.uriPort)};
}
URI rectify(const URI& u) {
  std::optional<URIAuth> auth;
  if (u.uriAuthority) auth = rectifyAuth(*u.uriAuthority);
  return URI{ensureSuffix(U":", u.uriScheme), std::move(auth), u.uriPath, ensurePrefix(U'?', u.uriQuery),
             ensurePrefix(U'#', u.uriFragment)};
}

bool uriIsAbsolute(const URI& u) noexcept { return !u.uriScheme.empty(); }
bool uriIsRelative(const URI& u) noexcept { return u.uriScheme.empty(); }

std::strong_ordering compare(const URI& x, const URI& y) { return x <=> y; }
std::strong_ordering compare(const URIAuth& x, const URIAuth& y) { return x <=> y; }
// For equal values max gives y and min gives x, so the pair still returns both objects. The
// results refer to the arguments and must not outlive them.
const URI& max(const URI& x, const URI& y) { return y < x ? x : y; }
const URI& min(const URI& x, const URI& y) { return y < x ? y : x; }
const URIAuth& max(const URIAuth& x, const URIAuth& y) { return y < x ? x : y; }
const URIAuth& min(const URIAuth& x, const URIAuth& y) { return y < x ? y : x; }

namespace {
const base::data::AlgebraicType& uriType() {
  static const base::data::AlgebraicType t(
      "Network.URI.URI", {{"URI", {"uriScheme", "uriAuthority", "uriPath", "uriQuery", "uriFragment"}}});
  return t;
}
const base::data::AlgebraicType& uriAuthType() {
  static const base::data::AlgebraicType t("Network.URI.URIAuth",
                                           {{"URIAuth", {"uriUserInfo", "uriRegName", "uriPort"}}});
  return t;
}
}  // namespace

const base::data::Constr& detail::URIDescription::constr() { return uriType().constr(); }
const base::data::Constr& detail::URIAuthDescription::constr() { return uriAuthType().constr(); }
const base::data::DataType& dataTypeOf(const URI&) { return uriType().type(); }
const base::data::DataType& dataTypeOf(const URIAuth&) { return uriAuthType().type(); }
const base::data::Constr& toConstr(const URI&) { return uriType().constr(); }
const base::data::Constr& toConstr(const URIAuth&) { return uriAuthType().constr(); }

// ---------------------------------------------------------------------------
// Entry points

namespace {
template <class A>
std::optional<A> parseWhole(const UriParser<A>& p, std::u32string_view s) {
  static const tessel::SourcePos start(tessel::SourceName(), 1, 1);
  auto r = tessel::runTesselT(p, tessel::State<std::u32string_view, tessel::Unit>{s, start, tessel::unit});
  auto* ok = std::get_if<0>(&r.reply);
  if (!ok || !ok->state.stateInput.empty()) return std::nullopt;
  return std::move(ok->value);
}
// The record is built only once the whole text is known to be one.
std::optional<URI> parseRecord(const UriParser<spans::Spans>& p, std::u32string_view s) {
  // The spans point into s, so the record must be built while the caller's text is still there.
  // The yes-or-no tests below stop before this step and build no record.
  const auto found = parseWhole(p, s);
  if (!found) return std::nullopt;
  return spans::optionalURI(*found);
}
}  // namespace

std::optional<URI> parseURI(std::u32string_view s) { return parseRecord(spans::uri(), s); }
std::optional<URI> parseURIReference(std::u32string_view s) { return parseRecord(spans::uriReference(), s); }
std::optional<URI> parseRelativeReference(std::u32string_view s) { return parseRecord(spans::relativeRef(), s); }
std::optional<URI> parseAbsoluteURI(std::u32string_view s) { return parseRecord(spans::absoluteURI(), s); }
std::optional<URI> parseabsoluteURI(std::u32string_view s) { return parseAbsoluteURI(s); }

bool isURI(std::u32string_view s) { return parseWhole(spans::uri(), s).has_value(); }
bool isURIReference(std::u32string_view s) { return parseWhole(spans::uriReference(), s).has_value(); }
bool isRelativeReference(std::u32string_view s) { return parseWhole(spans::relativeRef(), s).has_value(); }
bool isAbsoluteURI(std::u32string_view s) { return parseWhole(spans::absoluteURI(), s).has_value(); }
// Both productions already carry their labels; running them alone to the end of the input is
// the whole test.
bool isIPv4address(std::u32string_view s) { return parseWhole(grammar::ipv4address(), s).has_value(); }
bool isIPv6address(std::u32string_view s) { return parseWhole(grammar::ipv6address(), s).has_value(); }

std::optional<URI> detail::parseUtf8(Production p, std::string_view s) { return spans::parseUtf8(p, s); }
bool detail::isUtf8(Production p, std::string_view s) { return spans::acceptsUtf8(p, s); }

// ---------------------------------------------------------------------------
// Character classes and escaping

namespace {
// The UTF-8 octets of c as "%XX" escapes, through put.
template <class Put>
void escapeOctets(char32_t c, Put put) {
  unsigned char octets[4];
  int n;
  // The value range picks the length: U+20AC is above 0x7FF, so it takes three octets, 0xE0 + 2,
  // 0x80 + 2 and 0x80 + 0x2C, that is E2 82 AC. Surrogates are not singled out and get three
  // octets as well.
  const std::uint32_t cp = c;
  if (cp <= 0x7F) {
    octets[0] = static_cast<unsigned char>(cp);
    n = 1;
  } else if (cp <= 0x7FF) {
    octets[0] = static_cast<unsigned char>(0xC0 + (cp >> 6));
    octets[1] = static_cast<unsigned char>(0x80 + (cp & 0x3F));
    n = 2;
  } else if (cp <= 0xFFFF) {
    octets[0] = static_cast<unsigned char>(0xE0 + (cp >> 12));
    octets[1] = static_cast<unsigned char>(0x80 + ((cp >> 6) & 0x3F));
    octets[2] = static_cast<unsigned char>(0x80 + (cp & 0x3F));
    n = 3;
  } else {
    // Code points above U+10FFFF cannot occur in valid text; the low bits are kept as given.
    octets[0] = static_cast<unsigned char>(0xF0 + ((cp >> 18) & 0x0F));
    octets[1] = static_cast<unsigned char>(0x80 + ((cp >> 12) & 0x3F));
    octets[2] = static_cast<unsigned char>(0x80 + ((cp >> 6) & 0x3F));
    octets[3] = static_cast<unsigned char>(0x80 + (cp & 0x3F));
    n = 4;
  }
  for (int i = 0; i < n; ++i) put(detail::hexDigits[octets[i] >> 4], detail::hexDigits[octets[i] & 0xF]);
}
}  // namespace

namespace detail {
void appendEscaped(char32_t c, String& out) {
  escapeOctets(c, [&](char h, char l) {
    const char32_t escape[3] = {U'%', static_cast<char32_t>(h), static_cast<char32_t>(l)};
    out.append(escape, 3);
  });
}
void appendEscaped(char32_t c, std::string& out) {
  escapeOctets(c, [&](char h, char l) {
    const char escape[3] = {'%', h, l};
    out.append(escape, 3);
  });
}
}  // namespace detail

namespace {
int hexValue(char32_t c) noexcept {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}
char32_t unit(char32_t c) noexcept { return c; }
char32_t unit(char c) noexcept { return static_cast<unsigned char>(c); }
// The octet of an escape at s[i], or -1. An escape is ASCII, so in UTF-8 it is the same bytes.
template <class C>
int escapeAt(std::basic_string_view<C> s, std::size_t i) noexcept {
  // All three characters must be there, so "%4" at the end is no escape and gets copied as plain
  // text.
  if (i + 3 > s.size() || s[i] != C('%')) return -1;
  const int h = hexValue(unit(s[i + 1]));
  const int l = hexValue(unit(s[i + 2]));
  if (h < 0 || l < 0) return -1;
  return h * 16 + l;
}
// The decoding proper, for both kinds of text: copy(i) writes the character that begins at s[i],
// which is not an escape, and gives the units it took; put(c) writes a decoded character.
template <class C, class Copy, class Put>
void unEscapeInto(std::basic_string_view<C> s, Copy copy, Put put) {
  std::size_t i = 0;
  while (i < s.size()) {
    const int b = escapeAt(s, i);
    if (b < 0) {
      i += copy(i);
      continue;
    }
    i += 3;
    if (b < 0x80) {
      put(static_cast<char32_t>(b));
      continue;
    }
    int n;
    std::uint32_t mask, lower;
    // A continuation octet without a lead, 0x80 to 0xBF, gives one replacement character, and so
    // does 0xFE or 0xFF.
    if (b < 0xC0 || b >= 0xFE) {
      put(U'\uFFFD');
      continue;
    } else if (b < 0xE0) {
      n = 1, mask = 0x1F, lower = 0x80;
    } else if (b < 0xF0) {
      n = 2, mask = 0x0F, lower = 0x800;
    } else if (b < 0xF8) {
      n = 3, mask = 0x07, lower = 0x10000;
    } else if (b < 0xFC) {
      // Forms of five and six octets are read to their end so that a whole sequence gives a single
      // U+FFFD: their lower bounds already lie above 0x10FFFF, so the final check rejects them.
      n = 4, mask = 0x03, lower = 0x200000;
    } else {
      n = 5, mask = 0x01, lower = 0x4000000;
    }
    // The lead's payload bits come first, then six from each further escape: "%E2%82%AC" goes 0x2,
    // 0x82, 0x20AC. At most 1 + 5 * 6 = 31 bits are gathered, so v cannot overflow.
    std::uint32_t v = static_cast<std::uint32_t>(b) & mask;
    bool complete = true;
    for (int k = 0; k < n; ++k) {
      const int x = escapeAt(s, i);
      // The escape that breaks the sequence is not consumed and is read afresh: "%E2%41" gives
      // U+FFFD and then "A".
      if (x < 0 || (x & 0xC0) != 0x80) {
        complete = false;
        break;
      }
      v = (v << 6) | static_cast<std::uint32_t>(x & 0x3F);
      i += 3;
    }
    if (!complete) {
      put(U'\uFFFD');
      continue;
    }
    // The lower bound turns down overlong forms: "%C0%80" decodes to 0, below 0x80. Surrogates,
    // U+FFFE and U+FFFF are replaced as well.
    const bool valid = v >= lower && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF) && v != 0xFFFE && v != 0xFFFF;
    put(valid ? static_cast<char32_t>(v) : U'\uFFFD');
  }
}
}  // namespace

String unEscapeString(std::u32string_view s) {
  String out;
  out.reserve(s.size());
  unEscapeInto(
      s,
      [&](std::size_t i) {
        out.push_back(s[i]);
        return std::size_t{1};
      },
      [&](char32_t c) { out.push_back(c); });
  return out;
}

std::string detail::unEscapeUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const char* const end = s.data() + s.size();
  unEscapeInto(
      s,
      [&](std::size_t i) -> std::size_t {
        const char* q = s.data() + i;
        if (static_cast<unsigned char>(*q) < 0x80) {
          out.push_back(*q);
          return 1;
        }
        // A valid character is taken whole, so the scan does not resume on one of its continuation
        // bytes. Its bytes are copied as they are; otherwise the decoder's code point is written
        // in their place.
        const base::Utf8Decoded d = base::decodeUtf8Char(q, end);
        if (d.valid)
          out.append(q, d.length);
        else
          base::appendUtf8(out, d.codePoint);
        return d.length;
      },
      [&](char32_t c) { base::appendUtf8(out, c); });
  return out;
}

// ---------------------------------------------------------------------------
// Printing

String defaultUserInfoMap(const String& userInfo) {
  const std::size_t colon = userInfo.find(U':');
  if (colon == String::npos) return userInfo;
  std::u32string_view rest = std::u32string_view(userInfo).substr(colon);
  // rest starts at the first colon. An empty password has nothing to hide, so "user:@" stays,
  // while "user:secret@" becomes "user:...@".
  if (rest == U":@") return userInfo;
  String r = userInfo.substr(0, colon);
  r += U":...@";
  return r;
}

namespace {
template <class F>
void appendAuth(const F& f, const std::optional<URIAuth>& a, String& out) {
  if (!a) return;
  out += U"//";
  // f is not called for empty user information, so a map that adds text cannot invent some.
  if (!a->uriUserInfo.empty()) out += f(a->uriUserInfo);
  out += a->uriRegName;
  out += a->uriPort;
}
template <class F>
void appendURI(const F& f, const URI& u, String& out) {
  out += u.uriScheme;
  appendAuth(f, u.uriAuthority, out);
  out += u.uriPath;
  out += u.uriQuery;
  out += u.uriFragment;
}
}  // namespace

String uriAuthToString(const UserInfoMap& f, const std::optional<URIAuth>& a, std::u32string_view tail) {
  String out;
  appendAuth(f, a, out);
  out += tail;
  return out;
}
String uriToString(const UserInfoMap& f, const URI& u, std::u32string_view tail) {
  String out;
  appendURI(f, u, out);
  out += tail;
  return out;
}
namespace {
// The fields in the order they are printed; the user information as mapped.
struct Printed {
  // These are views only: the URI and the mapped user information must outlive this object. Eight
  // places are exactly enough, one for the scheme, four for an authority and three for the rest.
  std::u32string_view parts[8];
  int n = 0;
  Printed(const URI& u, const String& userInfo) {
    parts[n++] = u.uriScheme;
    if (u.uriAuthority) {
      parts[n++] = U"//";
      parts[n++] = userInfo;
      parts[n++] = u.uriAuthority->uriRegName;
      parts[n++] = u.uriAuthority->uriPort;
    }
    parts[n++] = u.uriPath;
    parts[n++] = u.uriQuery;
    parts[n++] = u.uriFragment;
  }
};
}  // namespace

std::string uriToUtf8(const UserInfoMap& f, const URI& u, std::string_view tail) {
  // The user information is mapped first, so the text is written in one exactly sized piece
  // (the tail, repaired where it is not valid UTF-8, goes after).
  String userInfo;
  // The same rule as in appendAuth, so that both printers give the same text for one map.
  if (u.uriAuthority && !u.uriAuthority->uriUserInfo.empty()) userInfo = f(u.uriAuthority->uriUserInfo);
  const Printed printed(u, userInfo);
  std::size_t n = 0;
  for (int k = 0; k < printed.n; ++k) n += printed.parts[k].size();
  // Written as if every character were ASCII, as in a parsed URI, and written again in full
  // when one is not.
  std::string out(n, '\0');
  char* p = out.data();
  char32_t any = 0;
  for (int k = 0; k < printed.n; ++k) {
    for (char32_t c : printed.parts[k]) {
      // The OR collects the bits of every character, so one test after the loop tells whether some
      // character was 0x80 or above, without a branch per character.
      any |= c;
      *p++ = static_cast<char>(c);
    }
  }
  if (any >= 0x80) {
    // The first attempt has cut wider characters to one byte, so it is thrown away entirely before
    // encoding; out then grows beyond n as needed.
    out.clear();
    for (int k = 0; k < printed.n; ++k)
      for (char32_t c : printed.parts[k]) base::appendUtf8(out, c);
  }
  if (!tail.empty()) base::repairUtf8(tail, out);
  return out;
}

String showURI(const URI& u) {
  // The default map hides a password, so this text is for display: parsed again, it has "..." in
  // the password's place.
  String out;
  appendURI(defaultUserInfoMap, u, out);
  return out;
}
String showURIAuth(int d, const URIAuth& a) {
  std::string out;
  base::Show<URIAuth>::showsPrec(d, a, out);
  return base::fromUtf8(out);
}

}  // namespace locutor

void base::Show<locutor::URI>::showsPrec(int, const locutor::URI& u, std::string& out) {
  out += base::toUtf8(locutor::showURI(u));
}
void base::Show<locutor::URIAuth>::showsPrec(int d, const locutor::URIAuth& a, std::string& out) {
  // Precedence 11 is that of a constructor argument, where the record needs parentheses: d = 11
  // gives "(URIAuth {...})", d = 0 gives none.
  if (d >= 11) out.push_back('(');
  out += "URIAuth {uriUserInfo = ";
  // The password is masked here as in showURI, while host and port appear as stored, the port with
  // its ":".
  base::showStringLiteral(locutor::defaultUserInfoMap(a.uriUserInfo), out);
  out += ", uriRegName = ";
  base::showStringLiteral(a.uriRegName, out);
  out += ", uriPort = ";
  base::showStringLiteral(a.uriPort, out);
  out += "}";
  if (d >= 11) out.push_back(')');
}
