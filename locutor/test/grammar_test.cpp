#include <gtest/gtest.h>

#include "support.hpp"
#include "tessel/char.hpp"

namespace locutor {
namespace {
using testing::runProduction;
using testing::u8;

struct Yield {
  std::string input;
  std::string value;  // "FAIL" when the production fails
  std::string rest;
};

void expectYields(const UriParser<String>& p, const std::vector<Yield>& cases) {
  for (const auto& c : cases) {
    auto r = runProduction(p, c.input);
    if (c.value == "FAIL") {
      EXPECT_FALSE(r) << c.input;
      continue;
    }
    ASSERT_TRUE(r) << c.input;
    EXPECT_EQ(u8(r->first), c.value) << c.input;
    EXPECT_EQ(r->second, c.rest) << c.input;
  }
}

TEST(Grammar, IPv6AddressReadsTheFirstMatchingForm) {
  expectYields(grammar::ipv6address(), {
                                           {"::", "::", ""},
                                           {"::1", "::1", ""},
                                           {"1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:8", ":9"},
                                           {"1::2::3", "1::2", "::3"},
                                           {"1:::2", "1::", ":2"},
                                           {"::1.2", "::1", ".2"},
                                           {"::ffff:1.2.3.4%25eth0", "::ffff:1", ".2.3.4%25eth0"},
                                           {"12345::1", "FAIL", ""},
                                           {"", "FAIL", ""},
                                       });
}

TEST(Grammar, ZoneNeedsPercent25AndIsAllOrNothing) {
  expectYields(grammar::ipv6addrz(), {
                                         {"fe80::1%25eth0", "fe80::1%25eth0", ""},
                                         {"fe80::1%25en%30", "fe80::1%25en%30", ""},
                                         {"fe80::1%eth0", "fe80::1", "%eth0"},
                                         {"fe80::1%25]", "fe80::1", "%25]"},
                                         {"fe80::1%25ab%", "fe80::1", "%25ab%"},
                                         {"::%25eth0", "::%25eth0", ""},
                                         {"1:2:3:4:5:6:1.2.3.4%25eth0", "FAIL", ""},
                                     });
}

TEST(Grammar, IPv4AddressRefusesATrailingNameCharacter) {
  expectYields(grammar::ipv4address(), {
                                           {"192.168.0.1", "192.168.0.1", ""},
                                           {"010.001.0.0", "010.001.0.0", ""},
                                           {"1.2.3.4:80", "1.2.3.4", ":80"},
                                           {"1.2.3.4%4", "1.2.3.4", "%4"},
                                           {"1.2.3.4%41", "FAIL", ""},
                                           {"1.2.3.1234", "FAIL", ""},
                                           {"a.b.c.d", "FAIL", ""},
                                       });
}

TEST(Grammar, OctetAboveRangeFailsAfterConsumingWithItsMessage) {
  String in = U"256.1.1.1";
  auto r =
      tessel::runTesselT(grammar::ipv4address(), tessel::State<std::u32string_view, tessel::Unit>{
                                                     in, tessel::SourcePos(tessel::SourceName(), 1, 1), tessel::unit});
  ASSERT_TRUE(r.isConsumed);
  const auto& err = std::get<1>(r.reply).error;
  EXPECT_EQ(err.pos().column(), 4);
  ASSERT_EQ(err.rawMessages().size(), 1u);
  EXPECT_EQ(u8(err.rawMessages()[0].text()), "Decimal octet value too large");
}

TEST(Grammar, EmptyFailureOfAnAddressCarriesItsLabel) {
  for (auto* p : {&grammar::ipv4address(), &grammar::ipv6address()}) {
    String in = U"x";
    auto r = tessel::runTesselT(*p, tessel::State<std::u32string_view, tessel::Unit>{
                                        in, tessel::SourcePos(tessel::SourceName(), 1, 1), tessel::unit});
    ASSERT_FALSE(r.isConsumed);
    bool labelled = false;
    for (const auto& m : std::get<1>(r.reply).error.rawMessages())
      if (m.kind() == tessel::MessageKind::Expect)
        labelled = labelled || m.text() == U"IPv4 Address" || m.text() == U"IPv6 address";
    EXPECT_TRUE(labelled);
  }
}

TEST(Grammar, PathsStopWhereTheirRulesStop) {
  expectYields(grammar::pathAbsolute(), {{"/", "/", ""}, {"//x", "/", "/x"}, {"/a b", "/a", " b"}});
  expectYields(grammar::pathRootless(), {{"a:b/c", "a:b/c", ""}});
  expectYields(grammar::pathNoscheme(), {{"a:b", "a", ":b"}, {"a@b/c:d", "a@b/c:d", ""}});
  expectYields(grammar::pathAbempty(), {{"/a//b", "/a//b", ""}, {"x", "", "x"}, {"/%zz", "FAIL", ""}});
  expectYields(grammar::query(), {{"a=1&b=/x?y#f", "?a=1&b=/x?y", "#f"}, {"", "?", ""}});
  expectYields(grammar::regNameChar(), {{":", "FAIL", ""}, {"@", "FAIL", ""}, {"%7e", "%7e", ""}, {"'", "'", ""}});
}

TEST(Grammar, AuthorityFields) {
  auto fieldsOf = [](const URIAuth& a) { return u8(a.uriUserInfo) + "|" + u8(a.uriRegName) + "|" + u8(a.uriPort); };
  const std::pair<std::string, std::string> cases[] = {
      {"user@host:8080", "user@|host|:8080"},
      {"user@:80", "user@||:80"},
      {"", "||"},
      {"192.0.2.1:80", "|192.0.2.1|:80"},
      {"1.2.3.4x", "|1.2.3.4x|"},
      {"1.2.3", "|1.2.3|"},
      {"[vA.x!$]", "|[vA.x!$]|"},
      {"a@b@c", "a@|b|"},
  };
  for (const auto& [in, want] : cases) {
    auto r = runProduction(grammar::authority(), in);
    ASSERT_TRUE(r) << in;
    EXPECT_EQ(fieldsOf(r->first), want) << in;
  }
}

TEST(Grammar, RepeatBetweenBounds) {
  auto digit = tessel::satisfy([](char32_t c) { return c >= U'0' && c <= U'9'; });
  struct C {
    std::int64_t min, max;
    std::string input;
    std::optional<std::string> read;  // the digits read, absent on failure
    bool consumed;
  };
  const C cases[] = {
      {1, 3, "12345", "123", true}, {1, 3, "x1", std::nullopt, false}, {0, 3, "x1", "", false},
      {0, 0, "123", "", false},     {3, 1, "12345", "123", true},      {2, 4, "1x", std::nullopt, true},
  };
  for (const auto& c : cases) {
    String in = testing::u32(c.input);
    auto r = tessel::runTesselT(repeatBetween(c.min, c.max, digit),
                                tessel::State<std::u32string_view, tessel::Unit>{
                                    in, tessel::SourcePos(tessel::SourceName(), 1, 1), tessel::unit});
    EXPECT_EQ(r.isConsumed, c.consumed) << c.input;
    auto* ok = std::get_if<0>(&r.reply);
    ASSERT_EQ(ok != nullptr, c.read.has_value()) << c.input;
    if (ok) {
      EXPECT_EQ(u8(String(ok->value.begin(), ok->value.end())), *c.read);
    }
  }
}

}  // namespace
}  // namespace locutor
