#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/is_list.hpp"
#include "base/utf8.hpp"
#include "packlet/packlet.hpp"

namespace packlet {
namespace {

// UTF-8 input, well-formed and not: each form must give the text the decoded code points give.
const std::string_view kUtf8Inputs[] = {
    "",
    "abc",
    "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",  // two, three and four bytes
    "\xC3",                                   // cut after its first byte
    "a\xE2\x82",                              // cut at the end
    "\xC0\xAF",                               // overlong
    "\xED\xA0\x80z",                          // an encoded surrogate
    "\xF4\x90\x80\x80",                       // above U+10FFFF
    "\x80\xBF",                               // stray continuation bytes
    "x\xFFy\xFE",                             // bytes that never occur
    std::string_view("a\0b", 3),              // a zero byte is a character
};

TEST(Utf8Forms, TakeWhatTheDecodedCodePointsGive) {
  for (std::string_view s : kUtf8Inputs) {
    const std::u32string cps = base::fromUtf8(s);
    const ShortText want = fromString(std::u32string_view(cps));
    const ShortText got = fromString(s);
    EXPECT_EQ(got, want) << base::show(std::string(s));
    EXPECT_TRUE(isValidUtf8(got));
    EXPECT_EQ(pack(s), want);
    EXPECT_EQ(fromStringLit(s), want);
    EXPECT_EQ(fromString(std::string(s)), want);
    EXPECT_EQ(toString(got), cps);
    EXPECT_EQ(toUtf8(got), base::toUtf8(cps));
  }
  EXPECT_EQ(fromString("h\u00e9"), fromString(U"h\u00e9"));
  EXPECT_EQ(toUtf8(fromString(U"\U0001F600")), "\xF0\x9F\x98\x80");
}

TEST(IsListShortText, ListsOfCharacters) {
  static_assert(base::IsListInstance<ShortText>);
  static_assert(std::is_same_v<base::IsList<ShortText>::Item, char32_t>);
  const std::u32string surrogate(1, char32_t(0xD800));
  const std::u32string lists[] = {U"", U"a", U"h\u00e9\u20ac\U0001F600", U"a" + surrogate + U"b"};
  for (const std::u32string& xs : lists) {
    const ShortText want = fromString(xs);
    EXPECT_EQ(base::fromList<ShortText>(xs), want);
    // The count is ignored, whatever it claims.
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{-3}, std::int64_t{1}, INT64_MAX})
      EXPECT_EQ(base::fromListN<ShortText>(n, xs), want) << n;
    EXPECT_EQ(base::IsList<ShortText>::toList(want), toString(want));
  }
  EXPECT_EQ(base::IsList<ShortText>::toList(base::fromList<ShortText>(U"a" + surrogate)), U"a\uFFFD");
}

}  // namespace
}  // namespace packlet
