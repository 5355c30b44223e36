#include <gtest/gtest.h>

#include "base/identity.hpp"
#include "support.hpp"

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
  EXPECT_THROW(gmapQi(5, isText, u), base::ErrorCall);
  EXPECT_THROW(gmapQi(3, isText, nullURIAuth), base::ErrorCall);
  EXPECT_EQ(dataTypeOf(u).name, "Network.URI.URI");
  EXPECT_EQ(dataTypeOf(nullURIAuth).constructors.at(0)->fieldNames.size(), 3u);
  auto order = gmapQl([](std::string acc, std::string s) { return acc + s; }, std::string(">"),
                      [](const auto& f) { return std::to_string(sizeof(f) > 0); }, u);
  EXPECT_EQ(order, ">11111");
  const URIAuth a{U"u@", U"h", U":1"};
  auto text = [](const String& f) { return u8(f); };
  auto join = [](std::string l, std::string r) { return "(" + l + " " + r + ")"; };
  EXPECT_EQ(gmapQl(join, std::string("z"), text, a), "(((z u@) h) :1)");
  EXPECT_EQ(gmapQr(join, std::string("z"), text, a), "(u@ (h (:1 z)))");
}

// Folding with application rebuilds the record field by field, in declaration order.
TEST(Records, FoldAndUnfoldThroughTheCurriedConstructor) {
  const URI u{U"s:", URIAuth{U"u@", U"h", U":1"}, U"/p", U"?q", U"#f"};
  std::vector<std::string> seen;
  auto z = [](auto c) { return c; };
  auto k = [&seen](auto g, const auto& field) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, String>)
      seen.push_back(u8(field));
    else
      seen.push_back(field ? "auth" : "none");
    return g(field);
  };
  EXPECT_EQ(gfoldl(k, z, u), u);
  EXPECT_EQ(seen, (std::vector<std::string>{"s:", "auth", "/p", "?q", "#f"}));
  EXPECT_EQ(gfoldl(k, z, *u.uriAuthority), *u.uriAuthority);

  // gunfold feeds each field from k; here every text field gets "x" and the authority none.
  int calls = 0;
  auto feed = [&calls](auto g) {
    ++calls;
    if constexpr (std::is_invocable_v<decltype(g), String>)
      return g(String(U"x"));
    else
      return g(std::optional<URIAuth>());
  };
  EXPECT_EQ(gunfold<URI>(feed, z, toConstr(u)), (URI{U"x", std::nullopt, U"x", U"x", U"x"}));
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(gunfold<URIAuth>(feed, z, toConstr(nullURIAuth)), (URIAuth{U"x", U"x", U"x"}));

  EXPECT_EQ(toConstr(u).name, "URI");
  EXPECT_EQ(base::showTypeable(0, URIData::typeRep()), "URI");
  EXPECT_FALSE(URIData::typeRep() == URIAuthData::typeRep());
  EXPECT_EQ(base::data::constrIndex(toConstr(u)), 1);
  EXPECT_EQ(toConstr(u).dataType, &dataTypeOf(u));
  EXPECT_EQ(toConstr(nullURIAuth).fieldNames, (std::vector<std::string>{"uriUserInfo", "uriRegName", "uriPort"}));
  EXPECT_FALSE(std::optional<int>(dataCast1<URI>(0)));
  EXPECT_FALSE(std::optional<int>(dataCast2<URIAuth>(0)));
}

// f marks the text fields it is given; "fail" fields make it fail.
struct Marking {
  std::u32string failOn;
  int* calls;
  template <class Field>
  std::optional<Field> operator()(const Field& v) const {
    ++*calls;
    if constexpr (std::is_same_v<Field, String>) {
      if (v == failOn) return std::nullopt;
      return v + U"!";
    } else {
      return std::nullopt;  // the authority is never changed
    }
  }
};

TEST(Records, MonadicMaps) {
  const URI u{U"s:", std::nullopt, U"/p", U"?q", U"#f"};
  struct Case {
    const char* name;
    std::u32string failOn;
    std::optional<URI> m, mp, mo;
  };
  const URI all{U"s:!", std::nullopt, U"/p!", U"?q!", U"#f!"};
  const Case cases[] = {
      // The authority fails, so gmapM fails whatever the rest does.
      {"authority fails", U"", std::nullopt, all, URI{U"s:!", std::nullopt, U"/p", U"?q", U"#f"}},
      {"scheme fails", U"s:", std::nullopt, URI{U"s:", std::nullopt, U"/p!", U"?q!", U"#f!"},
       URI{U"s:", std::nullopt, U"/p!", U"?q", U"#f"}},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const Marking f{c.failOn, &calls};
    EXPECT_EQ(gmapM<base::OptionalF>(f, u), c.m) << c.name;
    EXPECT_EQ(gmapMp<base::OptionalF>(f, u), c.mp) << c.name;
    calls = 0;
    EXPECT_EQ(gmapMo<base::OptionalF>(f, u), c.mo) << c.name;
    // gmapMo stops calling f after its first success.
    EXPECT_EQ(calls, c.failOn.empty() ? 1 : 3) << c.name;
  }

  // f failing on every field: gmapMp and gmapMo fail, gmapM too.
  auto never = [](const auto& v) { return std::optional<std::decay_t<decltype(v)>>(); };
  EXPECT_FALSE(gmapMp<base::OptionalF>(never, nullURIAuth));
  EXPECT_FALSE(gmapMo<base::OptionalF>(never, nullURIAuth));
  EXPECT_EQ(gmapM<base::OptionalF>([](const String& v) { return std::optional<String>(v + U"."); }, nullURIAuth),
            (URIAuth{U".", U".", U"."}));
}

// In the list computation gmapMp enumerates, field by field, the changed choice before the
// unchanged one, and drops the record with nothing changed.
TEST(Records, ChoiceMapsEnumerateInFieldOrder) {
  auto both = [](const String& v) { return std::vector<String>{v + U"'"}; };
  auto show = [](const std::vector<URIAuth>& rs) {
    std::vector<std::string> out;
    for (const auto& r : rs) out.push_back(u8(r.uriUserInfo + U"," + r.uriRegName + U"," + r.uriPort));
    return out;
  };
  const URIAuth a{U"u", U"h", U"p"};
  EXPECT_EQ(show(gmapMp<base::VectorF>(both, a)),
            (std::vector<std::string>{"u',h',p'", "u',h',p", "u',h,p'", "u',h,p", "u,h',p'", "u,h',p", "u,h,p'"}));
  EXPECT_EQ(show(gmapMo<base::VectorF>(both, a)), (std::vector<std::string>{"u',h,p", "u,h',p", "u,h,p'"}));
  EXPECT_EQ(show(gmapM<base::VectorF>(both, a)), (std::vector<std::string>{"u',h',p'"}));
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
