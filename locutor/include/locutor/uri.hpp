#pragma once
// URI references after RFC 3986 (with RFC 6874 zone identifiers): the records, parsing and
// testing, percent-escaping, printing, reference resolution and normalisation.
//
// Text is code points (std::u32string); every operation that reads text also reads UTF-8 (see
// "UTF-8 text" below). Every field keeps its delimiter: the scheme ends with
// ":", the user information with "@", the port begins with ":", the query with "?", the
// fragment with "#"; an absent component is the empty string.
#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/alternative.hpp"
#include "base/applicative.hpp"
#include "base/data.hpp"
#include "base/export.hpp"
#include "base/generic.hpp"
#include "base/monad.hpp"
#include "base/show.hpp"
#include "base/utf8.hpp"

namespace locutor {

using String = std::u32string;

/// The authority of a URI, each part with its delimiter as written.
struct URIAuth {
  String uriUserInfo;  // "user:pass@", or empty
  String uriRegName;   // host as written, IP literals with their brackets
  String uriPort;      // ":8080", or empty

  friend bool operator==(const URIAuth&, const URIAuth&) = default;
  friend std::strong_ordering operator<=>(const URIAuth&, const URIAuth&) = default;
};

/// A URI or relative reference, split into its five parts, each with its delimiter as written.
struct URI {
  String uriScheme;                     // "http:", or empty for a relative reference
  std::optional<URIAuth> uriAuthority;  // present exactly when the text had "//"
  String uriPath;
  String uriQuery;     // "?..." or empty
  String uriFragment;  // "#..." or empty

