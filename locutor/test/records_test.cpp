#include <gtest/gtest.h>

#include "base/identity.hpp"
#include "helpers.hpp"

namespace locutor {
namespace {
using testing::u32;
using testing::u8;

TEST(Records, DelimiterStrippingAccessors) {
  EXPECT_EQ(scheme(nullURI), U"");
  EXPECT_EQ(query(nullURI), U"");
  EXPECT_EQ(fragment(nullURI), U"");
  EXPECT_EQ(authority(nullURI), U"");
  EXPECT_TRUE(uriIsRelative(nullURI));
  EXPECT_FALSE(uriIsAbsolute(nullURI));

  URI u{U":", URIAuth{}, U"/p", U"?", U"#"};
  EXPECT_EQ(scheme(u), U"");
  EXPECT_EQ(query(u), U"");
  EXPECT_EQ(fragment(u), U"");
  EXPECT_EQ(authority(u), U"");
  EXPECT_EQ(path(u), U"/p");
  URI hand{U"http", URIAuth{U"me:pw@", U"h", U":1"}, U"", U"?a=1", U"#x"};
  EXPECT_EQ(scheme(hand), U"htt");
  EXPECT_EQ(authority(hand), U"me:pw@h:1");
  EXPECT_EQ(query(hand), U"a=1");
  EXPECT_EQ(fragment(hand), U"x");
  EXPECT_TRUE(uriIsAbsolute(URI{U"s:", std::nullopt, U"", U"", U"#f"}));
}

TEST(Records, RectifyPutsDelimitersBackOnce) {
  EXPECT_EQ(rectify(nullURI), (URI{U":", std::nullopt, U"", U"", U""}));
  EXPECT_EQ(rectifyAuth(nullURIAuth), nullURIAuth);
  EXPECT_EQ(rectifyAuth(URIAuth{U"u", U"h", U"80"}), (URIAuth{U"u@", U"h", U":80"}));
  EXPECT_EQ(rectifyAuth(URIAuth{U"u@", U"h", U":80"}), (URIAuth{U"u@", U"h", U":80"}));
  URI bare{U"http", URIAuth{U"u", U"h", U"8"}, U"/p", U"q", U"f"};
  URI once = rectify(bare);
  EXPECT_EQ(base::show(once), "http://u@h:8/p?q#f");
  EXPECT_EQ(rectify(once), once);
  EXPECT_EQ(ensureSuffix(U"@", U""), U"@");
  EXPECT_EQ(ensureSuffix(U"@", U"a@"), U"a@");
}

TEST(Records, OrderingFollowsFieldOrder) {
  URI none{U"s:", std::nullopt, U"/", U"", U""};
  URI withAuth{U"s:", URIAuth{}, U"", U"", U""};
  EXPECT_LT(none, withAuth);
  EXPECT_LT((URI{U"", std::nullopt, U"", U"", U"#a"}), (URI{U"", std::nullopt, U"", U"", U"#b"}));
  EXPECT_LT((URIAuth{U"", U"a", U""}), (URIAuth{U"", U"ab", U""}));
  EXPECT_EQ(compare(none, none), std::strong_ordering::equal);
  EXPECT_EQ(compare(withAuth, none), std::strong_ordering::greater);
  URI a = none, b = none;
  EXPECT_EQ(&max(a, b), &b);
  EXPECT_EQ(&min(a, b), &a);
  URIAuth x, y;
  EXPECT_EQ(&max(x, y), &y);
  EXPECT_EQ(&min(x, y), &x);
}

TEST(Records, Reflection) {
  URI u{U"s:", std::nullopt, U"/p", U"?q", U"#f"};
  auto sizes = gmapQ(
      [](const auto& f) -> int {
        if constexpr (std::is_same_v<std::decay_t<decltype(f)>, String>)
          return static_cast<int>(f.size());
        else
          return f ? 100 : -1;
      },
      u);
  EXPECT_EQ(sizes, (std::vector<int>{2, -1, 2, 2, 2}));
  auto isText = [](const auto& f) { return std::is_same_v<std::decay_t<decltype(f)>, String>; };
  EXPECT_FALSE(gmapQi(1, isText, u));
  EXPECT_THROW(gmapQi(5, isText, u), base::Exception);
  EXPECT_THROW(gmapQi(3, isText, nullURIAuth), base::Exception);
  EXPECT_EQ(dataTypeOf(u).dataTypeName, "Network.URI.URI");
  EXPECT_EQ(dataTypeOf(nullURIAuth).fieldNames.size(), 3u);
  auto order = gmapQl([](std::string acc, std::string s) { return acc + s; }, std::string(">"),
                      [](const auto& f) { return std::to_string(sizeof(f) > 0); }, u);
  EXPECT_EQ(order, ">11111");
}

TEST(Records, GenericRepresentationRoundTrips) {
  URI u{U"s:", URIAuth{U"u@", U"h", U":1"}, U"/p", U"?q", U"#f"};
  EXPECT_EQ(from(u).second.second.first, U"?q");
  EXPECT_EQ(to(from(u)), u);
  EXPECT_EQ(to(from(*u.uriAuthority)), *u.uriAuthority);
}

TEST(Lens, ReadSetAndPreserve) {
  URI u = *parseURI(U"http://h/p?q#f");
  auto get = [](const auto& v) { return base::Const<std::decay_t<decltype(v)>, std::decay_t<decltype(v)>>{v}; };
  EXPECT_EQ(uriPathLens(get, u).getConst, U"/p");
  EXPECT_EQ(uriAuthorityLens(get, URI{}).getConst, std::nullopt);

  auto set = [](String x) { return [x](const String&) { return base::Identity<String>{x}; }; };
  URI s = uriSchemeLens(set(U"foo"), u).runIdentity;
  EXPECT_EQ(base::show(s), "foo//h/p?q#f");  // stored as given: no ":" added
  EXPECT_EQ(uriQueryLens(set(U"?q"), u).runIdentity, u);
  auto keepAuth = [](const std::optional<URIAuth>& a) { return base::Identity<std::optional<URIAuth>>{a}; };
  EXPECT_EQ(uriAuthorityLens(keepAuth, URI{}).runIdentity, URI{});
  auto host = uriRegNameLens(set(U"example.org"), *u.uriAuthority).runIdentity;
  EXPECT_EQ(host.uriRegName, U"example.org");
  EXPECT_EQ(uriPortLens(set(U":1"), host).runIdentity.uriPort, U":1");
  EXPECT_EQ(uriFragmentLens(set(U""), u).runIdentity.uriFragment, U"");
  EXPECT_EQ(uriUserInfoLens(set(U"a@"), host).runIdentity.uriUserInfo, U"a@");
}

TEST(Literals, ValidTextsBecomeRecordsInvalidOnesRaiseTheExactMessage) {
  using namespace locutor::literals;
  EXPECT_EQ(U"foo://a/b?q#f"_uri, *parseURI(U"foo://a/b?q#f"));
  EXPECT_EQ(testing::fields(U"../x?y"_relativeReference), " - ../x ?y ");
  auto messageOf = [](auto f) -> std::string {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(messageOf([] { staticURI(U" foo://a/b"); }), "Invalid URI:  foo://a/b");
  EXPECT_EQ(messageOf([] { staticRelativeReference(U"foo:x"); }), "Invalid relative reference: foo:x");
  EXPECT_EQ(messageOf([] { staticURI(U"\u00e9"); }), "Invalid URI: \u00e9");
}

}  // namespace
}  // namespace locutor
