#pragma once
// The URI grammar as constexpr recognisers over code points or UTF-8 bytes: each rule reports a
// success with its end, or a failure with or without consumed input, and combines them as the
// grammar's choices and `try` do; nothing recurses with the input's length. URI literals are
// checked with them while the program is compiled, the run-time productions (grammar.hpp) scan
// with them, and so do the UTF-8 parsers.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace locutor::detail {
// Hidden: every library or program that uses the rules keeps its own copy and calls it directly,
// not through the dynamic linker's tables.
namespace [[gnu::visibility("hidden")]] static_check {

enum class Res : std::uint8_t { Ok, Empty, Consumed };  // success, failure without / after consuming
// Why a rule failed, where that has a message.
enum class Why : std::uint8_t { Unspecified, OctetTooLarge, SchemeNotAllowed };
// Sixteen bytes, so that results travel in registers.
struct R {
  constexpr R(Res r, std::size_t e, Why w = Why::Unspecified) : end(e), res(r), why(w) {}
  std::size_t end;
  Res res;
  Why why;
};
constexpr R ok(std::size_t e) { return {Res::Ok, e}; }
constexpr R efail(std::size_t i) { return {Res::Empty, i}; }
constexpr R cfail(std::size_t i) { return {Res::Consumed, i}; }

constexpr char32_t code(char32_t c) { return c; }
constexpr char32_t code(char c) { return static_cast<unsigned char>(c); }

// The input, as code points or as UTF-8 bytes. Every class below is ASCII, so a byte outside
// ASCII stops a rule exactly where the character it belongs to would: a text in UTF-8 is read as
// its code points are, and anything outside ASCII is refused either way.
template <class C>
struct BasicText {
  std::basic_string_view<C> s;
  constexpr char32_t at(std::size_t i) const { return i < s.size() ? code(s[i]) : char32_t(0xFFFFFFFF); }
};
using Text = BasicText<char32_t>;
using ByteText = BasicText<char>;

// ASCII character classes as bits of one table, so a class test is a load and a mask.
enum : std::uint16_t {
  kUnres = 1,      // unreserved
  kSub = 2,        // sub-delims
  kColon = 4,      // ":"
  kAt = 8,         // "@"
  kSlash = 16,     // "/"
  kQuestion = 32,  // "?"
  kDigit = 64,
  kHex = 128,
  kAlpha = 256,
  kScheme = 512,  // letters, digits, "+", "-", "."
};
// The extra characters allowed in the components.
inline constexpr std::uint16_t kPchar = kUnres | kSub | kColon | kAt;
inline constexpr std::uint16_t kQueryChar = kPchar | kSlash | kQuestion;
inline constexpr std::uint16_t kUserInfoChar = kUnres | kSub | kColon;
inline constexpr std::uint16_t kNoColonChar = kUnres | kSub | kAt;
inline constexpr std::uint16_t kNameChar = kUnres | kSub;

struct ClassTable {
  std::uint16_t bits[128] = {};
  constexpr ClassTable() {
    for (char32_t c = U'a'; c <= U'z'; ++c) bits[c] |= kUnres | kAlpha | kScheme;
    for (char32_t c = U'A'; c <= U'Z'; ++c) bits[c] |= kUnres | kAlpha | kScheme;
    for (char32_t c = U'0'; c <= U'9'; ++c) bits[c] |= kUnres | kDigit | kHex | kScheme;
    for (char32_t c = U'a'; c <= U'f'; ++c) bits[c] |= kHex;
    for (char32_t c = U'A'; c <= U'F'; ++c) bits[c] |= kHex;
    for (char32_t c : std::u32string_view(U"-._~")) bits[c] |= kUnres;
    for (char32_t c : std::u32string_view(U"!$&'()*+,;=")) bits[c] |= kSub;
    for (char32_t c : std::u32string_view(U"+-.")) bits[c] |= kScheme;
    bits[U':'] |= kColon;
    bits[U'@'] |= kAt;
    bits[U'/'] |= kSlash;
    bits[U'?'] |= kQuestion;
  }
};
inline constexpr ClassTable kClasses{};

// Whether c is in any of the classes of mask; nothing outside ASCII is.
constexpr bool is(char32_t c, std::uint16_t mask) { return c < 128 && (kClasses.bits[c] & mask) != 0; }

constexpr bool hex(char32_t c) { return is(c, kHex); }
constexpr bool digit(char32_t c) { return is(c, kDigit); }
constexpr bool alpha(char32_t c) { return is(c, kAlpha); }
constexpr bool unres(char32_t c) { return is(c, kUnres); }
constexpr bool subDelim(char32_t c) { return is(c, kSub); }
constexpr bool schemeChar(char32_t c) { return is(c, kScheme); }
constexpr bool in(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

template <class T>
constexpr R pct(const T& t, std::size_t i) {
  if (t.at(i) != U'%') return efail(i);
  if (!hex(t.at(i + 1))) return cfail(i + 1);
  return hex(t.at(i + 2)) ? ok(i + 3) : cfail(i + 2);
}
// One character of the classes cls, or an escape.
template <class T>
constexpr R compChar(const T& t, std::size_t i, std::uint16_t cls) {
  if (is(t.at(i), cls)) return ok(i + 1);
  return pct(t, i);
}
// The same with the extra characters given as a set.
template <class T>
constexpr R compChar(const T& t, std::size_t i, std::u32string_view extras) {
  const char32_t c = t.at(i);
  if (unres(c) || subDelim(c) || in(extras, c)) return ok(i + 1);
  return pct(t, i);
}
template <class T>
constexpr R nameChar(const T& t, std::size_t i) {
  return compChar(t, i, kNameChar);
}
// Zero or more components, stopping at the first empty failure; plain runs in a tight loop.
template <class T>
constexpr R manyComp(const T& t, std::size_t i, std::uint16_t cls) {
  const auto s = t.s;
  const auto* const first = s.data();
  const auto* const last = first + s.size();
  for (;;) {
    const auto* p = first + i;
    for (; p != last; ++p) {
      const char32_t c = code(*p);
      if (c >= 128 || (kClasses.bits[c] & cls) == 0) break;
    }
    i = static_cast<std::size_t>(p - first);
    if (p == last || code(*p) != U'%') return ok(i);
    const R r = pct(t, i);
    if (r.res != Res::Ok) return r;
    i = r.end;
  }
}
template <class T>
constexpr R many1Comp(const T& t, std::size_t i, std::uint16_t cls) {
  R r = compChar(t, i, cls);
  if (r.res != Res::Ok) return r;
  return manyComp(t, r.end, cls);
}
// Zero or more "/" segment: after a first "/", exactly the run of path characters and "/".
template <class T>
constexpr R pathAbempty(const T& t, std::size_t i) {
  if (t.at(i) != U'/') return ok(i);
  return manyComp(t, i + 1, kPchar | kSlash);
}
template <class T>
constexpr R pathFrom(const T& t, std::size_t i, std::uint16_t firstChars) {
  R r = many1Comp(t, i, firstChars);
  if (r.res != Res::Ok) return r;
  return pathAbempty(t, r.end);
}
template <class T>
constexpr R pathAbsolute(const T& t, std::size_t i) {
  if (t.at(i) != U'/') return efail(i);
  R r = pathFrom(t, i + 1, kPchar);
  if (r.res == Res::Empty) return ok(i + 1);
  return r;
}

template <class T>
constexpr R decOctet(const T& t, std::size_t i) {
  std::size_t n = 0;
  int v = 0;
  while (n < 3 && digit(t.at(i + n))) v = v * 10 + static_cast<int>(t.at(i + n++) - U'0');
  if (n == 0) return efail(i);
  return v > 255 ? R{Res::Consumed, i + n, Why::OctetTooLarge} : ok(i + n);
}
template <class T>
constexpr R ipv4(const T& t, std::size_t i) {
  R r = decOctet(t, i);
  if (r.res != Res::Ok) return r;
  for (int k = 0; k < 3; ++k) {
    if (t.at(r.end) != U'.') return cfail(r.end);
    r = decOctet(t, r.end + 1);
    if (r.res == Res::Empty) return cfail(r.end);
    if (r.res == Res::Consumed) return r;
  }
  return nameChar(t, r.end).res == Res::Ok ? cfail(r.end) : ok(r.end);
}

template <class T>
constexpr R h16(const T& t, std::size_t i) {
  std::size_t n = 0;
  while (n < 4 && hex(t.at(i + n))) ++n;
  return n == 0 ? efail(i) : ok(i + n);
}
template <class T>
constexpr R h16Colon(const T& t, std::size_t i) {
  R h = h16(t, i);
  if (h.res != Res::Ok || t.at(h.end) != U':' || t.at(h.end + 1) == U':') return efail(i);
  return ok(h.end + 1);
}
template <class T>
constexpr R ls32(const T& t, std::size_t i) {
  R a = h16Colon(t, i);
  if (a.res == Res::Ok) {
    R b = h16(t, a.end);
    if (b.res == Res::Ok) return b;
  }
  return ipv4(t, i);
}
template <class T>
constexpr R groups(const T& t, std::size_t i, int n) {
  for (int k = 0; k < n; ++k) {
    R r = h16Colon(t, i);
    if (r.res != Res::Ok) return k == 0 ? efail(i) : cfail(i);
    i = r.end;
  }
  return ok(i);
}
template <class T>
constexpr R prefix(const T& t, std::size_t i, int n) {
  std::size_t j = i;
  for (int k = 0; k < n; ++k) {
    R r = h16Colon(t, j);
    if (r.res != Res::Ok) break;
    j = r.end;
  }
  R h = h16(t, j);
  if (h.res == Res::Ok) return h;
  return j == i ? ok(i) : cfail(j);
}
template <class T>
constexpr R dcolon(const T& t, std::size_t i) {
  if (t.at(i) != U':') return efail(i);
  return t.at(i + 1) == U':' ? ok(i + 2) : cfail(i);
}
// One of the nine forms, each all-or-nothing, the first that succeeds.
template <class T>
constexpr R ipv6(const T& t, std::size_t i) {
  auto then = [&](R r, auto next) -> R { return r.res == Res::Ok ? next(r.end) : efail(i); };
  auto form = [&](int pre, int after, int tail) -> R {
    // pre: -1 none, -2 "::" first, else the prefix bound; tail: 0 ls32, 1 h16, 2 nothing.
    R r = ok(i);
    if (pre >= 0) r = prefix(t, i, pre);
    if (pre != -1) r = then(r, [&](std::size_t j) { return dcolon(t, j); });
    r = then(r, [&](std::size_t j) { return groups(t, j, after); });
    if (tail == 0) return then(r, [&](std::size_t j) { return ls32(t, j); });
    if (tail == 1) return then(r, [&](std::size_t j) { return h16(t, j); });
    return r.res == Res::Ok ? r : efail(i);
  };
  const int forms[9][3] = {{-1, 6, 0}, {-2, 5, 0}, {0, 4, 0}, {1, 3, 0}, {2, 2, 0},
                           {3, 1, 0},  {4, 0, 0},  {5, 0, 1}, {6, 0, 2}};
  for (const auto& f : forms) {
    R r = form(f[0], f[1], f[2]);
    if (r.res == Res::Ok) return r;
  }
  return efail(i);
}
// One or more unreserved characters or escapes.
template <class T>
constexpr R zoneID(const T& t, std::size_t i) {
  const std::size_t start = i;
  for (;;) {
    if (unres(t.at(i))) {
      ++i;
      continue;
    }
    const R p = pct(t, i);
    if (p.res == Res::Consumed) return p;
    if (p.res == Res::Empty) return i == start ? efail(i) : ok(i);
    i = p.end;
  }
}
// The address, then "%25" and a zone identifier, all or nothing.
template <class T>
constexpr R ipv6addrz(const T& t, std::size_t i) {
  R a = ipv6(t, i);
  if (a.res != Res::Ok) return a;
  const std::size_t z = a.end;
  if (t.at(z) == U'%' && t.at(z + 1) == U'2' && t.at(z + 2) == U'5') {
    const R zone = zoneID(t, z + 3);
    if (zone.res == Res::Ok) return zone;
  }
  return a;
}
template <class T>
constexpr R ipvFuture(const T& t, std::size_t i) {
  if (t.at(i) != U'v') return efail(i);
  if (!hex(t.at(i + 1)) || t.at(i + 2) != U'.') return cfail(i);
  std::size_t j = i + 3;
  while (unres(t.at(j)) || subDelim(t.at(j))) ++j;
  return j == i + 3 ? cfail(j) : ok(j);
}
template <class T>
constexpr R ipLiteral(const T& t, std::size_t i) {
  if (t.at(i) != U'[') return efail(i);
  R r = ipv6addrz(t, i + 1);
  if (r.res != Res::Ok) r = ipvFuture(t, i + 1);
  if (r.res != Res::Ok) return cfail(r.end);
  return t.at(r.end) == U']' ? ok(r.end + 1) : cfail(r.end);
}
// At most 255 name characters or escapes.
template <class T>
constexpr R regName(const T& t, std::size_t i) {
  const auto s = t.s;
  for (int k = 0; k < 255; ++k) {
    if (i < s.size() && is(code(s[i]), kNameChar)) {
      ++i;
      continue;
    }
    const R r = pct(t, i);
    if (r.res == Res::Consumed) return r;
    if (r.res == Res::Empty) break;
    i = r.end;
  }
  return ok(i);
}
template <class T>
constexpr R host(const T& t, std::size_t i) {
  if (t.at(i) == U'[') return ipLiteral(t, i);
  if (R r = ipv4(t, i); r.res == Res::Ok) return r;
  return regName(t, i);
}
template <class T>
constexpr R port(const T& t, std::size_t i) {
  if (t.at(i) != U':') return efail(i);
  ++i;
  while (digit(t.at(i))) ++i;
  return ok(i);
}
// The authority with the boundaries of its fields: user information [start, hostStart), host
// [hostStart, hostEnd), port [hostEnd, r.end).
struct AuthorityParts {
  R r;
  std::size_t hostStart, hostEnd;
};
template <class T>
constexpr AuthorityParts authorityParts(const T& t, std::size_t i) {
  R u = manyComp(t, i, kUserInfoChar);
  if (u.res == Res::Ok && t.at(u.end) == U'@') i = u.end + 1;
  R h = host(t, i);
  if (h.res != Res::Ok) return {h, i, i};
  const R p = port(t, h.end);
  return {ok(p.res == Res::Ok ? p.end : h.end), i, h.end};
}
template <class T>
constexpr R authority(const T& t, std::size_t i) {
  return authorityParts(t, i).r;
}
template <class T>
constexpr R scheme(const T& t, std::size_t i) {
  if (!alpha(t.at(i))) return efail(i);
  std::size_t j = i + 1;
  while (schemeChar(t.at(j))) ++j;
  return t.at(j) == U':' ? ok(j + 1) : cfail(j);
}
// hier-part or relative-part; with an authority, its fields and the path's start.
struct HierParts {
  R r;
  bool hasAuthority;
  std::size_t authorityStart;
  AuthorityParts authority;
  std::size_t pathStart;
};
template <class T>
constexpr HierParts hierParts(const T& t, std::size_t i, bool relative) {
  if (t.at(i) == U'/' && t.at(i + 1) == U'/') {
    const AuthorityParts a = authorityParts(t, i + 2);
    if (a.r.res != Res::Ok) return {cfail(a.r.end), true, i + 2, a, a.r.end};
    return {pathAbempty(t, a.r.end), true, i + 2, a, a.r.end};
  }
  const AuthorityParts none{ok(i), i, i};
  R p = pathAbsolute(t, i);
  if (p.res != Res::Empty) return {p, false, i, none, i};
  p = relative ? pathFrom(t, i, kNoColonChar) : pathFrom(t, i, kPchar);
  if (p.res != Res::Empty) return {p, false, i, none, i};
  return {ok(i), false, i, none, i};
}
template <class T>
constexpr R hierPart(const T& t, std::size_t i, bool relative) {
  return hierParts(t, i, relative).r;
}
template <class T>
constexpr R queryAndFragment(const T& t, std::size_t i, bool fragment) {
  if (t.at(i) == U'?') {
    R q = manyComp(t, i + 1, kQueryChar);
    if (q.res != Res::Ok) return q;
    i = q.end;
  }
  if (fragment && t.at(i) == U'#') return manyComp(t, i + 1, kQueryChar);
  return ok(i);
}

constexpr bool whole(std::u32string_view s, R r) { return r.res == Res::Ok && r.end == s.size(); }

// The acceptance of parseURI.
constexpr bool isURI(std::u32string_view s) {
  const Text t{s};
  R r = scheme(t, 0);
  if (r.res != Res::Ok) return false;
  r = hierPart(t, r.end, false);
  if (r.res != Res::Ok) return false;
  return whole(s, queryAndFragment(t, r.end, true));
}
// The acceptance of parseRelativeReference.
constexpr bool isRelativeReference(std::u32string_view s) {
  const Text t{s};
  if (scheme(t, 0).res == Res::Ok) return false;
  R r = hierPart(t, 0, true);
  if (r.res != Res::Ok) return false;
  return whole(s, queryAndFragment(t, r.end, true));
}

}  // namespace static_check
}  // namespace locutor::detail
