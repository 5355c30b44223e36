#include "packlet/internal.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "base/exception.hpp"
#include "packlet/short.hpp"
#include "support.hpp"

namespace packlet {
namespace {
using test::bytes;
using test::utf8;

TEST(FromString, ReplacesSurrogatesAndEncodes) {
  struct Case {
    std::u32string in;
    std::string want;
  };
  const Case cases[] = {
      {U"", ""},
      {std::u32string(1, char32_t(0xD800)), "\xEF\xBF\xBD"},
      {U"a" + std::u32string(1, char32_t(0xD800)) + U"b",
       "a\xEF\xBF\xBD"
       "b"},
      {U"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {U"h\u00E9\u20AC\U0001F600", "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    const ShortText t = fromString(c.in);
    EXPECT_EQ(bytes(t), c.want);
    EXPECT_TRUE(isValidUtf8(t));
  }
  EXPECT_EQ(toString(utf8("a\xC3\xA9\xF0\x9F\x98\x80")), U"a\u00E9\U0001F600");
  EXPECT_THROW(fromString(U"a" + std::u32string(1, char32_t(0x110000))), base::ErrorCall);
}

TEST(ShortTextValue, OnePointerAndSharedBlocks) {
  static_assert(sizeof(ShortText) == sizeof(void*));
  EXPECT_EQ(empty().data(), ShortText().data());
  EXPECT_EQ(singleton(char32_t(0xDFFF)).data(), singleton(char32_t(0xD800)).data());
  EXPECT_EQ(cons(char32_t(0xD800), empty()).data(), singleton(char32_t(0xDC00)).data());
  const ShortText t = fromString(U"abc");
  const ShortText copy = t;
  EXPECT_EQ(copy.data(), t.data());
  // Operations that return their argument whole return the same block.
  EXPECT_EQ(append(t, empty()).data(), t.data());
  EXPECT_EQ(append(empty(), t).data(), t.data());
  EXPECT_EQ(splitAt(0, t).second.data(), t.data());
  EXPECT_EQ(splitAt(9, t).first.data(), t.data());
  EXPECT_EQ(replicate(1, t).data(), t.data());
  EXPECT_EQ(concat({empty(), t, empty()}).data(), t.data());
}

TEST(ShortTextValue, CopiesAcrossThreadsKeepTheBlockAlive) {
  ShortText t = fromString(U"shared between threads");
  std::vector<std::thread> ts;
  for (int k = 0; k < 4; ++k)
    ts.emplace_back([t] {
      for (int i = 0; i < 1000; ++i) {
        ShortText c = t;
        ASSERT_EQ(length(c), 22);
      }
    });
  for (auto& th : ts) th.join();
  EXPECT_EQ(bytes(t), "shared between threads");
}

TEST(Validation, FromBytesChecks) {
  EXPECT_FALSE(fromShortByteString(base::ShortByteString(std::string_view("\xC0\x80"))));
  EXPECT_FALSE(fromShortByteString(base::ShortByteString(std::string_view("ab\xC3"))));
  ASSERT_TRUE(fromShortByteString(base::ShortByteString(std::string_view("\xEF\xBF\xBD"))));
  ASSERT_TRUE(fromByteString(base::ByteString(std::string_view("h\xC3\xA9"))));
  EXPECT_EQ(length(*fromByteString(base::ByteString(std::string_view("h\xC3\xA9")))), 2);
  EXPECT_FALSE(fromByteString(base::ByteString(std::string_view("\xED\xA0\x80"))));
  EXPECT_FALSE(isValidUtf8(fromByteStringUnsafe(base::ByteString(std::string_view("\xFF")))));
  EXPECT_TRUE(isAscii(empty()));
  EXPECT_TRUE(isValidUtf8(empty()));
  EXPECT_FALSE(isAscii(utf8("abcdefgh\xC3\xA9")));
}

TEST(TextConversion, RoundTripsAndShares) {
  const ShortText t = fromString(U"h\u00E9llo");
  const base::Text p = toText(t);
  EXPECT_EQ(p.length(), 5u);
  EXPECT_EQ(static_cast<const void*>(p.data()), static_cast<const void*>(t.data()));
  EXPECT_EQ(fromText(p), t);
  const base::Text mid = base::Text(U"abcdef").unsafeSliceBytes(2, 2, 2);
  EXPECT_EQ(bytes(fromText(mid)), "cd");
  // The packed text outlives the short one.
  base::Text kept;
  {
    ShortText tmp = fromString(U"temporary text");
    kept = toText(tmp);
  }
  EXPECT_EQ(kept.toUtf8(), "temporary text");
}

TEST(Building, ConsSnocReplicateLiterals) {
  EXPECT_EQ(bytes(cons(U'\u00E9', utf8("a"))),
            "\xC3\xA9"
            "a");
  EXPECT_EQ(bytes(snoc(utf8("a"), char32_t(0xD900))), "a\xEF\xBF\xBD");
  EXPECT_EQ(bytes(replicate(3, utf8("ab"))), "ababab");
  EXPECT_TRUE(null(replicate(0, utf8("ab"))));
  EXPECT_TRUE(null(replicate(-1, utf8("ab"))));
  EXPECT_TRUE(null(replicate(5, empty())));
  EXPECT_THROW(replicate(INT64_MAX / 2, utf8("abc")), base::ErrorCall);
  EXPECT_EQ(bytes(concat({utf8("a"), utf8("bc"), utf8("\xC3\xA9")})), "abc\xC3\xA9");
  EXPECT_EQ(bytes(fromLitAsciiAddr("plain")), "plain");
  const ShortText m = fromLitMUtf8Addr(
      "a\xC0\x80"
      "b");
  EXPECT_EQ(bytes(m), std::string("a\0b", 3));
  EXPECT_EQ(length(m), 3);
  EXPECT_EQ(bytes(fromLitMUtf8Addr("\xED\xA0\x80")), "\xEF\xBF\xBD");
  EXPECT_TRUE(null(fromLitMUtf8Addr("")));
}

TEST(Positions, SplitsAndIndices) {
  const ShortText t = fromString(U"a\u00E9\u20AC\U0001F600z");
  struct Case {
    std::int64_t i;
    std::u32string before, after;
  };
  const Case front[] = {{-3, U"", U"a\u00E9\u20AC\U0001F600z"},
                        {0, U"", U"a\u00E9\u20AC\U0001F600z"},
                        {2, U"a\u00E9", U"\u20AC\U0001F600z"},
                        {5, U"a\u00E9\u20AC\U0001F600z", U""},
                        {99, U"a\u00E9\u20AC\U0001F600z", U""}};
  for (const auto& c : front) {
    auto [x, y] = splitAt(c.i, t);
    EXPECT_EQ(toString(x), c.before) << c.i;
    EXPECT_EQ(toString(y), c.after) << c.i;
  }
  const Case back[] = {{-1, U"a\u00E9\u20AC\U0001F600z", U""},
                       {0, U"a\u00E9\u20AC\U0001F600z", U""},
                       {2, U"a\u00E9\u20AC", U"\U0001F600z"},
                       {5, U"", U"a\u00E9\u20AC\U0001F600z"},
                       {99, U"", U"a\u00E9\u20AC\U0001F600z"}};
  for (const auto& c : back) {
    auto [x, y] = splitAtEnd(c.i, t);
    EXPECT_EQ(toString(x), c.before) << c.i;
    EXPECT_EQ(toString(y), c.after) << c.i;
  }
  EXPECT_EQ(indexMaybe(t, 3), std::optional<char32_t>(U'\U0001F600'));
  EXPECT_EQ(indexMaybe(t, 5), std::nullopt);
  EXPECT_EQ(indexMaybe(t, -1), std::nullopt);
  EXPECT_EQ(indexEndMaybe(t, 0), std::optional<char32_t>(U'z'));
  EXPECT_EQ(uncons(t)->first, U'a');
  EXPECT_EQ(unsnoc(t)->second, U'z');
  EXPECT_EQ(toString(unsnoc(fromString(U"x\U0001F600"))->first), U"x");
  EXPECT_FALSE(uncons(empty()));
  EXPECT_EQ(toString(take(2, t)), U"a\u00E9");
  EXPECT_EQ(toString(dropEnd(4, t)), U"a");
  EXPECT_TRUE(isPrefixOf(utf8("a\xC3\xA9"), t));
  EXPECT_TRUE(isSuffixOf(utf8("z"), t));
  EXPECT_EQ(stripPrefix(utf8("a"), t), drop(1, t));
  EXPECT_FALSE(stripSuffix(utf8("y"), t));
}

TEST(Ordering, CodePointOrder) {
  EXPECT_LT(utf8("ab"), utf8("abc"));
  EXPECT_GT(utf8("\xC3\xA9"), utf8("z"));
  EXPECT_EQ(empty() <=> empty(), std::strong_ordering::equal);
  EXPECT_EQ(base::show(fromString(U"a\"\u00E9")), base::show(std::u32string(U"a\"\u00E9")));
  EXPECT_EQ(base::hash(utf8("abc")), base::hash(fromString(U"abc")));
}

}  // namespace
}  // namespace packlet
