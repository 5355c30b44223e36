// Every production of the library must read exactly what the rule-by-rule grammar reads: the
// same success or failure, the same consumption, the same value, rest and position.
#include <gtest/gtest.h>

#include <functional>

#include "reference_grammar.hpp"
#include "support.hpp"

namespace locutor {
namespace {
using testing::fields;
using testing::u32;
using testing::u8;

using St = tessel::State<std::u32string_view, tessel::Unit>;

std::string showValue(const String& s) { return u8(s); }
std::string showValue(const URIAuth& a) { return u8(a.uriUserInfo) + "|" + u8(a.uriRegName) + "|" + u8(a.uriPort); }
std::string showValue(const URI& u) { return fields(u); }

// One line that holds everything observable of a run except the error's contents.
template <class A>
std::string outcome(const UriParser<A>& p, const String& in) {
  auto r = tessel::runTesselT(p, St{in, tessel::SourcePos(tessel::SourceName(), 1, 1), tessel::unit});
  std::string s = r.isConsumed ? "consumed " : "empty ";
  if (auto* ok = std::get_if<0>(&r.reply))
    return s + "ok [" + showValue(ok->value) + "] rest [" + u8(ok->state.stateInput) + "] column " +
           std::to_string(ok->state.statePos.column());
  return s + "error";
}

struct Pair {
  const char* name;
  std::function<std::string(const String&)> library, reference;
};
template <class A>
Pair pair(const char* name, const UriParser<A>& lib, const UriParser<A>& ref) {
  return {name, [&lib](const String& s) { return outcome(lib, s); },
          [&ref](const String& s) { return outcome(ref, s); }};
}

const std::vector<Pair>& productions() {
  static const std::vector<Pair> ps = [] {
    std::vector<Pair> v = {
        pair("regNameChar", grammar::regNameChar(), reference::regNameChar()),
        pair("pchar", grammar::pchar(), reference::pchar()),
        pair("pctEncoded", grammar::pctEncoded(), reference::pctEncoded()),
        pair("segment", grammar::segment(), reference::segment()),
        pair("pathAbempty", grammar::pathAbempty(), reference::pathAbempty()),
        pair("pathAbsolute", grammar::pathAbsolute(), reference::pathAbsolute()),
        pair("pathNoscheme", grammar::pathNoscheme(), reference::pathNoscheme()),
        pair("pathRootless", grammar::pathRootless(), reference::pathRootless()),
        pair("query", grammar::query(), reference::query()),
        pair("fragment", grammar::fragment(), reference::fragment()),
        pair("decOctet", grammar::decOctet(), reference::decOctet()),
        pair("ipv4address", grammar::ipv4address(), reference::ipv4address()),
        pair("h16", grammar::h16(), reference::h16()),
        pair("h16Colon", grammar::h16Colon(), reference::h16Colon()),
        pair("ls32", grammar::ls32(), reference::ls32()),
        pair("ipv6address", grammar::ipv6address(), reference::ipv6address()),
        pair("zoneID", grammar::zoneID(), reference::zoneID()),
        pair("ipv6addrz", grammar::ipv6addrz(), reference::ipv6addrz()),
        pair("ipvFuture", grammar::ipvFuture(), reference::ipvFuture()),
        pair("ipLiteral", grammar::ipLiteral(), reference::ipLiteral()),
        pair("regName", grammar::regName(), reference::regName()),
        pair("host", grammar::host(), reference::host()),
        pair("port", grammar::port(), reference::port()),
        pair("authority", grammar::authority(), reference::authority()),
        pair("scheme", grammar::scheme(), reference::scheme()),
        pair("uri", grammar::uri(), reference::uri()),
        pair("absoluteURI", grammar::absoluteURI(), reference::absoluteURI()),
        pair("relativeRef", grammar::relativeRef(), reference::relativeRef()),
        pair("uriReference", grammar::uriReference(), reference::uriReference()),
    };
    for (int n = 0; n <= 6; ++n) v.push_back(pair("ipv6Prefix", grammar::ipv6Prefix(n), reference::ipv6Prefix(n)));
    return v;
  }();
  return ps;
}

void expectProductionsAgree(const String& s) {
  for (const Pair& p : productions()) EXPECT_EQ(p.library(s), p.reference(s)) << p.name << " on " << u8(s);
}

TEST(ProductionAgreement, TrickyTexts) {
  for (const char* s : {"",
                        "%",
                        "%4",
                        "%41",
                        "%zz",
                        "a%4x",
                        "::",
                        "::1",
                        "1::2::3",
                        "1:::2",
                        "::1.2",
                        "1:2:3:4:5:6:7:8:9",
                        "::ffff:1.2.3.4%25eth0",
                        "fe80::1%25en%30]",
                        "fe80::1%25ab%",
                        "12345::1",
                        "1.2.3.4",
                        "256.1.1.1",
                        "1.2.3.4%41",
                        "1.2.3.4%4",
                        "1.2.3",
                        "1.2.3.1234",
                        "010.001.0.0",
                        "[v1.a:b]",
                        "[vF.x!$]",
                        "[::1]:80",
                        "[::1",
                        "v1.x",
                        "vx.y",
                        "u:p@h:8/p?q#f",
                        "a@b@c",
                        "@h",
                        ":80",
                        "h:8a",
                        "/a//b",
                        "//h/p",
                        "/%zz",
                        "a:b/c",
                        "a@b/c:d",
                        "./a:b",
                        "?a=1&b=/x?y#f",
                        "#f?g",
                        "foo:a#b#c",
                        "http://[fe80::1%25eth0]/",
                        "x://1.2.3.4:5/",
                        "x://a%zz@b",
                        "1a:b",
                        "a1+-.:x",
                        "foo://",
                        "foo:///x",
                        "\u00e9",
                        "a\tb",
                        "a\nb"}) {
    expectProductionsAgree(u32(s));
  }
}

TEST(ProductionAgreement, MutatedTexts) {
  const std::u32string alphabet = U"aF09:/?#[]@!$&'()*+,;=-._~%25v. \u00e9\t";
  const std::u32string seeds[] = {U"http://user:pw@[fe80::1%25eth0]:8080/a/./b/../c?q=1#f",
                                  U"x://1.2.3.4/p",
                                  U"//h/p?q",
                                  U"a:b",
                                  U"x://[v1.a]/",
                                  U"1:2:3:4:5:6:1.2.3.4",
                                  U"::ffff:192.0.2.128%25en1",
                                  U"%7euser@host.example:80",
                                  U"../a/b;c?d#e"};
  locutor::testing::forMutations(seeds, alphabet, 11, 3000, [](const String& s) { expectProductionsAgree(s); });
}

// The position of a production embedded in a larger grammar moves over what it read, also
// across a line feed that a caller's own component character admits.
TEST(ProductionAgreement, PositionsFollowTheTextRead) {
  const String extras = U"\n";
  EXPECT_EQ(outcome(grammar::componentChar(extras), U"\nx"), outcome(reference::componentChar(extras), U"\nx"));
  auto r = tessel::runTesselT(grammar::componentChar(extras),
                              St{U"\nx", tessel::SourcePos(tessel::SourceName(), 3, 5), tessel::unit});
  auto* ok = std::get_if<0>(&r.reply);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->state.statePos.line(), 4);
  EXPECT_EQ(ok->state.statePos.column(), 1);
}

}  // namespace
}  // namespace locutor
