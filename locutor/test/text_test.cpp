// Escaping, printing and normalisation: text in, text out.
#include <gtest/gtest.h>

#include "support.hpp"

namespace locutor {
namespace {
using testing::u32;
using testing::u8;

TEST(Escape, EscapesUtf8OctetsInUpperCase) {
  const std::pair<String, std::string> cases[] = {
      {U" ", "%20"},
      {U"\u00e9", "%C3%A9"},
      {U"\u20ac", "%E2%82%AC"},
      {U"\U0001F600", "%F0%9F%98%80"},
      {U"\u0001", "%01"},
      {U"aZ09-_.~", "aZ09-_.~"},
      {U"a  b\u00e9/\u00e9c", "a%20%20b%C3%A9%2F%C3%A9c"},
      {U"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(u8(escapeURIString(isUnreserved, in)), want);
  EXPECT_EQ(u8(escapeURIString(isUnescapedInURI, U"!$&'()*+,;=:/?#[]@%")), "!$&'()*+,;=:/?#[]@%25");
  EXPECT_EQ(u8(escapeURIString(isUnescapedInURIComponent, U"a/b")), "a%2Fb");
  EXPECT_EQ(u8(escapeString(U"a b", isUnreserved)), "a%20b");
  EXPECT_EQ(u8(escapeURIChar(isUnreserved, U'/')), "%2F");
  // The predicate decides everything, also for characters outside ASCII.
  EXPECT_EQ(u8(escapeURIChar([](char32_t) { return true; }, U'\u00e9')), "\u00e9");
}

TEST(Escape, CharacterClasses) {
  EXPECT_TRUE(isAllowedInURI(U'%'));
  for (char32_t c : {U' ', U'"', U'<', U'\u00e9'}) EXPECT_FALSE(isAllowedInURI(c));
  for (char32_t c : {U'%', U'-', U'.', U'~'}) EXPECT_FALSE(isReserved(c));
  int reservedCount = 0, unreservedCount = 0;
  for (char32_t c = 0; c < 0x200; ++c) {
    reservedCount += isReserved(c);
    unreservedCount += isUnreserved(c);
    EXPECT_FALSE(isReserved(c) && isUnreserved(c));
  }
  EXPECT_EQ(reservedCount, 18);
  EXPECT_EQ(unreservedCount, 26 * 2 + 10 + 4);
  EXPECT_TRUE(reserved(U'@'));
  EXPECT_TRUE(unreserved(U'~'));
}

TEST(Escape, UnescapeDecodesUtf8AndReplacesMalformedSequences) {
  const std::pair<std::string, String> cases[] = {
      {"%41%62", U"Ab"},
      {"%c3%a9", U"\u00e9"},
      {"%zz", U"%zz"},
      {"a%", U"a%"},
      {"%4", U"%4"},
      {"%C3", U"\uFFFD"},
      {"%C3A", U"\uFFFDA"},
      {"%C3%41", U"\uFFFDA"},
      {"%C0%80", U"\uFFFD"},
      {"%ED%A0%80", U"\uFFFD"},
      {"%EF%BF%BF", U"\uFFFD"},
      {"%F4%90%80%80", U"\uFFFD"},
      {"%80", U"\uFFFD"},
      {"%FF", U"\uFFFD"},
      {"%E2%82x", U"\uFFFDx"},
      {"%F8%88%80%80%80", U"\uFFFD"},
      {"%F0%9F%98%80", U"\U0001F600"},
      {"\u00e9", U"\u00e9"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(unEscapeString(u32(in)), want) << in;
}

TEST(Escape, RoundTripReplacesOnlyNonCharacters) {
  String text = U"a b/\u00e9\u20ac\U0001F600%";
  EXPECT_EQ(unEscapeString(escapeURIString(isUnreserved, text)), text);
  String odd = {U'x', char32_t(0xD800), char32_t(0xFFFE)};
  EXPECT_EQ(unEscapeString(escapeURIString(isUnreserved, odd)), String(U"x\uFFFD\uFFFD"));
}

TEST(Print, UserInfoMapHidesPasswords) {
  const std::pair<std::string, std::string> cases[] = {
      {"user:secret@", "user:...@"}, {"user@", "user@"}, {"user:@", "user:@"}, {":pw@", ":...@"},
      {"u:a:b@", "u:...@"},          {"u:pw", "u:...@"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(u8(defaultUserInfoMap(u32(in))), want) << in;
}

TEST(Print, UriToStringAndDisplay) {
  URI u{U"http:", URIAuth{U"user:pw@", U"h", U":1"}, U"/p", U"?q", U"#f"};
  EXPECT_EQ(base::show(u), "http://user:...@h:1/p?q#f");
  EXPECT_EQ(u8(uriToString([](const String& s) { return s; }, u, U"!")), "http://user:pw@h:1/p?q#f!");
  EXPECT_EQ(base::showPrec(11, u), base::show(u));
  EXPECT_EQ(base::show(nullURI), "");
  EXPECT_EQ(base::show(URI{U"s:", nullURIAuth, U"/x", U"", U""}), "s:///x");
  int calls = 0;
  URI noUser{U"s:", URIAuth{U"", U"h", U""}, U"", U"", U""};
  EXPECT_EQ(u8(uriToString(
                [&](const String&) {
                  ++calls;
                  return String(U"X");
                },
                noUser)),
            "s://h");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(u8(uriAuthToString(defaultUserInfoMap, std::nullopt, U"t")), "t");
  EXPECT_EQ(base::show(std::vector<URI>{u, nullURI}), "[http://user:...@h:1/p?q#f,]");
  EXPECT_EQ(base::show(std::vector<URI>{}), "[]");
}

TEST(Print, AuthorityRecordForm) {
  EXPECT_EQ(base::show(nullURIAuth), R"(URIAuth {uriUserInfo = "", uriRegName = "", uriPort = ""})");
  EXPECT_EQ(base::showPrec(11, nullURIAuth), R"((URIAuth {uriUserInfo = "", uriRegName = "", uriPort = ""}))");
  URIAuth a{U"me:pw@", U"h\"", U":8"};
  EXPECT_EQ(base::show(a), R"(URIAuth {uriUserInfo = "me:...@", uriRegName = "h\"", uriPort = ":8"})");
  EXPECT_EQ(base::show(std::vector<URIAuth>{nullURIAuth, nullURIAuth}).substr(0, 10), "[URIAuth {");
}

TEST(Normalize, CaseEscapesAndSegments) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      // input, normalizeCase, normalizeEscape
      {"FOO://Host/%7e%2f", "foo://Host/%7E%2F", "FOO://Host/~%2f"},
      {"/x%2fy", "/x%2Fy", "/x%2fy"},
      {"a/b:c", "a/b:c", "a/b:c"},
      {"ABC", "ABC", "ABC"},
      {":%ab", ":%AB", ":%ab"},
      {"x:%zz%", "x:%ZZ%", "x:%zz%"},
      {"x:%a", "x:%a", "x:%a"},
      {"%41%7E%20%C3%A9", "%41%7E%20%C3%A9", "A~%20%C3%A9"},
      {"%%41", "%%41", "%A"},
  };
  for (const auto& [in, c, e] : cases) {
    EXPECT_EQ(u8(normalizeCase(u32(in))), c) << in;
    EXPECT_EQ(u8(normalizeEscape(u32(in))), e) << in;
  }
  const std::pair<std::string, std::string> paths[] = {
      {"s://a/b/c/./../../g", "s://a/g"}, {"s://a", "s://a"}, {"a/./b", "a/./b"},
      {"not a uri", "not a uri"},         {"", ""},           {"s://me:pw@h/./x", "s://me:pw@h/x"},
  };
  for (const auto& [in, want] : paths) EXPECT_EQ(u8(normalizePathSegments(u32(in))), want) << in;
}

}  // namespace
}  // namespace locutor
