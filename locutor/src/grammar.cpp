#include "locutor/uri/grammar.hpp"

#include <array>

#include "locutor/detail/static_check.hpp"
#include "spans.hpp"
#include "tessel/char.hpp"

namespace locutor {
namespace {

namespace sc = detail::static_check;
using tessel::Unit;
using tessel::unit;
using SV = std::u32string_view;
using St = detail::St;

// Each production is one tessel primitive that runs a recogniser rule over the input in a tight
// loop and replies once, with the text it read: a character at a time through the general
// machinery costs an order of magnitude more. The productions compose with tessel's combinators
// like any other parser.

// The position after n characters that are neither line feeds nor tabs, which holds for every
// character a rule reads.
tessel::SourcePos advanced(tessel::SourcePos p, std::size_t n) {
  p.setColumn(tessel::SourcePos::wrapAdd(p.column(), static_cast<std::int64_t>(n)));
  return p;
}
tessel::SourcePos advancedOver(tessel::SourcePos p, SV read) {
  for (char32_t c : read) p.advance(c);
  return p;
}

const sc::R& resultOf(const sc::R& r) { return r; }
const sc::R& resultOf(const sc::AuthorityParts& a) { return a.r; }

tessel::ParseError failureAt(tessel::SourcePos pos, sc::Why why, SV read) {
  if (why == sc::Why::SchemeNotAllowed)
    return tessel::ParseError(std::move(pos),
                              {tessel::Message(tessel::MessageKind::UnExpect, tessel::showQuotedString(String(read)))});
  if (why == sc::Why::OctetTooLarge) {
    static const tessel::Message m(tessel::MessageKind::Message, std::u32string(U"Decimal octet value too large"));
    return tessel::ParseError(std::move(pos), {m});
  }
  return tessel::ParseError(std::move(pos));
}

// The production that runs scan from the start of the input and yields make(input, scan
// result). Failures carry their position (and a message where the grammar gives one); the
// expectations of the alternatives tried are not collected.
template <class A, class Scan, class Make>
UriParser<A> scanned(Scan scan, Make make, bool plainText = true) {
  return tessel::mkPT<SV, Unit, tessel::Identity, A>([scan = std::move(scan), make = std::move(make),
                                                      plainText](const St& st) {
    using Out = tessel::Consumed<tessel::Reply<SV, Unit, A>>;
    const SV in = st.stateInput;
    const auto x = scan(sc::Text{in});
    const sc::R& r = resultOf(x);
    if (r.res == sc::Res::Empty) return Out{false, tessel::Error{failureAt(st.statePos, r.why, SV())}};
    tessel::SourcePos pos = plainText ? advanced(st.statePos, r.end) : advancedOver(st.statePos, in.substr(0, r.end));
    if (r.res == sc::Res::Consumed)
      return Out{true, tessel::Error{failureAt(std::move(pos), r.why, in.substr(0, r.end))}};
    tessel::ParseError e(pos);
    return Out{r.end > 0,
               tessel::Ok<SV, Unit, A>{make(in, x), St{in.substr(r.end), std::move(pos), unit}, std::move(e)}};
  });
}
// A production yielding the text it read.
template <class Scan>
UriParser<String> text(Scan scan) {
  return scanned<String>(std::move(scan), [](SV in, const sc::R& r) { return String(in.substr(0, r.end)); });
}
// The same with the delimiter that was read before it in front.
template <class Scan>
UriParser<String> delimited(char32_t delim, Scan scan) {
  return scanned<String>(std::move(scan), [delim](SV in, const sc::R& r) {
    String s;
    s.reserve(r.end + 1);
    s.push_back(delim);
    s.append(in.substr(0, r.end));
    return s;
  });
}

#define LOCUTOR_RULE(call) [](const sc::Text& t) { return call; }

URIAuth authOf(SV in, const sc::AuthorityParts& a, std::size_t start) {
  return URIAuth{String(in.substr(start, a.hostStart - start)), String(in.substr(a.hostStart, a.hostEnd - a.hostStart)),
                 String(in.substr(a.hostEnd, a.r.end - a.hostEnd))};
}

// A whole reference in one step: the scheme (or the check that there is none), hier-part (or
// relative-part, with path-noscheme in place of path-rootless), then the optional "?" query and,
// where allowed, "#" fragment. Built from separate primitives joined by tessel's sequencing and
// choice, the same parse costs a third more time, about what uriparser's whole parse costs.
// URI-reference is URI `<|>` relative-ref: URI fails without consuming exactly when no scheme
// starts the text, so the scheme alone decides which of the two reads it.
enum class Form { Uri, Absolute, Relative, Reference };

using spans::Spans;

// Fills s when the reference is read; s is left unspecified on a failure.
template <class C>
sc::R scanReference(const sc::BasicText<C>& t, Form form, spans::BasicSpans<C>& s) {
  std::size_t i = 0;
  const sc::R scheme = sc::scheme(t, 0);
  if (form == Form::Reference) form = scheme.res == sc::Res::Ok ? Form::Uri : Form::Relative;
  if (form == Form::Relative) {
    // A scheme is refused after consuming it, so no other reading is tried.
    if (scheme.res == sc::Res::Ok) return sc::R(sc::Res::Consumed, scheme.end, sc::Why::SchemeNotAllowed);
  } else if (scheme.res != sc::Res::Ok) {
    // URI reads its scheme under `try`; absolute-URI does not.
    return form == Form::Uri ? sc::efail(0) : scheme;
  } else {
    i = scheme.end;
  }
  const sc::HierParts h = sc::hierParts(t, i, form == Form::Relative);
  if (h.r.res != sc::Res::Ok) return h.r;
  s.text = t.s.data();
  s.schemeEnd = i;
  if (h.hasAuthority) {
    s.userInfoStart = h.authorityStart;
    s.hostStart = h.authority.hostStart;
    s.portStart = h.authority.hostEnd;
  } else {
    s.userInfoStart = s.hostStart = s.portStart = i;
  }
  s.pathStart = h.pathStart;
  s.queryStart = i = h.r.end;
  if (t.at(i) == U'?') {
    const sc::R q = sc::manyComp(t, i + 1, sc::kQueryChar);
    if (q.res != sc::Res::Ok) return q;
    i = q.end;
  }
  s.fragmentStart = i;
  const sc::R r = form != Form::Absolute && t.at(i) == U'#' ? sc::manyComp(t, i + 1, sc::kQueryChar) : sc::ok(i);
  s.end = r.end;
  return r;
}

UriParser<Spans> reference(Form form) {
  return tessel::mkPT<SV, Unit, tessel::Identity, Spans>([form](const St& st) {
    using Out = tessel::Consumed<tessel::Reply<SV, Unit, Spans>>;
    const SV in = st.stateInput;
    Spans s;
    const sc::R r = scanReference(sc::Text{in}, form, s);
    if (r.res == sc::Res::Empty) return Out{false, tessel::Error{failureAt(st.statePos, r.why, SV())}};
    tessel::SourcePos pos = advanced(st.statePos, r.end);
    if (r.res == sc::Res::Consumed)
      return Out{true, tessel::Error{failureAt(std::move(pos), r.why, in.substr(0, r.end))}};
    tessel::ParseError e(pos);
    return Out{r.end > 0, tessel::Ok<SV, Unit, Spans>{s, St{in.substr(r.end), std::move(pos), unit}, std::move(e)}};
  });
}

}  // namespace

namespace grammar {

UriParser<String> componentChar(const String& extras) {
  return scanned<String>([extras](const sc::Text& t) { return sc::compChar(t, 0, SV(extras)); },
                         [](SV in, const sc::R& r) { return String(in.substr(0, r.end)); }, false);
}

#define LOCUTOR_PRODUCTION(name, make)       \
  const UriParser<String>& name() {          \
    static const UriParser<String> p = make; \
    return p;                                \
  }
LOCUTOR_PRODUCTION(regNameChar,
                   tessel::label(text(LOCUTOR_RULE(sc::nameChar(t, 0))), std::u32string(U"Name character")))
LOCUTOR_PRODUCTION(pchar, text(LOCUTOR_RULE(sc::compChar(t, 0, sc::kPchar))))
LOCUTOR_PRODUCTION(pctEncoded, text(LOCUTOR_RULE(sc::pct(t, 0))))
LOCUTOR_PRODUCTION(segment, text(LOCUTOR_RULE(sc::manyComp(t, 0, sc::kPchar))))
LOCUTOR_PRODUCTION(pathAbempty, text(LOCUTOR_RULE(sc::pathAbempty(t, 0))))
LOCUTOR_PRODUCTION(pathAbsolute, text(LOCUTOR_RULE(sc::pathAbsolute(t, 0))))
LOCUTOR_PRODUCTION(pathNoscheme, text(LOCUTOR_RULE(sc::pathFrom(t, 0, sc::kNoColonChar))))
LOCUTOR_PRODUCTION(pathRootless, text(LOCUTOR_RULE(sc::pathFrom(t, 0, sc::kPchar))))
LOCUTOR_PRODUCTION(query, delimited(U'?', LOCUTOR_RULE(sc::manyComp(t, 0, sc::kQueryChar))))
LOCUTOR_PRODUCTION(fragment, delimited(U'#', LOCUTOR_RULE(sc::manyComp(t, 0, sc::kQueryChar))))
LOCUTOR_PRODUCTION(decOctet, text(LOCUTOR_RULE(sc::decOctet(t, 0))))
LOCUTOR_PRODUCTION(ipv4address, tessel::label(text(LOCUTOR_RULE(sc::ipv4(t, 0))), std::u32string(U"IPv4 Address")))
LOCUTOR_PRODUCTION(h16, text(LOCUTOR_RULE(sc::h16(t, 0))))
LOCUTOR_PRODUCTION(h16Colon, text(LOCUTOR_RULE(sc::h16Colon(t, 0))))
LOCUTOR_PRODUCTION(ls32, text(LOCUTOR_RULE(sc::ls32(t, 0))))
LOCUTOR_PRODUCTION(ipv6address, tessel::label(text(LOCUTOR_RULE(sc::ipv6(t, 0))), std::u32string(U"IPv6 address")))
LOCUTOR_PRODUCTION(zoneID, text(LOCUTOR_RULE(sc::zoneID(t, 0))))
LOCUTOR_PRODUCTION(ipv6addrz, text(LOCUTOR_RULE(sc::ipv6addrz(t, 0))))
LOCUTOR_PRODUCTION(ipvFuture, text(LOCUTOR_RULE(sc::ipvFuture(t, 0))))
LOCUTOR_PRODUCTION(ipLiteral,
                   tessel::label(text(LOCUTOR_RULE(sc::ipLiteral(t, 0))), std::u32string(U"IP address literal")))
LOCUTOR_PRODUCTION(regName, tessel::label(text(LOCUTOR_RULE(sc::regName(t, 0))), std::u32string(U"Registered name")))
LOCUTOR_PRODUCTION(host, text(LOCUTOR_RULE(sc::host(t, 0))))
LOCUTOR_PRODUCTION(port, text(LOCUTOR_RULE(sc::port(t, 0))))
LOCUTOR_PRODUCTION(scheme, text(LOCUTOR_RULE(sc::scheme(t, 0))))
#undef LOCUTOR_PRODUCTION

const UriParser<String>& ipv6Prefix(int n) {
  static const std::array<UriParser<String>, 7> ps = [] {
    auto at = [](int k) { return text([k](const sc::Text& t) { return sc::prefix(t, 0, k); }); };
    return std::array<UriParser<String>, 7>{at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
  }();
  return ps[static_cast<std::size_t>(n < 0 ? 0 : n > 6 ? 6 : n)];
}

const UriParser<URIAuth>& authority() {
  static const UriParser<URIAuth> p = scanned<URIAuth>(
      LOCUTOR_RULE(sc::authorityParts(t, 0)), [](SV in, const sc::AuthorityParts& a) { return authOf(in, a, 0); });
  return p;
}

const UriParser<URI>& uri() {
  static const UriParser<URI> p = tessel::fmap(spans::toURI, spans::uri());
  return p;
}
const UriParser<URI>& absoluteURI() {
  static const UriParser<URI> p = tessel::fmap(spans::toURI, spans::absoluteURI());
  return p;
}
const UriParser<URI>& relativeRef() {
  static const UriParser<URI> p = tessel::fmap(spans::toURI, spans::relativeRef());
  return p;
}
const UriParser<URI>& uriReference() {
  static const UriParser<URI> p = tessel::fmap(spans::toURI, spans::uriReference());
  return p;
}

}  // namespace grammar

namespace spans {

namespace {
// Read text is ASCII, so a byte widens to its character.
String slice(const BasicSpans<char32_t>& s, std::size_t from, std::size_t to) {
  return String(s.text + from, to - from);
}
String slice(const BasicSpans<char>& s, std::size_t from, std::size_t to) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.text);
  return String(bytes + from, bytes + to);
}
template <class C>
std::optional<URIAuth> authorityOf(const BasicSpans<C>& s) {
  if (!s.hasAuthority()) return std::nullopt;
  return URIAuth{slice(s, s.userInfoStart, s.hostStart), slice(s, s.hostStart, s.portStart),
                 slice(s, s.portStart, s.pathStart)};
}
template <class C>
URI recordOf(const BasicSpans<C>& s) {
  return URI{slice(s, 0, s.schemeEnd), authorityOf(s), slice(s, s.pathStart, s.queryStart),
             slice(s, s.queryStart, s.fragmentStart), slice(s, s.fragmentStart, s.end)};
}
template <class C>
std::optional<URI> optionalRecord(const BasicSpans<C>& s) {
  // Through a conversion the record is built in the optional's storage (where the compiler
  // elides the move, as g++ does), not built and then moved field by field.
  struct Record {
    const BasicSpans<C>& s;
    operator URI() const { return recordOf(s); }
  };
  return std::optional<URI>(std::in_place, Record{s});
}
Form formOf(detail::Production p) {
  switch (p) {
    case detail::Production::Uri:
      return Form::Uri;
    case detail::Production::Absolute:
      return Form::Absolute;
    case detail::Production::Relative:
      return Form::Relative;
    default:
      return Form::Reference;
  }
}
}  // namespace

URI toURI(const Spans& s) { return recordOf(s); }
std::optional<URI> optionalURI(const Spans& s) { return optionalRecord(s); }

std::optional<URI> parseUtf8(detail::Production p, std::string_view s) {
  BasicSpans<char> spans;
  const sc::R r = scanReference(sc::ByteText{s}, formOf(p), spans);
  if (r.res != sc::Res::Ok || r.end != s.size()) return std::nullopt;
  return optionalRecord(spans);
}
bool acceptsUtf8(detail::Production p, std::string_view s) {
  const sc::ByteText t{s};
  sc::R r = sc::efail(0);
  if (p == detail::Production::IPv4) {
    r = sc::ipv4(t, 0);
  } else if (p == detail::Production::IPv6) {
    r = sc::ipv6(t, 0);
  } else {
    BasicSpans<char> spans;
    r = scanReference(t, formOf(p), spans);
  }
  return r.res == sc::Res::Ok && r.end == s.size();
}

const UriParser<Spans>& uri() {
  static const UriParser<Spans> p = reference(Form::Uri);
  return p;
}
const UriParser<Spans>& absoluteURI() {
  static const UriParser<Spans> p = reference(Form::Absolute);
  return p;
}
const UriParser<Spans>& relativeRef() {
  static const UriParser<Spans> p = reference(Form::Relative);
  return p;
}
const UriParser<Spans>& uriReference() {
  static const UriParser<Spans> p = reference(Form::Reference);
  return p;
}

}  // namespace spans

#undef LOCUTOR_RULE

}  // namespace locutor