  friend bool operator==(const URI&, const URI&) = default;
  // An absent authority sorts before any present one.
  friend std::strong_ordering operator<=>(const URI&, const URI&) = default;
};

BASE_GENERIC_RECORD(URIAuth, "URIAuth", uriUserInfo, uriRegName, uriPort)
BASE_GENERIC_RECORD(URI, "URI", uriScheme, uriAuthority, uriPath, uriQuery, uriFragment)

// Constants without any load-time work where the compiler allows constexpr strings.
#if defined(__clang__)
#define LOCUTOR_CONSTANT const
#else
#define LOCUTOR_CONSTANT constexpr
#endif
/// The URI with every part empty and no authority.
inline LOCUTOR_CONSTANT URI nullURI{};
/// The authority with every part empty.
inline LOCUTOR_CONSTANT URIAuth nullURIAuth{};
#undef LOCUTOR_CONSTANT

// Field accessors in function form.
inline const String& uriScheme(const URI& u) noexcept { return u.uriScheme; }
inline const std::optional<URIAuth>& uriAuthority(const URI& u) noexcept { return u.uriAuthority; }
inline const String& uriPath(const URI& u) noexcept { return u.uriPath; }
inline const String& uriQuery(const URI& u) noexcept { return u.uriQuery; }
inline const String& uriFragment(const URI& u) noexcept { return u.uriFragment; }
inline const String& uriUserInfo(const URIAuth& a) noexcept { return a.uriUserInfo; }
inline const String& uriRegName(const URIAuth& a) noexcept { return a.uriRegName; }
inline const String& uriPort(const URIAuth& a) noexcept { return a.uriPort; }

// ---------------------------------------------------------------------------
// Records

/// The fields without their delimiters (the last character of the scheme, the first of query
/// and fragment are dropped whatever they are).
FAMILY_EXPORT String scheme(const URI& u);
/// User information, host and port concatenated, password included; no "//".
FAMILY_EXPORT String authority(const URI& u);
FAMILY_EXPORT String path(const URI& u);
FAMILY_EXPORT String query(const URI& u);
FAMILY_EXPORT String fragment(const URI& u);

/// s, with suffix appended unless s already ends with it.
FAMILY_EXPORT String ensureSuffix(std::u32string_view suffix, std::u32string_view s);
/// Puts the authority's missing delimiters back ("@" after user information, ":" before a port).
FAMILY_EXPORT URIAuth rectifyAuth(const URIAuth& a);
/// Puts missing delimiters back; an empty scheme becomes ":".
FAMILY_EXPORT URI rectify(const URI& u);

/// Whether u has a scheme.
FAMILY_EXPORT bool uriIsAbsolute(const URI& u) noexcept;
/// Whether u has no scheme.
FAMILY_EXPORT bool uriIsRelative(const URI& u) noexcept;

/// Ordering with the standard tie rules: `max` gives the second argument on a tie, `min` the first.
FAMILY_EXPORT std::strong_ordering compare(const URI& x, const URI& y);
FAMILY_EXPORT std::strong_ordering compare(const URIAuth& x, const URIAuth& y);
FAMILY_EXPORT const URI& max(const URI& x, const URI& y);
FAMILY_EXPORT const URI& min(const URI& x, const URI& y);
FAMILY_EXPORT const URIAuth& max(const URIAuth& x, const URIAuth& y);
FAMILY_EXPORT const URIAuth& min(const URIAuth& x, const URIAuth& y);

// ---------------------------------------------------------------------------
// UTF-8 text
//
// The parsers, the tests and the escapes also take UTF-8 (a std::string_view, a std::string, a
// string literal) and read it as the code points it decodes to, each ill-formed part as one
// U+FFFD (base/utf8.hpp); text they give back is UTF-8 as well. A URI holds ASCII characters
// only, so UTF-8 text outside ASCII never parses, as its code points would not.

/// Text given as UTF-8 bytes rather than as code points.
template <class S>
concept Utf8Text =
    std::is_convertible_v<const S&, std::string_view> && !std::is_convertible_v<const S&, std::u32string_view>;

namespace detail {
/// What a UTF-8 entry point reads.
enum class Production : unsigned char { Uri, Reference, Relative, Absolute, IPv4, IPv6 };
FAMILY_EXPORT std::optional<URI> parseUtf8(Production p, std::string_view s);
FAMILY_EXPORT bool isUtf8(Production p, std::string_view s);
}  // namespace detail

// ---------------------------------------------------------------------------
// Parsing and testing a whole string

/// An absolute URI with an optional fragment, or nothing; the whole text must match.
FAMILY_EXPORT std::optional<URI> parseURI(std::u32string_view s);
/// A URI or a relative reference, or nothing.
FAMILY_EXPORT std::optional<URI> parseURIReference(std::u32string_view s);
/// A relative reference (no scheme), or nothing.
FAMILY_EXPORT std::optional<URI> parseRelativeReference(std::u32string_view s);
/// An absolute URI without a fragment, or nothing.
FAMILY_EXPORT std::optional<URI> parseAbsoluteURI(std::u32string_view s);
/// The older spelling of parseAbsoluteURI.
FAMILY_EXPORT std::optional<URI> parseabsoluteURI(std::u32string_view s);

/// Whether parseURI accepts s.
FAMILY_EXPORT bool isURI(std::u32string_view s);
/// Whether parseURIReference accepts s.
FAMILY_EXPORT bool isURIReference(std::u32string_view s);
/// Whether parseRelativeReference accepts s.
FAMILY_EXPORT bool isRelativeReference(std::u32string_view s);
/// Whether parseAbsoluteURI accepts s.
FAMILY_EXPORT bool isAbsoluteURI(std::u32string_view s);
/// Bare addresses: no brackets, no port, no zone identifier.
FAMILY_EXPORT bool isIPv4address(std::u32string_view s);
FAMILY_EXPORT bool isIPv6address(std::u32string_view s);

/// The same operations on UTF-8 text.
template <Utf8Text S>
std::optional<URI> parseURI(const S& s) {
  return detail::parseUtf8(detail::Production::Uri, s);
}
template <Utf8Text S>
std::optional<URI> parseURIReference(const S& s) {
  return detail::parseUtf8(detail::Production::Reference, s);
}
template <Utf8Text S>
std::optional<URI> parseRelativeReference(const S& s) {
  return detail::parseUtf8(detail::Production::Relative, s);
}
template <Utf8Text S>
std::optional<URI> parseAbsoluteURI(const S& s) {
  return detail::parseUtf8(detail::Production::Absolute, s);
}
template <Utf8Text S>
std::optional<URI> parseabsoluteURI(const S& s) {
  return detail::parseUtf8(detail::Production::Absolute, s);
}
template <Utf8Text S>
bool isURI(const S& s) {
  return detail::isUtf8(detail::Production::Uri, s);
}
template <Utf8Text S>
bool isURIReference(const S& s) {
  return detail::isUtf8(detail::Production::Reference, s);
}
template <Utf8Text S>
bool isRelativeReference(const S& s) {
  return detail::isUtf8(detail::Production::Relative, s);
}
template <Utf8Text S>
bool isAbsoluteURI(const S& s) {
  return detail::isUtf8(detail::Production::Absolute, s);
}
template <Utf8Text S>
bool isIPv4address(const S& s) {
  return detail::isUtf8(detail::Production::IPv4, s);
}
template <Utf8Text S>
bool isIPv6address(const S& s) {
  return detail::isUtf8(detail::Production::IPv6, s);
}

// ---------------------------------------------------------------------------
// Character classes (ASCII only) and percent-escaping

/// A reserved character: a general or sub-delimiter.
constexpr bool isReserved(char32_t c) noexcept {
  switch (c) {
    case U'!':
    case U'$':
    case U'&':
    case U'\'':
    case U'(':
    case U')':
    case U'*':
    case U'+':
    case U',':
    case U';':
    case U'=':
    case U':':
    case U'/':
    case U'?':
    case U'#':
    case U'[':
    case U']':
    case U'@':
      return true;
    default:
      return false;
  }
}
/// An unreserved character: ASCII letter, digit, "-", "_", "." or "~".
constexpr bool isUnreserved(char32_t c) noexcept {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'-' || c == U'_' ||
         c == U'.' || c == U'~';
}
/// The older spelling of isReserved.
constexpr bool reserved(char32_t c) noexcept { return isReserved(c); }
/// The older spelling of isUnreserved.
constexpr bool unreserved(char32_t c) noexcept { return isUnreserved(c); }
/// Whether c may stand unescaped somewhere in a URI.
constexpr bool isUnescapedInURI(char32_t c) noexcept { return isReserved(c) || isUnreserved(c); }
/// Whether c may stand unescaped in any one component.
constexpr bool isUnescapedInURIComponent(char32_t c) noexcept { return isUnreserved(c); }
/// Whether c may appear in a URI at all ("%" included).
constexpr bool isAllowedInURI(char32_t c) noexcept { return isReserved(c) || isUnreserved(c) || c == U'%'; }
/// Whether c may follow the first letter of a scheme.
constexpr bool isSchemeChar(char32_t c) noexcept {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' ||
         c == U'.';
}

namespace detail {
/// Appends the UTF-8 octets of c as "%XX" escapes.
FAMILY_EXPORT void appendEscaped(char32_t c, String& out);
FAMILY_EXPORT void appendEscaped(char32_t c, std::string& out);
inline constexpr char hexDigits[] = "0123456789ABCDEF";
}  // namespace detail

/// c itself when p accepts it, else its UTF-8 octets as upper-case "%XX" escapes.
template <class P>
String escapeURIChar(P&& p, char32_t c) {
  String out;
  if (p(c))
    out.push_back(c);
  else
    detail::appendEscaped(c, out);
  return out;
}
/// s with every character p rejects escaped as upper-case "%XX" UTF-8 octets.
template <class P>
String escapeURIString(P&& p, std::u32string_view s) {
  static constexpr char32_t hex[] = U"0123456789ABCDEF";
  String out;
  out.reserve(s.size() + s.size() / 2);
  std::size_t i = 0;
  while (i < s.size()) {
    // The run of characters kept as they are goes over in one piece.
    std::size_t j = i;
    while (j < s.size() && p(s[j])) ++j;
    out.append(s.data() + i, j - i);
    if (j == s.size()) break;
    const char32_t c = s[j];
    if (c < 0x80) {
      const char32_t escape[3] = {U'%', hex[c >> 4], hex[c & 0xF]};
      out.append(escape, 3);
    } else {
      detail::appendEscaped(c, out);
    }
    i = j + 1;
  }
  return out;
}
/// escapeURIString with the arguments flipped.
template <class P>
String escapeString(std::u32string_view s, P&& p) {
  return escapeURIString(std::forward<P>(p), s);
}
/// Decodes "%XX" escapes as UTF-8; malformed sequences become U+FFFD, never an error.
FAMILY_EXPORT String unEscapeString(std::u32string_view s);

/// escapeURIString on UTF-8 text, giving UTF-8.
template <class P, Utf8Text S>
std::string escapeURIString(P&& p, const S& text) {
  const std::string_view s(text);
  const char* const end = s.data() + s.size();
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (const char* q = s.data(); q != end;) {
    const auto b = static_cast<unsigned char>(*q);
    if (b < 0x80) {
      if (p(char32_t(b))) {
        out.push_back(static_cast<char>(b));
      } else {
        const char escape[3] = {'%', detail::hexDigits[b >> 4], detail::hexDigits[b & 0xF]};
        out.append(escape, 3);
      }
      ++q;
      continue;
    }
    const base::Utf8Decoded d = base::decodeUtf8Char(q, end);
    if (!p(d.codePoint))
      detail::appendEscaped(d.codePoint, out);
    else if (d.valid)
      out.append(q, d.length);
    else
      base::appendUtf8(out, d.codePoint);
    q += d.length;
  }
  return out;
}
/// escapeString on UTF-8 text, giving UTF-8.
template <Utf8Text S, class P>
std::string escapeString(const S& s, P&& p) {
  return escapeURIString(std::forward<P>(p), s);
}
namespace detail {
FAMILY_EXPORT std::string unEscapeUtf8(std::string_view s);
}
/// unEscapeString on UTF-8 text, giving UTF-8.
template <Utf8Text S>
std::string unEscapeString(const S& s) {
  return detail::unEscapeUtf8(s);
}

// ---------------------------------------------------------------------------
// Printing

using UserInfoMap = std::function<String(const String&)>;

/// The URI's text with the user information passed through f (not called when empty), then tail.
FAMILY_EXPORT String uriToString(const UserInfoMap& f, const URI& u, std::u32string_view tail = {});
FAMILY_EXPORT String uriAuthToString(const UserInfoMap& f, const std::optional<URIAuth>& a,
                                     std::u32string_view tail = {});
/// uriToString as UTF-8.
FAMILY_EXPORT std::string uriToUtf8(const UserInfoMap& f, const URI& u, std::string_view tail = {});
/// Hides a password: "user:secret@" becomes "user:...@".
FAMILY_EXPORT String defaultUserInfoMap(const String& userInfo);

/// The display text (passwords hidden), as code points; `show` in base::Show gives UTF-8.
FAMILY_EXPORT String showURI(const URI& u);
FAMILY_EXPORT String showURIAuth(int d, const URIAuth& a);

// ---------------------------------------------------------------------------
// Reference resolution

/// ref resolved against base; a scheme in ref is kept even when it equals base's.
FAMILY_EXPORT URI relativeTo(const URI& ref, const URI& base);
/// ref resolved against base, as if a scheme in ref equal to base's were absent.
FAMILY_EXPORT URI nonStrictRelativeTo(const URI& ref, const URI& base);
/// The reference that leads from base to target.
FAMILY_EXPORT URI relativeFrom(const URI& target, const URI& base);
/// The path cut at each "/"; the empty segment before a leading "/" is dropped.
FAMILY_EXPORT std::vector<String> pathSegments(const URI& u);
/// The path with "." and ".." segments removed.
FAMILY_EXPORT String removeDotSegments(std::u32string_view p);
/// The dot removal proper, on the remaining input with the segments already written.
FAMILY_EXPORT String elimDots(std::u32string_view input, std::vector<String> stack);
/// The path cut after its last "/" (all of it in the second part when it has none).
FAMILY_EXPORT std::pair<String, String> splitLast(std::u32string_view p);

// ---------------------------------------------------------------------------
// Normalisation

/// The scheme in lower case and the two characters after each "%" in upper case.
FAMILY_EXPORT String normalizeCase(std::u32string_view s);
/// Escapes of unreserved characters decoded.
FAMILY_EXPORT String normalizeEscape(std::u32string_view s);
/// The dot segments removed from the path of a URI; any other text comes back unchanged.
FAMILY_EXPORT String normalizePathSegments(std::u32string_view s);

namespace detail {
/// f on the code points of UTF-8 text, the result as UTF-8.
FAMILY_EXPORT std::string throughCodePoints(String (*f)(std::u32string_view), std::string_view s);
}  // namespace detail
/// The same operations on UTF-8 text, giving UTF-8.
template <Utf8Text S>
std::string normalizeCase(const S& s) {
  return detail::throughCodePoints(normalizeCase, s);
}
template <Utf8Text S>
std::string normalizeEscape(const S& s) {
  return detail::throughCodePoints(normalizeEscape, s);
}
template <Utf8Text S>
std::string normalizePathSegments(const S& s) {
  return detail::throughCodePoints(normalizePathSegments, s);
}

// ---------------------------------------------------------------------------
// Generic representation: nested pairs of the fields, in declaration order.

/// The generic representation of URI: its fields as nested pairs, in order.
using URIRep = std::pair<std::pair<String, std::optional<URIAuth>>, std::pair<String, std::pair<String, String>>>;
/// The generic representation of URIAuth.
using URIAuthRep = std::pair<String, std::pair<String, String>>;

/// A URI as its generic representation.
inline URIRep from(const URI& u) { return {{u.uriScheme, u.uriAuthority}, {u.uriPath, {u.uriQuery, u.uriFragment}}}; }
/// An authority as its generic representation.
inline URIAuthRep from(const URIAuth& a) { return {a.uriUserInfo, {a.uriRegName, a.uriPort}}; }
/// The URI of a generic representation.
inline URI to(const URIRep& r) {
  return URI{r.first.first, r.first.second, r.second.first, r.second.second.first, r.second.second.second};
}
/// The authority of a generic representation.
inline URIAuth to(const URIAuthRep& r) { return URIAuth{r.first, r.second.first, r.second.second}; }

// ---------------------------------------------------------------------------
// Reflection: the fields in declaration order, through a caller's function (the kernel's record
// folds and maps; see base/data.hpp).

namespace detail {
struct FAMILY_EXPORT URIDescription {
  using Value = URI;
  static std::tuple<String, std::optional<URIAuth>, String, String, String> children(const URI& u) {
    return {u.uriScheme, u.uriAuthority, u.uriPath, u.uriQuery, u.uriFragment};
  }
  static URI build(String s, std::optional<URIAuth> a, String p, String q, String f) {
    return URI{std::move(s), std::move(a), std::move(p), std::move(q), std::move(f)};
  }
  static const base::data::Constr& constr();
};
struct FAMILY_EXPORT URIAuthDescription {
  using Value = URIAuth;
  static std::tuple<String, String, String> children(const URIAuth& a) {
    return {a.uriUserInfo, a.uriRegName, a.uriPort};
  }
  static URIAuth build(String u, String h, String p) { return URIAuth{std::move(u), std::move(h), std::move(p)}; }
  static const base::data::Constr& constr();
};
}  // namespace detail

/// The reflection table of URI.
using URIData = base::data::RecordData<detail::URIDescription>;
/// The reflection table of URIAuth.
using URIAuthData = base::data::RecordData<detail::URIAuthDescription>;
/// The reflection table of a record type.
template <class T>
using DataOf = std::conditional_t<std::is_same_v<T, URI>, URIData, URIAuthData>;
/// The two record types of the library.
template <class T>
concept Record = std::is_same_v<T, URI> || std::is_same_v<T, URIAuth>;

/// The data-type descriptions of the records.
FAMILY_EXPORT const base::data::DataType& dataTypeOf(const URI&);
FAMILY_EXPORT const base::data::DataType& dataTypeOf(const URIAuth&);
/// The constructor descriptions of the records.
FAMILY_EXPORT const base::data::Constr& toConstr(const URI&);
FAMILY_EXPORT const base::data::Constr& toConstr(const URIAuth&);

/// k(...k(k(z(C), f0), f1)..., fn) with C the constructor taking one field at a time.
template <class K, class Z, Record T>
auto gfoldl(K k, Z z, const T& x) {
  return DataOf<T>::gfoldl(std::move(k), std::move(z), x);
}
/// z(C), then k once for every field; the constructor description is not looked at.
template <Record T, class K, class Z>
auto gunfold(K k, Z z, const base::data::Constr& c) {
  return DataOf<T>::gunfold(std::move(k), std::move(z), c);
}
/// Neither record has type parameters: never a cast.
template <Record T, class F>
std::nullopt_t dataCast1(F&&) {
  return std::nullopt;
}
/// Never a cast.
template <Record T, class F>
std::nullopt_t dataCast2(F&&) {
  return std::nullopt;
}
/// In the computation M: f on each field from the first to the last, then the record rebuilt.
template <class M, class F, Record T>
base::App<M, T> gmapM(F f, const T& x) {
  return DataOf<T>::gmapM(std::move(f), x);
}
/// In a computation with failure and choice: for each field, first f's result, then the field
/// unchanged; fails when f succeeded on no field.
template <class M, class F, Record T>
base::App<M, T> gmapMp(F f, const T& x) {
  return DataOf<T>::gmapMp(std::move(f), x);
}
/// As gmapMp, but once f has succeeded on a field the later ones stay as they are, unvisited.
template <class M, class F, Record T>
base::App<M, T> gmapMo(F f, const T& x) {
  return DataOf<T>::gmapMo(std::move(f), x);
}
/// f applied to each field, in order.
template <class F, Record T>
auto gmapQ(F f, const T& x) {
  return DataOf<T>::gmapQ(std::move(f), x);
}
/// f applied to field i; an index outside the record raises "Maybe.fromJust: Nothing".
template <class F, Record T>
auto gmapQi(int i, F f, const T& x) {
  return DataOf<T>::gmapQi(i, std::move(f), x);
}
/// The record with every field replaced by f of it.
template <class F, Record T>
T gmapT(F f, const T& x) {
  return DataOf<T>::gmapT(std::move(f), x);
}
/// Left and right folds of op over f of the fields.
template <class Op, class R, class F, Record T>
R gmapQl(Op op, R z, F f, const T& x) {
  return DataOf<T>::gmapQl(std::move(op), std::move(z), std::move(f), x);
}
template <class Op, class R, class F, Record T>
R gmapQr(Op op, R z, F f, const T& x) {
  return DataOf<T>::gmapQr(std::move(op), std::move(z), std::move(f), x);
}

}  // namespace locutor

BASE_TYPEABLE(locutor::URI, "locutor", "Network.URI", "URI")
BASE_TYPEABLE(locutor::URIAuth, "locutor", "Network.URI", "URIAuth")

template <>
struct FAMILY_EXPORT base::Show<locutor::URI> {
  // The precedence is ignored: a URI is never parenthesised or quoted.
  static void showsPrec(int d, const locutor::URI& u, std::string& out);
  template <class It>
  static void showList(It first, It last, std::string& out) {
    out.push_back('[');
    for (It it = first; it != last; ++it) {
      if (it != first) out.push_back(',');
      showsPrec(0, *it, out);
    }
    out.push_back(']');
  }
};
template <>
struct FAMILY_EXPORT base::Show<locutor::URIAuth> {
  static void showsPrec(int d, const locutor::URIAuth& a, std::string& out);
  template <class It>
  static void showList(It first, It last, std::string& out) {
    out.push_back('[');
    for (It it = first; it != last; ++it) {
      if (it != first) out.push_back(',');
      showsPrec(0, *it, out);
    }
    out.push_back(']');
  }
};

// `os << x` for the displayable types of this namespace, found by argument lookup.
namespace locutor {
using base::operator<<;
}
