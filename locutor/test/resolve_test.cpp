#include <gtest/gtest.h>

#include <random>

#include "support.hpp"

namespace locutor {
namespace {
using testing::fields;
using testing::u32;
using testing::u8;

URI ref(const std::string& s) {
  auto u = parseURIReference(u32(s));
  EXPECT_TRUE(u) << s;
  return u.value_or(nullURI);
}

TEST(Resolve, AgainstTheStandardBase) {
  const URI base = ref("foo://a/b/c/d;p?q");
  const std::pair<std::string, std::string> cases[] = {
      {"g", "foo://a/b/c/g"},
      {"./g", "foo://a/b/c/g"},
      {"g/", "foo://a/b/c/g/"},
      {"/g", "foo://a/g"},
      {"//g", "foo://g"},
      {"?y", "foo://a/b/c/d;p?y"},
      {"#s", "foo://a/b/c/d;p?q#s"},
      {"", "foo://a/b/c/d;p?q"},
      {".", "foo://a/b/c/"},
      {"..", "foo://a/b/"},
      {"../..", "foo://a/"},
      {"../../../g", "foo://a/g"},
      {"g;x=1/../y", "foo://a/b/c/y"},
      {"bar:g", "bar:g"},
  };
  for (const auto& [r, want] : cases) EXPECT_EQ(base::show(relativeTo(ref(r), base)), want) << r;
}

TEST(Resolve, BaseDetails) {
  EXPECT_EQ(base::show(relativeTo(ref("?y"), ref("foo://a/b/../c"))), "foo://a/c?y");
  const URI base = ref("foo://a/b/c/d;p?q");
  EXPECT_EQ(base::show(nonStrictRelativeTo(ref("foo:g"), base)), "foo://a/b/c/g");
  EXPECT_EQ(base::show(relativeTo(ref("foo:g"), base)), "foo:g");
  EXPECT_EQ(base::show(relativeTo(ref("g"), ref("a/b"))), "a/g");
  // An authority with an empty path merges under "/".
  EXPECT_EQ(base::show(relativeTo(ref("g"), ref("s://h"))), "s://h/g");
}

TEST(Resolve, RelativeFrom) {
  const URI base = ref("foo://a/b/c/d");
  const std::pair<std::string, std::string> cases[] = {
      {"foo://a/b/e/f", " - ../e/f  "}, {"foo://a/b/c/x", " - x  "},    {"foo://a/b/c/x:y", " - ./x:y  "},
      {"foo://a/b/c/", " - ./  "},      {"foo://a/x/y", " - /x/y  "},   {"foo://a", " - /  "},
      {"foo://a/b/c/d?z", " -  ?z "},   {"foo://a/b/c/d#f", " -   #f"}, {"foo://e/b", " <|e|> /b  "},
      {"bar://a/b", "bar: <|a|> /b  "},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(fields(relativeFrom(ref(t), base)), want) << t;
  EXPECT_EQ(fields(relativeFrom(ref("foo://a/b/./c"), ref("foo://a/b/c"))), " -   ");
}

TEST(Resolve, RelativeFromThenRelativeToGivesTheTargetBack) {
  const URI base = ref("http://h/a/b/c?q");
  for (const char* t : {"http://h/a/x", "http://h/a/b/c/d/e", "http://h/z", "http://h/a/b/c?r#f", "http://h/a/"}) {
    EXPECT_EQ(base::show(relativeTo(relativeFrom(ref(t), base), base)), t);
  }
}

TEST(Resolve, DotSegmentsAndSplitting) {
  const std::pair<std::string, std::string> dots[] = {
      {"/a/b/c/./../../g", "/a/g"},
      {"mid/content=5/../6", "mid/6"},
      {"a//b/../c", "a//c"},
      {"...", "..."},
      {"/a/b/.", "/a/b/"},
      {"/a/b/..", "/a/"},
      {"/../a", "/a"},
      {"/..", "/"},
      {"../a", "a"},
      {"a/..", ""},
      {"a/./..", ""},
      {"", ""},
      {".a/..b/", ".a/..b/"},
  };
  for (const auto& [in, want] : dots) EXPECT_EQ(u8(removeDotSegments(u32(in))), want) << in;
  EXPECT_EQ(u8(elimDots(U"../c", {U"a/", U"b/"})), "a/c");

  EXPECT_EQ(splitLast(U"a/b/c"), (std::pair<String, String>{U"a/b/", U"c"}));
  EXPECT_EQ(splitLast(U"a/b/"), (std::pair<String, String>{U"a/b/", U""}));
  EXPECT_EQ(splitLast(U"abc"), (std::pair<String, String>{U"", U"abc"}));

  auto segs = [](const char* p) {
    URI u;
    u.uriPath = u32(p);
    std::string out;
    for (const auto& s : pathSegments(u)) out += "[" + u8(s) + "]";
    return out;
  };
  EXPECT_EQ(segs("/a/b"), "[a][b]");
  EXPECT_EQ(segs("/a/b/"), "[a][b]");
  EXPECT_EQ(segs("a//b"), "[a][][b]");
  EXPECT_EQ(segs("/"), "");
  EXPECT_EQ(segs(""), "");
  EXPECT_EQ(segs("//"), "[]");
}

// removeDotSegments works in one buffer; elimDots keeps a stack of segments. Both must remove
// the same segments from any path, and resolving by merging must agree with removing the dots
// from the merged text.
TEST(Resolve, DotRemovalAgreesWithTheSegmentStack) {
  const String pieces[] = {U"", U".", U"..", U"a", U"b.", U".c", U"...", U"..d"};
  std::mt19937_64 rng(5);
  for (int it = 0; it < 5000; ++it) {
    String p = rng() % 2 ? U"/" : U"";
    for (int k = 0, n = static_cast<int>(rng() % 7); k < n; ++k) {
      if (k > 0) p += U'/';
      p += pieces[rng() % std::size(pieces)];
    }
    if (rng() % 4 == 0) p += U'/';
    const String viaStack =
        p.starts_with(U'/') ? U"/" + elimDots(std::u32string_view(p).substr(1), {}) : elimDots(p, {});
    ASSERT_EQ(u8(removeDotSegments(p)), u8(viaStack)) << u8(p);

    if (p.empty() || p.front() == U'/') continue;
    const URI base{U"s:", URIAuth{}, U"/x/../y/", U"", U""};
    ASSERT_EQ(u8(relativeTo(URI{U"", std::nullopt, p, U"", U""}, base).uriPath), u8(removeDotSegments(U"/x/../y/" + p)))
        << u8(p);
  }
}

TEST(Resolve, LongPathsAreHandledIteratively) {
  String p;
  for (int i = 0; i < 200000; ++i) p += U"a/";
  for (int i = 0; i < 200000; ++i) p += U"../";
  EXPECT_EQ(removeDotSegments(U"/" + p + U"x"), String(U"/x"));
  URI t{U"s:", URIAuth{}, U"/" + p + U"y", U"", U""};
  URI b{U"s:", URIAuth{}, U"/z/" + p, U"", U""};
  EXPECT_FALSE(relativeFrom(t, b).uriPath.empty());
}

}  // namespace
}  // namespace locutor

namespace locutor {
namespace {

// A resolved path of "//..." without an authority must not print as a text whose path reads back
// as an authority.
TEST(Resolve, PathOfTwoSlashesWithoutAuthorityReadsBackAsItself) {
  const std::pair<std::string, std::string> cases[] = {
      {"..//", "urn:/.//"},
      {".//x", "urn:/.//x"},
      {"g", "urn:/g"},
  };
  for (const auto& [r, want] : cases) {
    const URI u = relativeTo(ref(r), ref("urn:/"));
    EXPECT_EQ(base::show(u), want) << r;
    const URI again = locutor::ref(base::show(u));
    EXPECT_EQ(base::show(again), want) << r;
    EXPECT_FALSE(again.uriAuthority) << r;
  }
  EXPECT_EQ(base::show(relativeTo(ref("..//"), ref("http://h/a/"))), "http://h//");
}

}  // namespace
}  // namespace locutor
