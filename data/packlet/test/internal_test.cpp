/*
 * Exercises the ShortText core, from construction and validation through positions and scans to
 * folds. Most tests build a text from code points or raw bytes, run an operation and compare the
 * resulting bytes or characters. Others compare data() pointers, because sharing a block instead
 * of copying it is part of the behaviour being fixed. Predicates that count their calls or change
 * their answer pin down how often, and in which order, characters are visited.
 */
#include "packlet/internal.hpp"

#include <gtest/gtest.h>

#include <functional>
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
  // Surrogates are made with a cast because C++ rejects them as universal character names. The
  // literals are split before a b, which would otherwise be read as one more hex digit of the
  // escape.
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
  // A value above U+10FFFF is an error, unlike a surrogate, which is replaced by U+FFFD.
  EXPECT_THROW(fromString(U"a" + std::u32string(1, char32_t(0x110000))), base::ErrorCall);
}

TEST(ShortTextValue, OnePointerAndSharedBlocks) {
  // There is room for one pointer and nothing else, so a length or an offset into a block cannot
  // be kept in the value itself.
  static_assert(sizeof(ShortText) == sizeof(void*));
  EXPECT_EQ(empty().data(), ShortText().data());
  // Different surrogates both turn into U+FFFD, and the results share one block instead of merely
  // being equal.
  EXPECT_EQ(singleton(char32_t(0xDFFF)).data(), singleton(char32_t(0xD800)).data());
  EXPECT_EQ(cons(char32_t(0xD800), empty()).data(), singleton(char32_t(0xDC00)).data());
  const ShortText t = fromString(U"abc");
  const ShortText copy = t;
  EXPECT_EQ(copy.data(), t.data());
  // Operations that return their argument whole return the same block.
  EXPECT_EQ(append(t, empty()).data(), t.data());
  EXPECT_EQ(append(empty(), t).data(), t.data());
  EXPECT_EQ(splitAt(0, t).second.data(), t.data());
  // Position 9 lies past the three characters, so the first half is the whole text and needs no
  // copy.
  EXPECT_EQ(splitAt(9, t).first.data(), t.data());
  EXPECT_EQ(replicate(1, t).data(), t.data());
  EXPECT_EQ(concat({empty(), t, empty()}).data(), t.data());
}

// Each thread captures its own copy by value, then makes and drops a thousand more. The four
// threads do this at the same time on one block, so its bookkeeping must stand concurrent copies
// and releases, or the block could be freed while still in use.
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
  // C0 80 is refused here even though fromLitMUtf8Addr reads it as a zero character; only literals
  // get that reading.
  EXPECT_FALSE(fromShortByteString(base::ShortByteString(std::string_view("\xC0\x80"))));
  EXPECT_FALSE(fromShortByteString(base::ShortByteString(std::string_view("ab\xC3"))));
  ASSERT_TRUE(fromShortByteString(base::ShortByteString(std::string_view("\xEF\xBF\xBD"))));
  ASSERT_TRUE(fromByteString(base::ByteString(std::string_view("h\xC3\xA9"))));
  EXPECT_EQ(length(*fromByteString(base::ByteString(std::string_view("h\xC3\xA9")))), 2);
  EXPECT_FALSE(fromByteString(base::ByteString(std::string_view("\xED\xA0\x80"))));
  // The unchecked constructor lets FF through, so isValidUtf8 can be false for an existing text.
  EXPECT_FALSE(isValidUtf8(fromByteStringUnsafe(base::ByteString(std::string_view("\xFF")))));
  EXPECT_TRUE(isAscii(empty()));
  EXPECT_TRUE(isValidUtf8(empty()));
  // The first eight bytes are ASCII, so the answer depends on looking beyond them.
  EXPECT_FALSE(isAscii(utf8("abcdefgh\xC3\xA9")));
}

