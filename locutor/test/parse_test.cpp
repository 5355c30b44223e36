#include <gtest/gtest.h>

#include <thread>

#include "support.hpp"

namespace locutor {
namespace {
using testing::fields;
using testing::u32;

enum class Entry { Uri, Reference, Relative, Absolute };

std::optional<URI> run(Entry e, const std::string& s) {
  String in = u32(s);
  switch (e) {
    case Entry::Uri:
      return parseURI(in);
    case Entry::Reference:
      return parseURIReference(in);
    case Entry::Relative:
      return parseRelativeReference(in);
    case Entry::Absolute:
      return parseAbsoluteURI(in);
  }
  return std::nullopt;
}
bool test(Entry e, const std::string& s) {
  String in = u32(s);
  switch (e) {
    case Entry::Uri:
      return isURI(in);
    case Entry::Reference:
      return isURIReference(in);
    case Entry::Relative:
      return isRelativeReference(in);
    case Entry::Absolute:
      return isAbsoluteURI(in);
  }
  return false;
}

struct Case {
  Entry entry;
  std::string input;
  std::string expected;  // fields(), or "absent"
};

class EntryPoints : public ::testing::TestWithParam<Case> {};

TEST_P(EntryPoints, ParseAndTestAgree) {
  const Case& c = GetParam();
  EXPECT_EQ(fields(run(c.entry, c.input)), c.expected) << c.input;
  EXPECT_EQ(test(c.entry, c.input), c.expected != "absent") << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, EntryPoints,
    ::testing::Values(
        Case{Entry::Uri, "FOO://Host/a?b#c", "FOO: <|Host|> /a ?b #c"},
        Case{Entry::Uri, "s://u@h:8/p?q#f", "s: <u@|h|:8> /p ?q #f"}, Case{Entry::Uri, "foo:", "foo: -   "},
        Case{Entry::Uri, "foo:?", "foo: -  ? "}, Case{Entry::Uri, "foo:#", "foo: -   #"},
        Case{Entry::Uri, "foo:?#", "foo: -  ? #"}, Case{Entry::Uri, "foo:?a#b", "foo: -  ?a #b"},
        Case{Entry::Uri, "foo:#a?b", "foo: -   #a?b"}, Case{Entry::Uri, "foo:/a", "foo: - /a  "},
        Case{Entry::Uri, "foo:a/b", "foo: - a/b  "}, Case{Entry::Uri, "foo:a:b", "foo: - a:b  "},
        Case{Entry::Uri, "foo://h", "foo: <|h|>   "}, Case{Entry::Uri, "foo://", "foo: <||>   "},
        Case{Entry::Uri, "foo:///x", "foo: <||> /x  "}, Case{Entry::Uri, "a1+-.:x", "a1+-.: - x  "},
        Case{Entry::Uri, "foo:/a%2fb", "foo: - /a%2fb  "}, Case{Entry::Uri, "foo:/a//b", "foo: - /a//b  "},
        Case{Entry::Uri, "foo:?a=1&b=/x?y", "foo: -  ?a=1&b=/x?y "}, Case{Entry::Uri, "foo:/('!')", "foo: - /('!')  "},
        Case{Entry::Uri, "x://user:pa;ss=x@h", "x: <user:pa;ss=x@|h|>   "},
        Case{Entry::Uri, "x://[::1]:8080/", "x: <|[::1]|:8080> /  "},
        Case{Entry::Uri, "x://u@[fe80::1%25eth0]", "x: <u@|[fe80::1%25eth0]|>   "},
        Case{Entry::Uri, "x://[vF.some-host]", "x: <|[vF.some-host]|>   "},
        Case{Entry::Uri, "x://1.2.3.999", "x: <|1.2.3.999|>   "},
        Case{Entry::Uri, "x://Ho%41st.LAN", "x: <|Ho%41st.LAN|>   "},
        Case{Entry::Uri, "x://host:00080", "x: <|host|:00080>   "}, Case{Entry::Uri, "x://@host", "x: <@|host|>   "},
        Case{Entry::Uri, "x://:80", "x: <||:80>   "}, Case{Entry::Uri, "x://host:", "x: <|host|:>   "},
        // Rejected whole.
        Case{Entry::Uri, "", "absent"}, Case{Entry::Uri, "foo://a/b ", "absent"}, Case{Entry::Uri, "1a:b", "absent"},
        Case{Entry::Uri, ":b", "absent"}, Case{Entry::Uri, "foo", "absent"}, Case{Entry::Uri, "foo:a#b#c", "absent"},
        Case{Entry::Uri, "foo:?%zz", "absent"}, Case{Entry::Uri, "foo:/%4", "absent"},
        Case{Entry::Uri, "foo:/a%", "absent"}, Case{Entry::Uri, "foo:/a b", "absent"},
        Case{Entry::Uri, "foo:/\u00e9", "absent"}, Case{Entry::Uri, "x://host:8a", "absent"},
        Case{Entry::Uri, "x://a@b@c", "absent"}, Case{Entry::Uri, "x://[::1]x", "absent"},
        Case{Entry::Uri, "x://[VF.x]", "absent"}, Case{Entry::Uri, "x://[vFF.x]", "absent"},
        Case{Entry::Uri, "x://[vF.a:b]", "absent"}, Case{Entry::Uri, "x://[vF.]", "absent"},
        Case{Entry::Uri, "x://[::1", "absent"}, Case{Entry::Uri, "x://[fe80::1%eth0]", "absent"},
        Case{Entry::Uri, "x://[xyz]", "absent"}, Case{Entry::Uri, "x://a%zz", "absent"},
        Case{Entry::Uri, "x://a%zz@b", "absent"}, Case{Entry::Uri, "x://[::ffff:1.2.3.4%25eth0]", "absent"},
        Case{Entry::Uri, "x://[1:2:3:4:5:6:1.2.3.4%25eth0]", "absent"},
        // absolute-URI: no fragment; scheme without try.
        Case{Entry::Absolute, "foo://h/p?q", "foo: <|h|> /p ?q "}, Case{Entry::Absolute, "foo://a/b#f", "absent"},
        Case{Entry::Absolute, "foo", "absent"},
        // relative-ref
        Case{Entry::Relative, "", " -   "}, Case{Entry::Relative, "foo:bar", "absent"},
        Case{Entry::Relative, "a:b", "absent"}, Case{Entry::Relative, "./foo:bar", " - ./foo:bar  "},
        Case{Entry::Relative, "a/b:c", " - a/b:c  "}, Case{Entry::Relative, "a@b/c:d", " - a@b/c:d  "},
        Case{Entry::Relative, "//h/p", " <|h|> /p  "}, Case{Entry::Relative, "//", " <||>   "},
        Case{Entry::Relative, "?q", " -  ?q "}, Case{Entry::Relative, "#f", " -   #f"},
        Case{Entry::Relative, "/a", " - /a  "}, Case{Entry::Relative, "../x?y", " - ../x ?y "},
        // URI-reference: URI first, relative-ref only when no scheme was read.
        Case{Entry::Reference, "foo:bar", "foo: - bar  "}, Case{Entry::Reference, "foo", " - foo  "},
        Case{Entry::Reference, "", " -   "}, Case{Entry::Reference, "foo:/%zz", "absent"},
        Case{Entry::Reference, "foo://[", "absent"}));

TEST(EntryPoints, AbsoluteNamesAgree) {
  for (const char* s : {"foo://a/b", "foo://a/b#f", "", "x:y?z"}) {
    String in = u32(s);
    EXPECT_EQ(parseabsoluteURI(in), parseAbsoluteURI(in)) << s;
  }
}

struct AddressCase {
  std::string input;
  bool v4;
  bool v6;
};

TEST(EntryPoints, AddressTests) {
  const AddressCase cases[] = {
      {"192.168.0.1", true, false},
      {"010.001.0.0", true, false},
      {"255.255.255.255", true, false},
      {"256.1.1.1", false, false},
      {"1.2.3.1234", false, false},
      {"1.2.3.4.5", false, false},
      {"1.2.3.4:80", false, false},
      {"1.2.3", false, false},
      {"", false, false},
      {"::", false, true},
      {"::1", false, true},
      {"1::", false, true},
      {"1:2:3:4:5:6:7:8", false, true},
      {"1:2:3:4:5:6:7::", false, true},
      {"::2:3:4:5:6:7:8", false, true},
      {"1::2:3:4:5:6:7", false, true},
      {"::ffff:192.0.2.128", false, true},
      {"::192.0.2.128", false, true},
      {"1:2:3:4:5:6:192.0.2.128", false, true},
      {"FE80::0202:B3FF:FE1E:8329", false, true},
      {"1:2:3:4:5:6:7:8:9", false, false},
      {"1::2::3", false, false},
      {"1:::2", false, false},
      {"::1.2", false, false},
      {"12345::1", false, false},
      {":1::", false, false},
      {"g::1", false, false},
      {"[::1]", false, false},
      {"fe80::1%25eth0", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isIPv4address(u32(c.input)), c.v4) << c.input;
    EXPECT_EQ(isIPv6address(u32(c.input)), c.v6) << c.input;
  }
}

TEST(EntryPoints, RegisteredNameIsBoundedTo255Items) {
  const std::string name255(255, 'a');
  EXPECT_EQ(fields(parseURI(u32("x://" + name255))), "x: <|" + name255 + "|>   ");
  // The 256th letter is left after the authority, where the empty path cannot take it.
  EXPECT_FALSE(parseURI(u32("x://" + name255 + "a")));
  std::string escaped;
  for (int i = 0; i < 255; ++i) escaped += "%41";
  EXPECT_EQ(fields(parseURI(u32("x://" + escaped + "/"))), "x: <|" + escaped + "|> /  ");
}

TEST(EntryPoints, HugeComponentsParseWithoutDeepRecursion) {
  const std::size_t n = std::size_t(1) << 20;
  String pathText = U"http://h/";
  for (std::size_t i = 0; i < n / 2; ++i) pathText += U"a/";
  auto u = parseURI(pathText);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->uriPath.size(), n + 1);

  String queryText = U"http://h/?" + String(n, U'q');
  auto q = parseURI(queryText);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->uriQuery.size(), n + 1);
}

}  // namespace
}  // namespace locutor

namespace locutor {
namespace {

// Every parse shares the one grammar; threads parsing at once must all get the same results.
TEST(EntryPoints, ConcurrentParsesAgree) {
  const std::vector<String> inputs = {
      U"http://u:p@h:1/a/b?q#f", U"x://[fe80::1%25eth0]/", U"../a?b", U"foo:/%zz", U"x://1.2.3.4/", U"//h"};
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i)
        for (const auto& s : inputs) {
          auto a = parseURIReference(s);
          auto b = parseURIReference(s);
          if (a != b || isURIReference(s) != a.has_value()) ++mismatches[t];
        }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0);
  EXPECT_EQ(testing::fields(parseURIReference(U"x://1.2.3.4/")), "x: <|1.2.3.4|> /  ");
}

}  // namespace
}  // namespace locutor
