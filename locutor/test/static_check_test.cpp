// The compile-time recogniser must accept exactly what the run-time parser accepts.
#include <gtest/gtest.h>

#include "support.hpp"

namespace locutor {
namespace {
using testing::u32;
namespace static_check = detail::static_check;

static_assert(static_check::isURI(U"foo://a/b?q#f"));
static_assert(!static_check::isURI(U" foo://a/b"));
static_assert(static_check::isRelativeReference(U"../x?y"));
static_assert(!static_check::isRelativeReference(U"foo:x"));

void expectStaticAgreement(const String& s) {
  EXPECT_EQ(static_check::isURI(s), isURI(s)) << testing::u8(s);
  EXPECT_EQ(static_check::isRelativeReference(s), isRelativeReference(s)) << testing::u8(s);
}

TEST(StaticCheck, AgreesWithTheParserOnTrickyTexts) {
  for (const char* s : {"foo:",
                        "foo://",
                        "foo:///x",
                        "x://[::1]:8080/",
                        "x://u@[fe80::1%25eth0]",
                        "x://[fe80::1%25]",
                        "x://[fe80::1%25ab%]",
                        "x://[::ffff:1.2.3.4%25e]",
                        "x://[1:2:3:4:5:6:1.2.3.4]",
                        "x://[1:2::]",
                        "x://[1:2:3:4:5:6:7:8:9]",
                        "x://[vF.a]",
                        "x://[vFF.a]",
                        "x://[v1.]",
                        "x://1.2.3.4%41",
                        "x://1.2.3.4%4",
                        "x://256.1.1.1",
                        "x://a%zz@b",
                        "x://a%41@b:1",
                        "x://a@b@c",
                        "x://h:8a",
                        "a:b",
                        "./a:b",
                        "a/b:c",
                        "//h",
                        "?q#f#g",
                        "#%zz",
                        "foo:a#b#c",
                        "x://[::]",
                        "x://[1::2::3]",
                        "x://[::1.2]",
                        "x://[12345::1]",
                        "1a:b",
                        "",
                        "x:/%",
                        "x://[v1.x]:80?q",
                        "x:?%41#%4"}) {
    expectStaticAgreement(u32(s));
  }
}

TEST(StaticCheck, AgreesWithTheParserOnMutatedTexts) {
  const std::u32string alphabet = U"aF09:/?#[]@!$&'()*+,;=-._~%25v. \u00e9";
  const std::u32string seeds[] = {U"http://user:pw@[fe80::1%25eth0]:8080/a/./b/../c?q=1#f",
                                  U"x://1.2.3.4/p",
                                  U"//h/p?q",
                                  U"a:b",
                                  U"x://[v1.a]/",
                                  U"x://[1:2:3:4:5:6:1.2.3.4]"};
  locutor::testing::forMutations(seeds, alphabet, 7, 20000, [](const String& s) { expectStaticAgreement(s); });
}

TEST(StaticCheck, CheckedLiteralsGiveTheParsedRecord) {
  EXPECT_EQ(uri<U"foo://a/b?q#f">(), *parseURI(U"foo://a/b?q#f"));
  EXPECT_EQ(testing::fields(relativeReference<U"../x?y">()), " - ../x ?y ");
}

}  // namespace
}  // namespace locutor