TEST(TextConversion, RoundTripsAndShares) {
  const ShortText t = fromString(U"h\u00E9llo");
  const base::Text p = toText(t);
  EXPECT_EQ(p.length(), 5u);
  // Equal addresses show that the conversion shares the block and does not copy the characters.
  EXPECT_EQ(static_cast<const void*>(p.data()), static_cast<const void*>(t.data()));
  EXPECT_EQ(fromText(p), t);
  EXPECT_EQ(fromText(p).data(), t.data());  // the same block comes back
  // The slice covers two bytes from offset 2, so just cd may come back, not the rest of the block
  // behind it.
  const base::Text mid = base::Text(U"abcdef").unsafeSliceBytes(2, 2, 2);
  EXPECT_EQ(bytes(fromText(mid)), "cd");
  // A part of a shared block is a text of its own.
  const ShortText part = fromText(p.drop(1));
  EXPECT_EQ(bytes(part), "\xC3\xA9llo");
  // With no field for an offset, a ShortText cannot point into the middle of another block, so the
  // tail must be copied.
  EXPECT_NE(part.data(), t.data() + 1);
  // The packed text outlives the short one.
  base::Text kept;
  {
    // tmp dies at the end of this scope, and kept must then hold the block alive by itself.
    ShortText tmp = fromString(U"temporary text");
    kept = toText(tmp);
  }
  EXPECT_EQ(kept.toUtf8(), "temporary text");
  // Given back after the short text that made it has gone, and still alive after the packed one.
  ShortText back = fromText(kept);
  // The opposite order of release: the packed text goes first and back must keep the bytes.
  kept = base::Text();
  EXPECT_EQ(bytes(back), "temporary text");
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
  // Three bytes times INT64_MAX / 2 does not fit in 64 signed bits, so the size has to be checked
  // before anything is allocated.
  EXPECT_THROW(replicate(INT64_MAX / 2, utf8("abc")), base::ErrorCall);
  EXPECT_EQ(bytes(concat({utf8("a"), utf8("bc"), utf8("\xC3\xA9")})), "abc\xC3\xA9");
  EXPECT_EQ(bytes(fromLitAsciiAddr("plain")), "plain");
  const ShortText m = fromLitMUtf8Addr(
      "a\xC0\x80"
      "b");
  // The explicit length 3 matters, as a std::string made from the bare literal would stop at the
  // zero byte.
  EXPECT_EQ(bytes(m), std::string("a\0b", 3));
  EXPECT_EQ(length(m), 3);
  EXPECT_EQ(bytes(fromLitMUtf8Addr("\xED\xA0\x80")), "\xEF\xBF\xBD");
  EXPECT_TRUE(null(fromLitMUtf8Addr("")));
}

TEST(Building, SemigroupAndMonoid) {
  using S = base::Semigroup<ShortText>;
  using M = base::Monoid<ShortText>;
  const ShortText a = utf8("a"), e = utf8("\xC3\xA9");
  EXPECT_EQ(bytes(S::sappend(a, e)), "a\xC3\xA9");
  EXPECT_EQ(bytes(S::sconcat(std::vector<ShortText>{e, a, e})),
            "\xC3\xA9"
            "a\xC3\xA9");
  EXPECT_EQ(bytes(S::stimes(3, e)), "\xC3\xA9\xC3\xA9\xC3\xA9");
  // Zero repeats are an error here, while replicate(0, ...) gives the empty text: a semigroup has
  // no neutral element to return.
  EXPECT_THROW(S::stimes(0, e), base::ErrorCall);
  EXPECT_TRUE(null(M::mempty()));
  EXPECT_EQ(bytes(M::mappend(e, a)),
            "\xC3\xA9"
            "a");
  EXPECT_EQ(bytes(M::mconcat(std::vector<ShortText>{a, e, a})),
            "a\xC3\xA9"
            "a");
  EXPECT_TRUE(null(M::mconcat(std::vector<ShortText>{})));
}

