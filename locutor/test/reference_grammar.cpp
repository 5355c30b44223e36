// The URI grammar transcribed rule by rule from tessel's character parsers and combinators.
// Slow, but close to the rules as written: the tests hold the library's coarse productions to
// its results.
#include "reference_grammar.hpp"

#include <array>

#include "tessel/char.hpp"

namespace locutor {
namespace {

using tessel::Unit;
using tessel::unit;
using SV = std::u32string_view;
using P = UriParser<Unit>;
using C = UriParser<char32_t>;

// Inside the grammar productions only recognise; their texts are the slices of input they
// read, cut out by `capture`. That is exactly "the characters read, in reading order".

template <class A>
P skip(const UriParser<A>& p) {
  return tessel::fmap([](A&&) { return unit; }, p);
}
inline P skip(const P& p) { return p; }

template <class A, class... Rest>
P seq(const UriParser<A>& first, const Rest&... rest) {
  if constexpr (sizeof...(rest) == 0) {
    return skip(first);
  } else {
    return tessel::apRight(first, seq(rest...));
  }
}

UriParser<String> capture(const P& p) {
  auto in = tessel::getInput<SV, Unit, tessel::Identity>();
  return tessel::liftA2([](SV before, SV after) { return String(before.substr(0, before.size() - after.size())); }, in,
                        tessel::apRight(p, in));
}

constexpr bool isHex(char32_t c) noexcept {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
constexpr bool isDigit(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }
constexpr bool isAlpha(char32_t c) noexcept { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
constexpr bool isSubDelim(char32_t c) noexcept {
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
      return true;
    default:
      return false;
  }
}

const P& okUnit() {
  static const P p = tessel::pure(unit);
  return p;
}
const C& hexDig() {
  static const C p = tessel::satisfy(isHex);
  return p;
}
const C& decDigit() {
  static const C p = tessel::satisfy(isDigit);
  return p;
}
// "%" and two hexadecimal digits; after the "%" a missing digit is a failure after consuming.
const P& pctR() {
  static const P p = seq(tessel::char_(U'%'), hexDig(), hexDig());
  return p;
}
// unreserved, pct-encoded, sub-delims, then the extras. The three single-character classes
// are disjoint from "%", so testing them in one step accepts exactly what the ordered choice
// accepts.
template <class Pred>
P escapedOr(Pred single) {
  return tessel::alt(skip(tessel::satisfy(std::move(single))), pctR());
}
P componentCharR(String extras) {
  return escapedOr([extras = std::move(extras)](char32_t c) {
    return isUnreserved(c) || isSubDelim(c) || extras.find(c) != String::npos;
  });
}
const P& regNameCharR() {
  static const P p = tessel::label(escapedOr([](char32_t c) { return isUnreserved(c) || isSubDelim(c); }),
                                   std::u32string(U"Name character"));
  return p;
}
const P& pcharR() {
  static const P p = componentCharR(U":@");
  return p;
}
const P& qfCharR() {
  static const P p = componentCharR(U":@/?");
  return p;
}
const P& userInfoCharR() {
  static const P p = componentCharR(U";:&=+$,");
  return p;
}
const P& nzncCharR() {
  static const P p = componentCharR(U"@");
  return p;
}

const P& segmentR() {
  static const P p = tessel::skipMany(pcharR());
  return p;
}
const P& pathAbemptyR() {
  static const P p = tessel::skipMany(seq(tessel::char_(U'/'), segmentR()));
  return p;
}
const P& pathRootlessR() {
  static const P p = seq(tessel::skipMany1(pcharR()), pathAbemptyR());
  return p;
}
const P& pathNoschemeR() {
  static const P p = seq(tessel::skipMany1(nzncCharR()), pathAbemptyR());
  return p;
}
const P& pathAbsoluteR() {
  static const P p = seq(tessel::char_(U'/'), tessel::option(unit, pathRootlessR()));
  return p;
}
const P& queryR() {
  static const P p = tessel::skipMany(qfCharR());
  return p;
}

// dec-octet: one to three digits whose value is at most 255; leading zeros allowed.
const P& decOctetR() {
  static const P p = [] {
    static const P tooLarge = tessel::fail(std::u32string(U"Decimal octet value too large"));
    return tessel::bind(capture(skipBetween(1, 3, decDigit())), [](String&& s) {
      int v = 0;
      for (char32_t c : s) v = v * 10 + static_cast<int>(c - U'0');
      return v > 255 ? tooLarge : okUnit();
    });
  }();
  return p;
}
const P& ipv4R() {
  static const P p = [] {
    auto dot = tessel::char_(U'.');
    const P& d = decOctetR();
    return tessel::label(seq(d, dot, d, dot, d, dot, d, tessel::notFollowedBy(regNameCharR())),
                         std::u32string(U"IPv4 Address"));
  }();
  return p;
}

const P& h16R() {
  static const P p = skipBetween(1, 4, hexDig());
  return p;
}
// An h16 and its colon, where the colon must not begin "::".
const P& h16ColonR() {
  static const P p = tessel::try_(seq(h16R(), tessel::char_(U':'), tessel::notFollowedBy(tessel::char_(U':'))));
  return p;
}
const P& ls32R() {
  static const P p = tessel::alt(tessel::try_(seq(h16ColonR(), h16R())), ipv4R());
  return p;
}
const P& ipv6PrefixR(int n) {
  static const std::array<P, 7> ps = [] {
    std::array<P, 7> a{okUnit(), okUnit(), okUnit(), okUnit(), okUnit(), okUnit(), okUnit()};
    for (int i = 0; i < 7; ++i) a[i] = tessel::option(unit, seq(skipBetween(0, i, h16ColonR()), h16R()));
    return a;
  }();
  return ps[static_cast<std::size_t>(n < 0 ? 0 : n > 6 ? 6 : n)];
}
const P& ipv6R() {
  static const P p = [] {
    auto dc = tessel::string(U"::");
    auto groups = [](int n) { return skip(tessel::count(n, h16ColonR())); };
    const P& ls = ls32R();
    std::vector<P> alts{
        seq(groups(6), ls),
        seq(dc, groups(5), ls),
        seq(ipv6PrefixR(0), dc, groups(4), ls),
        seq(ipv6PrefixR(1), dc, groups(3), ls),
        seq(ipv6PrefixR(2), dc, groups(2), ls),
        seq(ipv6PrefixR(3), dc, h16ColonR(), ls),
        seq(ipv6PrefixR(4), dc, ls),
        seq(ipv6PrefixR(5), dc, h16R()),
        seq(ipv6PrefixR(6), dc),
    };
    for (P& a : alts) a = tessel::try_(a);
    return tessel::label(tessel::choice(std::move(alts)), std::u32string(U"IPv6 address"));
  }();
  return p;
}
const P& zoneIDR() {
  static const P p =
      skip(tessel::many1(tessel::alt(skip(tessel::satisfy([](char32_t c) { return isUnreserved(c); })), pctR())));
  return p;
}
const P& ipv6addrzR() {
  static const P p = seq(ipv6R(), tessel::option(unit, tessel::try_(seq(tessel::string(U"%25"), zoneIDR()))));
  return p;
}
// "v", exactly one hexadecimal digit, ".", then unreserved or sub-delims (no ":").
const P& ipvFutureR() {
  static const P p =
      seq(tessel::char_(U'v'), hexDig(), tessel::char_(U'.'),
          tessel::skipMany1(tessel::satisfy([](char32_t c) { return isUnreserved(c) || isSubDelim(c); })));
  return p;
}
const P& ipLiteralR() {
  static const P p =
      tessel::label(seq(tessel::char_(U'['), tessel::alt(ipv6addrzR(), ipvFutureR()), tessel::char_(U']')),
                    std::u32string(U"IP address literal"));
  return p;
}
const P& regNameR() {
  static const P p = tessel::label(skipBetween(0, 255, regNameCharR()), std::u32string(U"Registered name"));
  return p;
}
// IP-literal, then IPv4address, then reg-name. The first two can only succeed on "[" or a
// digit, so the next character picks the alternatives worth trying; the outcome is the same.
const P& hostR() {
  static const P p = [] {
    static const P ipv4OrName = tessel::alt(tessel::try_(ipv4R()), regNameR());
    auto pick = tessel::bind(tessel::lookAhead(tessel::anyToken<SV, Unit, tessel::Identity>()), [](char32_t c) -> P {
      if (c == U'[') return ipLiteralR();
      return isDigit(c) ? ipv4OrName : regNameR();
    });
    return tessel::alt(pick, regNameR());
  }();
  return p;
}
const P& portR() {
  static const P p = seq(tessel::char_(U':'), tessel::skipMany(decDigit()));
  return p;
}
const P& userInfoR() {
  static const P p = tessel::try_(seq(tessel::skipMany(userInfoCharR()), tessel::char_(U'@')));
  return p;
}

const P& schemeR() {
  static const P p =
      seq(tessel::satisfy(isAlpha), tessel::skipMany(tessel::satisfy(isSchemeChar)), tessel::char_(U':'));
  return p;
}

using Hier = std::pair<std::optional<URIAuth>, String>;

UriParser<Hier> hierOrRelativePart(const P& lastPath) {
  auto withAuth =
      tessel::apRight(tessel::try_(tessel::string(U"//")), tessel::liftA2(
                                                               [](URIAuth&& a, String&& p) {
                                                                 return Hier{std::move(a), std::move(p)};
                                                               },
                                                               reference::authority(), capture(pathAbemptyR())));
  auto noAuth = [](const P& path) {
    return tessel::fmap([](String&& p) { return Hier{std::nullopt, std::move(p)}; }, capture(path));
  };
  return tessel::choice({withAuth, noAuth(pathAbsoluteR()), noAuth(lastPath), tessel::pure(Hier{})});
}

const UriParser<String>& queryFraming() {
  static const UriParser<String> p = capture(tessel::option(unit, seq(tessel::char_(U'?'), queryR())));
  return p;
}
const UriParser<String>& fragmentFraming() {
  static const UriParser<String> p = capture(tessel::option(unit, seq(tessel::char_(U'#'), queryR())));
  return p;
}

using QF = std::pair<String, String>;
const UriParser<QF>& queryAndFragment() {
  static const UriParser<QF> p = tessel::liftA2(
      [](String&& q, String&& f) {
        return QF{std::move(q), std::move(f)};
      },
      queryFraming(), fragmentFraming());
  return p;
}

UriParser<URI> assemble(const UriParser<String>& schemeP, const UriParser<Hier>& hier, bool withFragment) {
  auto rest = withFragment ? queryAndFragment()
                           : tessel::fmap(
                                 [](String&& q) {
                                   return QF{std::move(q), String()};
                                 },
                                 queryFraming());
  auto tail = tessel::liftA2(
      [](Hier&& h, QF&& qf) {
        return std::pair<Hier, QF>{std::move(h), std::move(qf)};
      },
      hier, rest);
  return tessel::liftA2(
      [](String&& s, std::pair<Hier, QF>&& t) {
        return URI{std::move(s), std::move(t.first.first), std::move(t.first.second), std::move(t.second.first),
                   std::move(t.second.second)};
      },
      schemeP, tail);
}

}  // namespace

namespace reference {

UriParser<String> componentChar(const String& extras) { return capture(componentCharR(extras)); }

#define LOCUTOR_CAPTURED(name, rec)                  \
  const UriParser<String>& name() {                  \
    static const UriParser<String> p = capture(rec); \
    return p;                                        \
  }
LOCUTOR_CAPTURED(regNameChar, regNameCharR())
LOCUTOR_CAPTURED(pchar, pcharR())
LOCUTOR_CAPTURED(pctEncoded, pctR())
LOCUTOR_CAPTURED(segment, segmentR())
LOCUTOR_CAPTURED(pathAbempty, pathAbemptyR())
LOCUTOR_CAPTURED(pathAbsolute, pathAbsoluteR())
LOCUTOR_CAPTURED(pathNoscheme, pathNoschemeR())
LOCUTOR_CAPTURED(pathRootless, pathRootlessR())
LOCUTOR_CAPTURED(decOctet, decOctetR())
LOCUTOR_CAPTURED(ipv4address, ipv4R())
LOCUTOR_CAPTURED(h16, h16R())
LOCUTOR_CAPTURED(h16Colon, h16ColonR())
LOCUTOR_CAPTURED(ls32, ls32R())
LOCUTOR_CAPTURED(ipv6address, ipv6R())
LOCUTOR_CAPTURED(zoneID, zoneIDR())
LOCUTOR_CAPTURED(ipv6addrz, ipv6addrzR())
LOCUTOR_CAPTURED(ipvFuture, ipvFutureR())
LOCUTOR_CAPTURED(ipLiteral, ipLiteralR())
LOCUTOR_CAPTURED(regName, regNameR())
LOCUTOR_CAPTURED(host, hostR())
LOCUTOR_CAPTURED(port, portR())
LOCUTOR_CAPTURED(scheme, schemeR())
#undef LOCUTOR_CAPTURED

const UriParser<String>& query() {
  static const UriParser<String> p = tessel::fmap([](String&& s) { return s.insert(0, 1, U'?'); }, capture(queryR()));
  return p;
}
const UriParser<String>& fragment() {
  static const UriParser<String> p = tessel::fmap([](String&& s) { return s.insert(0, 1, U'#'); }, capture(queryR()));
  return p;
}

const UriParser<String>& ipv6Prefix(int n) {
  static const std::array<UriParser<String>, 7> ps = [] {
    std::array<UriParser<String>, 7> a{capture(ipv6PrefixR(0)), capture(ipv6PrefixR(1)), capture(ipv6PrefixR(2)),
                                       capture(ipv6PrefixR(3)), capture(ipv6PrefixR(4)), capture(ipv6PrefixR(5)),
                                       capture(ipv6PrefixR(6))};
    return a;
  }();
  return ps[static_cast<std::size_t>(n < 0 ? 0 : n > 6 ? 6 : n)];
}

const UriParser<URIAuth>& authority() {
  static const UriParser<URIAuth> p = [] {
    auto ui = capture(tessel::option(unit, userInfoR()));
    auto hp = tessel::liftA2(
        [](String&& h, String&& pt) {
          return std::pair<String, String>{std::move(h), std::move(pt)};
        },
        capture(hostR()), capture(tessel::option(unit, portR())));
    return tessel::liftA2(
        [](String&& u, std::pair<String, String>&& h) {
          return URIAuth{std::move(u), std::move(h.first), std::move(h.second)};
        },
        ui, hp);
  }();
  return p;
}

const UriParser<URI>& uri() {
  static const UriParser<URI> p = assemble(tessel::try_(scheme()), hierOrRelativePart(pathRootlessR()), true);
  return p;
}
const UriParser<URI>& absoluteURI() {
  static const UriParser<URI> p = assemble(scheme(), hierOrRelativePart(pathRootlessR()), false);
  return p;
}
const UriParser<URI>& relativeRef() {
  static const UriParser<URI> p = [] {
    // A scheme at the start is refused after consuming it, so no other reading is tried.
    auto check = tessel::bind(tessel::optionMaybe(tessel::try_(scheme())), [](std::optional<String>&& s) {
      if (s) return tessel::unexpected(tessel::showQuotedString(*s));
      return okUnit();
    });
    auto noScheme = tessel::fmap([](Unit) { return String(); }, check);
    return assemble(noScheme, hierOrRelativePart(pathNoschemeR()), true);
  }();
  return p;
}
const UriParser<URI>& uriReference() {
  static const UriParser<URI> p = tessel::alt(uri(), relativeRef());
  return p;
}

}  // namespace reference
}  // namespace locutor
