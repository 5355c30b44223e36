/*
 * Exercises an immutable UTF-8 text type, its builder and its lazy chunked form. Values are made
 * from UTF-8 bytes, UTF-32 literals or a builder, put through one operation or more, and read back
 * as code points, bytes or lengths. Lengths are checked beside contents, so a result with the
 * right bytes and a wrong code-point count fails too. Where storage matters, addresses from data()
 * are compared, which tells a shared buffer from a copy. The builder tests also rely on toText
 * emptying the builder, while utf8 only looks at it.
 */
#include "base/text.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/exception.hpp"

namespace {

using base::Text;

// The four characters take one, two, three and four bytes in UTF-8, so each encoded width is
// covered and the two lengths differ: 4 code points against 10 bytes.
TEST(Text, LengthIsInCodePoints) {
  const Text t(U"h\u00e9\u20ac\U0001F600");
  EXPECT_EQ(t.length(), 4u);
  EXPECT_EQ(t.lengthBytes(), 1u + 2 + 3 + 4);
  EXPECT_EQ(t.unpack(), U"h\u00e9\u20ac\U0001F600");
  EXPECT_EQ(t.toUtf8(), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_TRUE(Text().null());
  EXPECT_EQ(Text().length(), 0u);
  EXPECT_EQ(Text("abc").length(), 3u);
}

TEST(Text, InvalidInputIsRepairedOrReported) {
  // Each byte that cannot belong to a valid sequence becomes its own U+FFFD: two for C0 AF and
  // three for ED A0 80, an encoded surrogate, which with a and b makes 7 code points. The literal
  // is split before b because b is a hex digit and would be read into the escape.
  const Text t = Text::fromUtf8(
      "a\xC0\xAF"
      "b\xED\xA0\x80");
  EXPECT_EQ(t.unpack(), U"a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(t.length(), 7u);
  // F4 90 80 80 would decode to 0x110000, one past the last code point, so the strict decoder
  // returns nothing where fromUtf8 would repair.
  EXPECT_FALSE(Text::decodeUtf8(std::string_view("\xF4\x90\x80\x80")));
  EXPECT_EQ(Text::decodeUtf8(std::string_view("ok"))->toUtf8(), "ok");
  // Surrogate code points cannot be held: they become U+FFFD.
  EXPECT_EQ(Text::pack(std::u32string{U'x', char32_t(0xD800)}).unpack(), U"x\uFFFD");
  EXPECT_EQ(Text::singleton(0x110000).unpack(), U"\uFFFD");
}

TEST(Text, UnconsIsConstantTimeAndShares) {
  const Text t(U"\u00e9tude");
  auto u = t.uncons();
  ASSERT_TRUE(u);
  EXPECT_EQ(u->first, U'\u00e9');
  // The remainder must carry its own count of 4, although the removed character took two of the
  // six bytes.
  EXPECT_EQ(u->second, Text("tude"));
  EXPECT_EQ(u->second.length(), 4u);
  const Text big = t + Text(std::string(Text::kInline, 'x'));  // long enough for a buffer
  // The rest starts two bytes in because U+00E9 is two bytes long. Equal addresses show that
  // uncons gave a view of the same buffer.
  EXPECT_EQ(big.uncons()->second.data(), big.data() + 2);
  auto s = t.unsnoc();
  EXPECT_EQ(s->second, U'e');
  EXPECT_EQ(s->first.length(), 4u);
  EXPECT_FALSE(Text().uncons());
  // Walk the whole text by uncons.
  std::u32string walked;
  // Each step replaces the optional with the uncons of its own remainder; the loop ends when that
  // remainder is empty and uncons returns nothing.
  for (auto rest = t.uncons(); rest; rest = rest->second.uncons()) walked.push_back(rest->first);
  EXPECT_EQ(walked, t.unpack());
}

TEST(Text, SlicingByCodePoints) {
  const Text t(U"a\u00e9\u20ac\U0001F600z");
  EXPECT_EQ(t.take(2).unpack(), U"a\u00e9");
  EXPECT_EQ(t.take(2).length(), 2u);
  EXPECT_EQ(t.drop(3).unpack(), U"\U0001F600z");
  EXPECT_EQ(t.drop(3).length(), 2u);
  EXPECT_EQ(t.takeEnd(2).unpack(), U"\U0001F600z");
  EXPECT_EQ(t.dropEnd(4).unpack(), U"a");
  // Counts past the end are clamped: take gives the whole text and drop gives an empty one.
  EXPECT_EQ(t.take(99), t);
  EXPECT_TRUE(t.drop(99).null());
  auto [l, r] = t.splitAt(1);
  EXPECT_EQ(l, Text("a"));
  EXPECT_EQ(r.unpack(), U"\u00e9\u20ac\U0001F600z");
  EXPECT_EQ(r.length(), 4u);
  // The arguments are a byte offset and a byte count, not an end: 5 bytes from offset 1 cover the
  // two-byte and the three-byte character. Both ends must fall between characters.
  EXPECT_EQ(t.sliceBytes(1, 5).unpack(), U"\u00e9\u20ac");
  EXPECT_EQ(t.sliceBytes(1, 5).length(), 2u);
  const Text big = t + Text(std::string(Text::kInline, 'x'));  // long enough for a buffer
  EXPECT_EQ(big.splitAt(1).second.data(), big.data() + 1);
  EXPECT_EQ(big.sliceBytes(1, 5).data(), big.data() + 1);
  // The unsafe form is told the code-point count, 2 here, so the caller must have it right.
  EXPECT_EQ(t.unsafeSliceBytes(1, 5, 2), t.sliceBytes(1, 5));
}

// A text of at most kInline bytes lives in the object: every copy, slice and move carries its
// own bytes, which stay readable when the original is gone; longer ones share one buffer.
TEST(Text, ShortTextsAreHeldInTheObject) {
  // The sizes straddle the limit, with one below, at and above kInline. The alphabet below has 25
  // letters before the z, so kInline must not exceed 25, or the longest text would come out
  // shorter than n and the length checks would fail.
  for (const std::size_t n : {std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{8}, Text::kInline - 1,
                              Text::kInline, Text::kInline + 1}) {
    SCOPED_TRACE(n);
    const std::string bytes = std::string("abcdefghijklmnopqrstuvwxy").substr(0, n - 1) + "z";  // each byte told apart
    const bool inObject = n <= Text::kInline;
    std::vector<Text> made;
    {
      // The builder, the source and the moved and assigned texts all end with this block, so the
      // checks after it read texts whose originals are gone.
      base::TextBuilder b;
      b.appendAscii(bytes);
      auto source = std::make_unique<Text>(b.toText());
      made.push_back(*source);          // copy
      made.push_back(source->drop(1));  // slice
      made.push_back(Text::adoptUtf8(std::string(bytes)));
      made.push_back(Text(bytes));
      Text moved = std::move(*source);
      made.push_back(moved);
      // Starts with 36 bytes, more than any n tried here, so the assignment has to replace a
      // longer text with a shorter one.
      Text assigned("something else entirely, long enough");
      assigned = moved;
      made.push_back(assigned);
      made.push_back(Text::unsafeFromAscii(bytes));
      EXPECT_EQ(made.back().owner() == nullptr, inObject);
      // made[0] was copied from the source before the move, so above the limit both refer to one
      // buffer, and at or below it each has its own bytes.
      EXPECT_EQ(moved.sharesBufferWith(made[0]), !inObject);
      EXPECT_EQ(moved.owner() == nullptr, inObject);
      EXPECT_EQ(moved.encodeUtf8().view(), bytes);
      source.reset();
      // The 20 added texts are empty, which is why the loop below stops at the seven made above.
      made.resize(made.size() + 20);  // moves the texts to a new array
    }
    for (std::size_t i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      // Entry 1 is the slice without its first byte; the other six hold all n bytes. The closing z
      // has to survive in each.
      EXPECT_EQ(made[i].utf8(), i == 1 ? bytes.substr(1) : bytes);
      EXPECT_EQ(made[i].length(), i == 1 ? n - 1 : n);
      EXPECT_EQ(made[i].unpack().back(), U'z');
    }
  }
  base::TextBuilder b;
  b.appendAscii("short");
  // A builder that was moved from must be empty and usable again: the later "new" must not follow
  // "short", nor show up in the builder that took the contents.
  base::TextBuilder moved = std::move(b);
  b.appendAscii("new");
  moved.appendAscii(" one, now long enough for a buffer");
  EXPECT_EQ(b.toText(), Text("new"));
  EXPECT_EQ(moved.toText(), Text("short one, now long enough for a buffer"));
}

TEST(Text, IterationBothWays) {
  const Text t(U"x\u0416\U0001F600");
  std::u32string fwd(t.begin(), t.end());
  EXPECT_EQ(fwd, t.unpack());
  std::u32string back;
  // The iterator is stepped back before it is read, since end() is past the last character; the
  // loop stops once begin() has been read.
  for (auto it = t.end(); it != t.begin();) back.push_back(*--it);
  EXPECT_EQ(back, U"\U0001F600\u0416x");
  EXPECT_EQ(t.head(), U'x');
  EXPECT_EQ(t.last(), U'\U0001F600');
  EXPECT_EQ(t.tail().length(), 2u);
  EXPECT_EQ(t.init().unpack(), U"x\u0416");
}

TEST(Text, ErrorsOnEmpty) {
  try {
    (void)Text().head();
    // Reached only if head returned instead of throwing, so a missing exception fails the test.
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Text.head: empty input");
  }
  EXPECT_THROW((void)Text().last(), base::ErrorCall);
  EXPECT_THROW((void)Text().tail(), base::ErrorCall);
  // An empty separator is an error even though the text being split is not empty.
  EXPECT_THROW((void)Text("a").splitOn(Text()), base::ErrorCall);
}

TEST(Text, ComparisonIsByCodePoints) {
  // Byte order of UTF-8 is code-point order.
  EXPECT_LT(Text(U"\uFFFF"), Text(U"\U00010000"));
  // The first bytes are 7A and C3, so the bytes must be compared as unsigned; as signed values C3
  // would be negative and sort first.
  EXPECT_LT(Text(U"z"), Text(U"\u00e9"));
  EXPECT_LT(Text("ab"), Text("abc"));
  EXPECT_EQ(Text("abc"), Text(U"abc"));
  EXPECT_NE(Text("abc"), Text("abd"));
  // The second "x" is a separate object, so it is dropped only if equal texts also hash alike.
  std::unordered_set<Text> set{Text("x"), Text("y"), Text("x")};
  EXPECT_EQ(set.size(), 2u);
}

TEST(Text, Operations) {
  EXPECT_EQ(Text("foo") + Text(U"\u00e9"), Text(U"foo\u00e9"));
  EXPECT_EQ((Text("foo") + Text(U"\u00e9")).length(), 4u);
  EXPECT_EQ(Text("bc").cons(U'\u00e9').unpack(), U"\u00e9bc");
  EXPECT_EQ(Text("ab").snoc(U'\u20ac').length(), 3u);
  EXPECT_EQ(Text(U"a\u00e9\U0001F600").reverse().unpack(), U"\U0001F600\u00e9a");
  // Case mapping is one code point to one: the sharp s has no single-character capital in the
  // simple mapping and stays, where a full mapping would give SS.
  EXPECT_EQ(Text(U"stra\u00dfe \u00e9").toUpper().unpack(), U"STRA\u00dfE \u00c9");
  EXPECT_EQ(Text("MiXed").toLower(), Text("mixed"));
  EXPECT_EQ(Text("  \t hi there \n").strip(), Text("hi there"));
  EXPECT_EQ(Text(U"\u3000x\u00a0").strip(), Text("x"));
  EXPECT_EQ(Text::replicate(3, Text(U"\u00e9")).length(), 3u);
  const std::vector<Text> parts{Text("a"), Text(), Text("b")};
  EXPECT_EQ(Text::concat(parts), Text("ab"));
  // Empty parts still count: they get separators on both sides here, a second space in unwords and
  // a line of their own in unlines.
  EXPECT_EQ(Text::intercalate(Text(", "), parts), Text("a, , b"));
  EXPECT_EQ(Text::unwords(parts), Text("a  b"));
  EXPECT_EQ(Text::unlines(parts), Text("a\n\nb\n"));
  EXPECT_EQ(Text("abc").map([](char32_t c) { return c + 1; }), Text("bcd"));
  EXPECT_EQ(Text("a1b2").filter([](char32_t c) { return c > '9'; }), Text("ab"));
}

TEST(Text, Searching) {
  const Text t(U"key\u00e9=value=x");
  EXPECT_TRUE(Text("key").isPrefixOf(t));
  EXPECT_TRUE(Text("=x").isSuffixOf(t));
  EXPECT_TRUE(Text("value").isInfixOf(t));
  EXPECT_EQ(t.stripPrefix(Text(U"key\u00e9"))->length(), 8u);
  EXPECT_EQ(t.stripSuffix(Text("=x"))->length(), 10u);
  // Breaks at the first match and leaves the separator on the second part: 4 code points before
  // it, and 8 in "=value=x".
  auto [before, after] = t.breakOn(Text("="));
  EXPECT_EQ(before, Text(U"key\u00e9"));
  EXPECT_EQ(before.length(), 4u);
  EXPECT_EQ(after.length(), 8u);
  EXPECT_EQ(t.count(Text("=")), 2u);
  const auto pieces = Text("a,,b").splitOn(Text(","));
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_TRUE(pieces[1].null());
  // Splitting an empty text gives one empty piece, not an empty list.
  EXPECT_EQ(Text("").splitOn(Text(",")).size(), 1u);
  EXPECT_EQ(Text("one\ntwo\n\nthree").lines(), (std::vector<Text>{Text("one"), Text("two"), Text(), Text("three")}));
  // A final newline ends the last line and does not open another, though the blank line in the
  // middle above is kept.
  EXPECT_EQ(Text("one\n").lines().size(), 1u);
  // Words are divided by runs of Unicode white space, the no-break space included, and leading or
  // trailing space gives no empty words.
  EXPECT_EQ(Text(U"  a\u00a0b\n c  ").words(), (std::vector<Text>{Text("a"), Text("b"), Text("c")}));
  auto [digits, rest] = Text("123abc").span([](char32_t c) { return c >= '0' && c <= '9'; });
  EXPECT_EQ(digits, Text("123"));
  EXPECT_EQ(rest.length(), 3u);
  EXPECT_EQ(Text("abc  ").dropWhileEnd([](char32_t c) { return c == ' '; }), Text("abc"));
  EXPECT_EQ(Text("abc12").takeWhileEnd([](char32_t c) { return c < 'a'; }), Text("12"));
  EXPECT_TRUE(Text("abc").any([](char32_t c) { return c == 'b'; }));
  EXPECT_TRUE(Text("abc").all([](char32_t c) { return c >= 'a'; }));
}

TEST(Text, SharesWithByteStrings) {
  const base::ByteString bytes("caf\xC3\xA9");
  const auto t = Text::decodeUtf8(bytes);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->length(), 4u);
  // Decoding valid bytes copies nothing: the text points at the byte string's storage, and
  // encoding it gives the same address back.
  EXPECT_EQ(static_cast<const void*>(t->data()), static_cast<const void*>(bytes.data()));
  EXPECT_EQ(static_cast<const void*>(t->encodeUtf8().data()), static_cast<const void*>(t->data()));
  EXPECT_FALSE(Text::decodeUtf8(base::ByteString("\xFF")));
  EXPECT_EQ(Text::decodeUtf8Lenient(base::ByteString("\xFF")).unpack(), U"\uFFFD");
}

TEST(TextBuilder, AppendsAndHandsOver) {
  base::TextBuilder b;
  b.push_back(U'a').push_back(U'\u00e9').append(Text(U"\u20ac!")).append(U"\U0001F600");
  b.appendUtf8("x\xFFy").appendAscii("ok");
  // Counted after repair: 5 code points from the first line, 3 from x, the replaced byte and y,
  // and 2 from "ok".
  EXPECT_EQ(b.length(), 10u);
  const Text t = b.toText();
  EXPECT_EQ(t.unpack(), U"a\u00e9\u20ac!\U0001F600x\uFFFDyok");
  EXPECT_EQ(t.length(), 10u);
  // toText hands the contents over and leaves the builder empty, so a second call gives an empty
  // text.
  EXPECT_EQ(b.length(), 0u);
  EXPECT_TRUE(b.toText().null());
  base::TextBuilder big;
  for (int i = 0; i < 100000; ++i) big << U'\u0416';
  const Text bt = big.toText();
  EXPECT_EQ(bt.length(), 100000u);
  EXPECT_EQ(bt.lengthBytes(), 200000u);
}

TEST(TextBuilder, AppendsAnotherBuilderAndItself) {
  base::TextBuilder a, b, none;
  a << U'\u4E2D' << U'a';
  b << U'b';
  EXPECT_EQ(a.utf8(),
            "\xE4\xB8\xAD"
            "a");
  b.append(a).append(none);
  EXPECT_EQ(a.utf8(),
            "\xE4\xB8\xAD"
            "a");
  // Growing the buffer while reading it would read freed bytes.
  for (int i = 0; i < 12; ++i) b.append(b);
  // The first append makes b three code points long, and each of the 12 self-appends doubles it: 3
  // * 4096 = 12288.
  EXPECT_EQ(b.length(), 3u << 12);
  const Text t = b.toText();
  EXPECT_EQ(t.length(), 3u << 12);
  EXPECT_EQ(t.take(6).unpack(), U"b\u4E2Dab\u4E2Da");
  EXPECT_TRUE(none.utf8().empty());
}

}  // namespace

namespace {

using base::LazyText;
using TextChunks = base::LazyList<Text>;

TEST(LazyText, ChunksAreProducedOnDemand) {
  // The count is held by shared pointer because the generator keeps its own copy of the lambda
  // while the test still reads the number.
  auto produced = std::make_shared<int>(0);
  const LazyText lt = LazyText::fromChunks(TextChunks::unfoldr(
      [produced](int i) -> std::optional<std::pair<Text, int>> {
        if (i == 100000) return std::nullopt;
        ++*produced;
        return std::pair{Text(U"\u00e9t\u00e9"), i + 1};
      },
      0));
  // One chunk may have been made while building the list, but no more.
  EXPECT_LE(*produced, 1);
  auto u = lt.uncons();
  ASSERT_TRUE(u);
  EXPECT_EQ(u->first, U'\u00e9');
  // The first chunk has two code points left after uncons, and the other two come from the second,
  // so at most two chunks are needed.
  EXPECT_EQ(u->second.take(4).unpack(), U"t\u00e9\u00e9t");
  EXPECT_LE(*produced, 2);
  EXPECT_EQ(lt.drop(299999).unpack(), U"\u00e9");
  EXPECT_EQ(lt.length(), 300000u);
  // drop and length both walked the list from its start, yet each chunk was made once: those
  // already produced are kept and reused.
  EXPECT_EQ(*produced, 100000);
}

TEST(LazyText, ConversionsAndComparison) {
  const std::vector<Text> parts{Text("ab"), Text(), Text(U"\u00e9"), Text("cd")};
  const LazyText lt = LazyText::fromChunks(parts);
  // The empty part is left out, so four inputs give three chunks.
  EXPECT_EQ(lt.chunkCount(), 3u);
  EXPECT_EQ(lt.toStrict(), Text(U"ab\u00e9cd"));
  EXPECT_EQ(lt.toStrict().length(), 5u);
  EXPECT_EQ(lt.length(), 5u);
  // Equality looks at the characters and not at where the chunks divide: three chunks equal one.
  EXPECT_EQ(lt, LazyText::fromStrict(Text(U"ab\u00e9cd")));
  EXPECT_EQ(lt, LazyText::pack(U"ab\u00e9cd"));
  EXPECT_LT(lt, LazyText::pack(U"ab\u00e9d"));
  EXPECT_EQ(lt.unpack(), U"ab\u00e9cd");
  EXPECT_EQ(lt.toUtf8(),
            "ab\xC3\xA9"
            "cd");
  EXPECT_EQ(lt.toChunks().toVector(), (std::vector<Text>{Text("ab"), Text(U"\u00e9"), Text("cd")}));
  EXPECT_EQ((lt + lt).length(), 10u);
  EXPECT_EQ(lt.cons(U'x').unpack(), U"xab\u00e9cd");
  EXPECT_TRUE(LazyText().null());
  EXPECT_FALSE(LazyText().uncons());
  base::TextBuilder b;
  b << U'a' << Text("bc");
  EXPECT_EQ(b.toLazyText(), LazyText::pack(U"abc"));
}

}  // namespace

namespace {

TEST(TextInstances, ShowAndMonoid) {
  EXPECT_EQ(base::show(Text("abc")), "\"abc\"");
  // Characters outside ASCII are shown as decimal escapes: U+00E9 is 233. Quotes and newlines get
  // a backslash form.
  EXPECT_EQ(base::show(Text(U"a\"\n\u00e9")), "\"a\\\"\\n\\233\"");
  EXPECT_EQ(base::show(base::LazyText::pack(U"x1")), "\"x1\"");
  EXPECT_EQ(base::show(std::vector<Text>{Text("a"), Text("b")}), "[\"a\",\"b\"]");
  EXPECT_EQ(base::mappend(Text("ab"), Text("cd")), Text("abcd"));
  EXPECT_EQ(base::mconcat(std::vector<Text>{Text("a"), Text(), Text("b")}), Text("ab"));
  EXPECT_TRUE(base::mempty<Text>().null());
  EXPECT_EQ(base::stimes(3, Text("ab")), Text("ababab"));
}

}  // namespace

namespace {

TEST(Text, AdoptsAValidString) {
  // A hundred bytes is too long for the small buffer inside common std::string implementations, so
  // moving the string keeps its heap address and the pointer check below means something.
  std::string big(100, 'x');
  big += "\xC3\xA9";
  const char* p = big.data();
  const Text t = Text::adoptUtf8(std::move(big));
  EXPECT_EQ(t.data(), p);  // the buffer moved in, not copied
  EXPECT_EQ(t.length(), 101u);
  EXPECT_EQ(Text::adoptUtf8(std::string("a\xFF")).unpack(), U"a\uFFFD");
}

}  // namespace