TEST(Positions, SplitsAndIndices) {
  // Five characters of 1, 2, 3, 4 and 1 bytes, eleven in all, so an operation that mistook bytes
  // for characters would cut in the wrong place.
  const ShortText t = fromString(U"a\u00E9\u20AC\U0001F600z");
  struct Case {
    std::int64_t i;
    std::u32string before, after;
  };
  // Positions outside the text are clamped: -3 acts like 0, and 99 like the length, 5.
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
  // The count runs from the end, but the halves stay in text order: 2 puts the last two characters
  // in the second half.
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
  // Index 5 equals the length and is the first one out of range.
  EXPECT_EQ(indexMaybe(t, 5), std::nullopt);
  EXPECT_EQ(indexMaybe(t, -1), std::nullopt);
  EXPECT_EQ(indexEndMaybe(t, 0), std::optional<char32_t>(U'z'));
  EXPECT_EQ(uncons(t)->first, U'a');
  EXPECT_EQ(unsnoc(t)->second, U'z');
  // Taking the last character off must step back over all four of its bytes.
  EXPECT_EQ(toString(unsnoc(fromString(U"x\U0001F600"))->first), U"x");
  EXPECT_FALSE(uncons(empty()));
  EXPECT_EQ(toString(take(2, t)), U"a\u00E9");
  EXPECT_EQ(toString(dropEnd(4, t)), U"a");
  EXPECT_TRUE(isPrefixOf(utf8("a\xC3\xA9"), t));
  EXPECT_TRUE(isSuffixOf(utf8("z"), t));
  // The result is optional, and it equals a plain text only when it holds one.
  EXPECT_EQ(stripPrefix(utf8("a"), t), drop(1, t));
  EXPECT_FALSE(stripSuffix(utf8("y"), t));
}

