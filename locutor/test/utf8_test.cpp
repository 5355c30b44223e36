// UTF-8 text in and out: every operation on UTF-8 gives what the same operation gives on the
// code points the text decodes to (each ill-formed part one U+FFFD), as UTF-8.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>

#include "locutor/uri/static.hpp"
#include "support.hpp"

namespace locutor {
namespace {
using testing::fields;
using testing::u32;
using testing::u8;

// Calls that were valid before the UTF-8 forms existed still pick the code-point forms.
static_assert(std::is_same_v<decltype(parseURI({})), std::optional<URI>>);
static_assert(std::is_same_v<decltype(isURIReference({})), bool>);
static_assert(std::is_same_v<decltype(escapeURIString(isUnreserved, {})), String>);
static_assert(std::is_same_v<decltype(escapeString({}, isUnreserved)), String>);
static_assert(std::is_same_v<decltype(unEscapeString({})), String>);
static_assert(std::is_same_v<decltype(unEscapeString(U"a")), String>);
static_assert(std::is_same_v<decltype(unEscapeString("a")), std::string>);
static_assert(std::is_same_v<decltype(unEscapeString(std::string())), std::string>);
static_assert(std::is_same_v<decltype(escapeURIString(isUnreserved, std::string_view())), std::string>);

// Every entry point on bytes against the same on the decoded code points.
void expectAgreement(const std::string& bytes) {
  const String cps = u32(bytes);
  SCOPED_TRACE(::testing::PrintToString(bytes));
  EXPECT_EQ(fields(parseURI(bytes)), fields(parseURI(cps)));
  EXPECT_EQ(fields(parseURIReference(bytes)), fields(parseURIReference(cps)));
  EXPECT_EQ(fields(parseRelativeReference(bytes)), fields(parseRelativeReference(cps)));
  EXPECT_EQ(fields(parseAbsoluteURI(bytes)), fields(parseAbsoluteURI(cps)));
  EXPECT_EQ(fields(parseabsoluteURI(bytes)), fields(parseabsoluteURI(cps)));
  EXPECT_EQ(isURI(bytes), isURI(cps));
  EXPECT_EQ(isURIReference(bytes), isURIReference(cps));
  EXPECT_EQ(isRelativeReference(bytes), isRelativeReference(cps));
  EXPECT_EQ(isAbsoluteURI(bytes), isAbsoluteURI(cps));
  EXPECT_EQ(isIPv4address(bytes), isIPv4address(cps));
  EXPECT_EQ(isIPv6address(bytes), isIPv6address(cps));
  EXPECT_EQ(unEscapeString(bytes), u8(unEscapeString(cps)));
  EXPECT_EQ(escapeURIString(isUnreserved, bytes), u8(escapeURIString(isUnreserved, cps)));
  const auto keepNonAscii = [](char32_t c) { return c >= 0x80 || isUnescapedInURI(c); };
  EXPECT_EQ(escapeString(bytes, keepNonAscii), u8(escapeString(cps, keepNonAscii)));
}

TEST(Utf8, ParsesAsTheCodePointsDo) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://user:pw@example.org:8080/a/b?q=1#f", "http: <user:pw@|example.org|:8080> /a/b ?q=1 #f"},
      {"foo://[fe80::1%25eth0]/", "foo: <|[fe80::1%25eth0]|> /  "},
      {"http://a/caf%C3%A9", "http: <|a|> /caf%C3%A9  "},
      // Characters outside ASCII are not URI characters, however they are written.
      {"http://a/caf\u00e9", "absent"},
      {"http://\u4f8b\u3048.jp/", "absent"},
      {"\xff", "absent"},
      {"http://a/\xc3", "absent"},
      {"http://a/\xed\xa0\x80", "absent"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fields(parseURI(in)), want) << in;
  EXPECT_EQ(fields(parseURIReference(std::string_view("../x?y"))), " - ../x ?y ");
  EXPECT_TRUE(isIPv4address("1.2.3.4"));
  EXPECT_FALSE(isIPv6address("fe80::1%25eth0"));
  for (const auto& [in, want] : cases) expectAgreement(in);
}

TEST(Utf8, EveryEntryPointAgreesOnMutatedBytes) {
  // Seeds in every shape of the grammar, mutated with URI characters, bytes outside ASCII and
  // pieces of ill-formed UTF-8.
  const std::string seeds[] = {"http://user:pw@example.org:8080/a/b?q=1#f",
                               "foo://[2001:db8::7]/x",
                               "//host/p",
                               "../a/./b?x#y",
                               "urn:isbn:0451450523",
                               "1.2.3.4",
                               "::ffff:1.2.3.4",
                               "%C3%A9%e2%82%ac%zz",
                               "caf\u00e9/\U0001F600"};
  const std::string alphabet = ":/?#[]@%.-_~!$&'()*+,;=aZ09 \x80\xbf\xc3\xe2\xed\xf0\xf4\xff";
  locutor::testing::forMutations(seeds, std::string_view(alphabet), 25, 4000,
                                 [](const std::string& s) { expectAgreement(s); });
}

TEST(Utf8, EscapesGiveUtf8) {
  const auto all = [](char32_t) { return true; };
  const std::pair<std::string, std::string> escaped[] = {
      {"a \u00e9\u20ac\U0001F600", "a%20%C3%A9%E2%82%AC%F0%9F%98%80"},
      {"aZ09-_.~", "aZ09-_.~"},
      {"", ""},
      // Each ill-formed part is one U+FFFD, escaped as its three octets.
      {"\xff", "%EF%BF%BD"},
      {"\xe2\x82x", "%EF%BF%BDx"},
      {"\xed\xa0\x80", "%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
  };
  for (const auto& [in, want] : escaped) EXPECT_EQ(escapeURIString(isUnreserved, in), want) << in;
  EXPECT_EQ(escapeString(std::string("a/b"), isUnescapedInURIComponent), "a%2Fb");
  EXPECT_EQ(escapeURIString(all, "\u00e9\xff"), "\u00e9\uFFFD");

  const std::pair<std::string, std::string> unescaped[] = {
      {"%41%62", "Ab"},        {"%c3%a9x", "\u00e9x"},         {"%C3%41", "\uFFFDA"},
      {"%ED%A0%80", "\uFFFD"}, {"%F0%9F%98%80", "\U0001F600"}, {"caf\u00e9%zz", "caf\u00e9%zz"},
      {"\xc3%41", "\uFFFDA"},  {"a\xe2\x82", "a\uFFFD"},       {"\xf0\x9f\x98", "\uFFFD"},
  };
  for (const auto& [in, want] : unescaped) EXPECT_EQ(unEscapeString(in), want) << in;
}

TEST(Utf8, PrintsUtf8) {
  const auto identity = [](const String& s) { return s; };
  URI odd{U"http:", URIAuth{U"\u00fc:pw@", U"host", U""}, U"/caf\u00e9", U"", U""};
  odd.uriFragment = String(U"#") + char32_t(0xD800);
  const std::tuple<URI, UserInfoMap, std::string, std::string> cases[] = {
      {odd, defaultUserInfoMap, "", "http://\u00fc:...@host/caf\u00e9#\uFFFD"},
      {odd, identity, "", "http://\u00fc:pw@host/caf\u00e9#\uFFFD"},
      {nullURI, identity, "tail", "tail"},
      {*parseURI(U"s://u:p@h"), [](const String&) { return String(U"X"); }, "\xff!", "s://Xh\uFFFD!"},
      {URI{U"s:", URIAuth{}, U"", U"", U""}, identity, "", "s://"},
  };
  for (const auto& [u, f, tail, want] : cases) {
    EXPECT_EQ(uriToUtf8(f, u, tail), want);
    EXPECT_EQ(uriToUtf8(f, u, tail), u8(uriToString(f, u, u32(tail))));
  }
  // A reference resolved from UTF-8 text back to UTF-8 text.
  EXPECT_EQ(uriToUtf8(identity, relativeTo(*parseURIReference("../g?y"), *parseURI("foo://a/b/c/d;p?q"))),
            "foo://a/b/g?y");
}

TEST(Utf8, NormalisesUtf8) {
  const std::tuple<std::string (*)(const std::string&), std::string, std::string> cases[] = {
      {normalizeCase<std::string>, "HTTP://a/%c3%a9\xff", "http://a/%C3%A9\uFFFD"},
      {normalizeEscape<std::string>, "%41%7e%2F\u00e9", "A~%2F\u00e9"},
      {normalizePathSegments<std::string>, "http://a/b/../c", "http://a/c"},
      // Not a URI: given back as it is, ill-formed parts repaired.
      {normalizePathSegments<std::string>, "http://a/b/../\u00e9\xc3", "http://a/b/../\u00e9\uFFFD"},
  };
  for (const auto& [f, in, want] : cases) EXPECT_EQ(f(in), want) << in;
}

TEST(Utf8, LiteralsReadUtf8) {
  using namespace locutor::literals;
  EXPECT_EQ("foo://a/b?q#f"_uri, *parseURI(U"foo://a/b?q#f"));
  EXPECT_EQ(fields("../x?y"_relativeReference), " - ../x ?y ");
  auto messageOf = [](auto f) -> std::string {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(messageOf([] { staticURI("\u00e9\xff"); }), "Invalid URI: \u00e9\uFFFD");
  EXPECT_EQ(messageOf([] { staticRelativeReference(std::string("foo:x")); }), "Invalid relative reference: foo:x");
}

}  // namespace
}  // namespace locutor