// Offsets and lengths are in bytes here, unlike the character positions above. An offset past the
// end gives the empty text and an excess length is cut: from offset 2, length 100 leaves the two
// bytes of U+00E9.
TEST(Positions, SliceCutsBytesAtTheEnd) {
  const ShortText t = utf8("ab\xC3\xA9");  // four bytes
  struct Case {
    std::int64_t o, l;
    std::string want;
  };
  const Case cases[] = {
      {2, 100, "\xC3\xA9"}, {9, 1, ""}, {0, 0, ""}, {0, 4, "ab\xC3\xA9"},
      {1, 1, "b"},          {4, 0, ""}, {4, 3, ""}, {0, INT64_MAX, "ab\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes(slice(t, c.o, c.l)), c.want) << c.o << " " << c.l;
  struct Bad {
    std::int64_t o, l;
    const char* message;
  };
  // When both arguments are negative the offset is reported, so it has to be checked first.
  const Bad bad[] = {{-1, 1, "invalid offset"}, {-1, -1, "invalid offset"}, {0, -1, "invalid length"}};
  for (const Bad& b : bad) {
    try {
      slice(t, b.o, b.l);
      // Reached only if slice returns normally, which makes a missing error a failure.
      ADD_FAILURE() << "no error for " << b.o << " " << b.l;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

TEST(Ordering, CodePointOrder) {
  EXPECT_LT(utf8("ab"), utf8("abc"));
  // The lead byte C3 must compare as unsigned. As a signed char it would be negative and sort
  // before z, breaking the match between byte order and code point order.
  EXPECT_GT(utf8("\xC3\xA9"), utf8("z"));
  EXPECT_EQ(empty() <=> empty(), std::strong_ordering::equal);
  EXPECT_EQ(base::show(fromString(U"a\"\u00E9")), base::show(std::u32string(U"a\"\u00E9")));
  // The two texts are built along different routes, but equal texts must hash alike.
  EXPECT_EQ(base::hash(utf8("abc")), base::hash(fromString(U"abc")));
  const ShortText tricky = fromString(U"a\"\u00E9\n\U0001F600");
  EXPECT_EQ(base::read<ShortText>(base::show(tricky)), tricky);
  // The escape \233 is decimal, and 233 is E9.
  EXPECT_EQ(base::read<std::vector<ShortText>>("[\"x\", \"\\233\"]"),
            (std::vector<ShortText>{utf8("x"), fromString(U"\u00E9")}));
  EXPECT_FALSE(base::readMaybe<ShortText>("x"));
}

}  // namespace
}  // namespace packlet

namespace packlet {
namespace {
using test::bytes;
using test::utf8;

const auto isComma = [](char32_t c) { return c == U','; };
const auto isSpace = [](char32_t c) { return c == U' '; };

// Walks the lazy list to its end, so it also forces every piece; a test of laziness must use
// head() instead.
std::vector<std::string> pieces(const base::LazyList<ShortText>& xs) {
  std::vector<std::string> out;
  for (const ShortText& x : xs) out.push_back(bytes(x));
  return out;
}

TEST(Scans, SpansAndSearches) {
  const auto always = [](char32_t) { return true; };
  const ShortText t = utf8("ab,cd,ef");
  EXPECT_EQ(span(always, empty()), std::pair(empty(), empty()));
  EXPECT_EQ(span(always, t).first.data(), t.data());
  EXPECT_EQ(spanEnd(always, t).second.data(), t.data());
  auto [a, b] = break_(isComma, t);
  EXPECT_EQ(bytes(a), "ab");
  // The separator opens the second part here, while breakEnd below leaves the last one at the end
  // of the first.
  EXPECT_EQ(bytes(b), ",cd,ef");
  auto [c, d] = breakEnd(isComma, t);
  EXPECT_EQ(bytes(c), "ab,cd,");
  EXPECT_EQ(bytes(d), "ef");
  // The result counts characters: b is at byte 3 but is character 2.
  EXPECT_EQ(findIndex([](char32_t x) { return x == U'b'; }, fromString(U"\u00E9ab")), std::optional<std::int64_t>(2));
  EXPECT_EQ(find([](char32_t x) { return x > 0x7F; }, fromString(U"a\u20ACb")), std::optional<char32_t>(U'\u20AC'));
  EXPECT_TRUE(all(isComma, empty()));
  EXPECT_FALSE(any(isComma, utf8("abc")));
  EXPECT_EQ(bytes(takeWhileEnd([](char32_t x) { return x != U'\u00E9'; }, fromString(U"a\u00E9bc"))), "bc");
}

TEST(Scans, DropAroundAndFilter) {
  EXPECT_EQ(bytes(dropAround(isSpace, utf8("  ab "))), "ab");
  EXPECT_TRUE(null(dropAround(isSpace, utf8("   "))));
  const ShortText ab = utf8("ab");
  EXPECT_EQ(dropAround(isSpace, ab).data(), ab.data());
  // A predicate that changes its mind between the two walks.
  int calls = 0;
  // The first call, from the front, answers false and keeps x; the second, from the back, answers
  // true and would drop it. The two ends have then crossed, and the expected outcome is an error
  // instead of a negative length.
  const auto fickle = [&calls](char32_t) { return ++calls > 1; };
  EXPECT_THROW(dropAround(fickle, utf8("x")), base::ErrorCall);

  const ShortText t = fromString(U"aX\u00E9X\U0001F600");
  EXPECT_EQ(filter([](char32_t) { return true; }, t).data(), t.data());
  EXPECT_TRUE(null(filter([](char32_t) { return false; }, t)));
  EXPECT_EQ(toString(filter([](char32_t c) { return c != U'X'; }, t)), U"a\u00E9\U0001F600");
  EXPECT_EQ(bytes(filter([](char32_t c) { return c != U'X'; }, utf8("abX"))), "ab");
  // The predicate depends on how often it has run. Measuring first and copying in a second pass
  // would call it twelve times for six characters, and its answers need not agree between the
  // passes.
  int seen = 0;
  filter(
      [&seen](char32_t) {
        ++seen;
        return seen % 2 == 0;
      },
      utf8("abcdef"));
  EXPECT_EQ(seen, 6) << "one call per character";
}

TEST(Scans, SplitOnDemand) {
  // Three separators give four pieces, with the empty ones between neighbours and after the last
  // comma kept.
  EXPECT_EQ(pieces(split(isComma, utf8("a,,b,"))), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(pieces(split(isComma, empty())), (std::vector<std::string>{""}));
  const ShortText whole = utf8("no separator");
  EXPECT_EQ(split(isComma, whole).head().data(), whole.data());
  // Only the walk to the first separator runs for the first piece.
  int calls = 0;
  const auto counting = [&calls](char32_t c) {
    ++calls;
    return c == U',';
  };
  const auto xs = split(counting, utf8("ab,cdefgh"));
  EXPECT_EQ(bytes(xs.head()), "ab");
  // The calls are for a, b and the comma; the characters after it wait until the tail is asked
  // for.
  EXPECT_EQ(calls, 3);
}

TEST(Transformations, IntersperseIntercalateReverse) {
  EXPECT_EQ(bytes(intersperse(U',', utf8("abc"))), "a,b,c");
  const ShortText one = fromString(U"\u00E9");
  // A single character has no gap to fill, so the argument's own block is returned.
  EXPECT_EQ(intersperse(U',', one).data(), one.data());
  EXPECT_EQ(bytes(intersperse(char32_t(0xD800), utf8("ab"))),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_TRUE(null(intercalate(utf8(", "), {})));
  const ShortText single = utf8("ab");
  EXPECT_EQ(intercalate(utf8(", "), {single}).data(), single.data());
  EXPECT_EQ(bytes(intercalate(empty(), {utf8("ab"), utf8("cd")})), "abcd");
  EXPECT_EQ(bytes(intercalate(utf8(", "), {utf8("a"), utf8("b"), utf8("c")})), "a, b, c");
  // Characters change places, but the bytes within each keep their order, or the result would not
  // be UTF-8.
  EXPECT_EQ(bytes(reverse(utf8("a\xC3\xA9\xF0\x9F\x98\x80"))),
            "\xF0\x9F\x98\x80\xC3\xA9"
            "a");
}

TEST(Folds, OrderAndEmptyText) {
  const ShortText t = fromString(U"a\u00E9\U0001F600");
  // Appending from the left and prepending from the right both rebuild the original, so a fold
  // that ran in the wrong direction would show up as reversed text.
  const auto snocStr = [](std::u32string acc, char32_t c) { return acc + c; };
  const auto consStr = [](char32_t c, std::u32string acc) { return c + acc; };
  EXPECT_EQ(foldl(snocStr, std::u32string(), t), U"a\u00E9\U0001F600");
  EXPECT_EQ(foldr(consStr, std::u32string(), t), U"a\u00E9\U0001F600");
  EXPECT_EQ(foldr1([](char32_t a, char32_t b) { return a > b ? a : b; }, t), U'\U0001F600');
  EXPECT_EQ(foldl1([](char32_t a, char32_t) { return a; }, t), U'a');
  bool called = false;
  EXPECT_EQ(foldr1(
                [&called](char32_t a, char32_t) {
                  called = true;
                  return a;
                },
                utf8("z")),
            U'z');
  // With one character there is nothing to combine, so the function must not run.
  EXPECT_FALSE(called);
  struct Case {
    // Wrapping the call delays it until run() inside the try block; called while the table is
    // built, it would throw outside any handler.
    std::function<void()> run;
    const char* message;
  };
  const auto pick = [](char32_t a, char32_t) { return a; };
  const Case cases[] = {{[&] { foldl1(pick, empty()); }, "foldl1: empty ShortText"},
                        {[&] { foldl1Prime(pick, empty()); }, "foldl1: empty ShortText"},
                        {[&] { foldr1(pick, empty()); }, "foldr1: empty ShortText"}};
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.message;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace packlet
