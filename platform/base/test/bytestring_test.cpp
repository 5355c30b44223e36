/*
 * Exercises the strict, short and lazy byte strings and the builder that produces them. Many
 * checks compare data() pointers and not just contents, because sharing a buffer instead of
 * copying it is part of the tested behaviour. The lazy tests feed chunks from a producer that
 * counts its calls, so they can bound how much of the input each operation forces. The last test
 * covers the show and monoid instances for these types.
 */
#include "base/bytestring.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "base/exception.hpp"

namespace {

using base::ByteString;
using base::Word8;

TEST(ByteString, SliceSharesTheBuffer) {
  const ByteString b("hello, world");
  // Dropping 7 bytes leaves "world", and taking 3 of those gives "wor".
  const ByteString s = b.drop(7).take(3);
  EXPECT_EQ(s, ByteString("wor"));
  EXPECT_EQ(s.data(), b.data() + 7);  // same buffer, no copy
  EXPECT_TRUE(s.sharesBufferWith(b));
  auto [l, r] = b.splitAt(5);
  EXPECT_EQ(l.data(), b.data());
  // Both halves of a split point into the original buffer, the second at the split offset.
  EXPECT_EQ(r.data(), b.data() + 5);
  auto u = b.uncons();
  ASSERT_TRUE(u);
  EXPECT_EQ(u->first, 'h');
  EXPECT_EQ(u->second.data(), b.data() + 1);
  EXPECT_EQ(b.slice(2, 3).data(), b.data() + 2);
  EXPECT_EQ(b.tail().data(), b.data() + 1);
  // Copies share too; `copy` does not.
  const ByteString c = b;
  EXPECT_EQ(c.data(), b.data());
  // copy gives equal contents at a different address.
  EXPECT_NE(b.copy().data(), b.data());
  EXPECT_EQ(b.copy(), b);
  // A slice keeps the buffer alive after its parent is gone.
  ByteString tailPiece;
  {
    ByteString tmp("temporary bytes");
    // "temporary " is 10 bytes, so the slice is "bytes". It outlives tmp and must keep the shared
    // buffer alive by itself.
    tailPiece = tmp.drop(10);
  }
  EXPECT_EQ(tailPiece.toString(), "bytes");
}

TEST(ByteString, SlicingIsClamped) {
  const ByteString b("abc");
  // Counts beyond the length are cut down to it: taking too many returns everything, and dropping
  // too many returns the empty string.
  EXPECT_EQ(b.take(10), b);
  EXPECT_TRUE(b.drop(10).null());
  EXPECT_EQ(b.takeEnd(2), ByteString("bc"));
  EXPECT_EQ(b.dropEnd(2), ByteString("a"));
  // A start past the end gives an empty slice, while a length that is too large stops at the last
  // byte.
  EXPECT_TRUE(b.slice(5, 1).null());
  EXPECT_EQ(b.slice(1, 100), ByteString("bc"));
  EXPECT_FALSE(ByteString().uncons());
  // unsnoc returns the remaining bytes first and the last byte second, the mirror image of uncons.
  EXPECT_EQ(b.unsnoc()->second, 'c');
}

TEST(ByteString, CreateWritesOnce) {
  int calls = 0;
  // The callback fills the new buffer of exactly 4 bytes with 0, 3, 6, 9. The counter checks that
  // it runs once.
  const ByteString b = ByteString::create(4, [&](Word8* p) {
    ++calls;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<Word8>(i * 3);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(b.unpack(), (std::vector<Word8>{0, 3, 6, 9}));
  // 16 is the capacity, and the callback returns how many bytes it really wrote; 2 here, so the
  // result is "ok".
  const ByteString p = ByteString::createUpTo(16, [](Word8* q) {
    q[0] = 'o';
    q[1] = 'k';
    return std::size_t{2};
  });
  EXPECT_EQ(p.toString(), "ok");
  EXPECT_TRUE(ByteString::create(0, [](Word8*) {}).null());
}

TEST(ByteString, IndexAndErrors) {
  // Braces list byte values, so this has length 3 and its last valid index is 2.
  const ByteString b{1, 2, 250};
  EXPECT_EQ(b.index(2), 250);
  EXPECT_EQ(b.unsafeIndex(0), 1);
  EXPECT_EQ(b.indexMaybe(3), std::nullopt);
  // The message is compared in full, so the operation name, the index and the length are all part
  // of the expected text. FAIL catches the case where nothing is thrown.
  try {
    (void)b.index(5);
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.ByteString.index: index too large: 5, length = 3");
  }
  try {
    (void)ByteString().head();
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.ByteString.head: empty ByteString");
  }
  EXPECT_THROW((void)ByteString().last(), base::ErrorCall);
}

TEST(ByteString, ComparisonIsUnsignedLexicographic) {
  EXPECT_LT(ByteString("abc"), ByteString("abd"));
  // A proper prefix orders before the longer string.
  EXPECT_LT(ByteString("ab"), ByteString("abc"));
  EXPECT_LT(ByteString(), ByteString("a"));
  EXPECT_LT(ByteString{0x7F}, ByteString{0x80});  // bytes are unsigned
  EXPECT_EQ(ByteString("x"), ByteString(std::string("x")));
  EXPECT_NE(ByteString("x"), ByteString("y"));
  // The two "a" strings are built separately, so the set ends with 2 elements only if hash and
  // equality go by content and not by buffer.
  std::unordered_set<ByteString> set{ByteString("a"), ByteString("b"), ByteString("a")};
  EXPECT_EQ(set.size(), 2u);
}

TEST(ByteString, BuildingAndConversions) {
  const ByteString a("foo"), b("bar");
  EXPECT_EQ((a + b).toString(), "foobar");
  EXPECT_EQ(a + ByteString(), a);
  // Appending an empty string hands back the same buffer.
  EXPECT_EQ((a + ByteString()).data(), a.data());
  // Adjacent slices of one buffer join without a copy.
  const ByteString whole("foobar");
  // The first slice ends exactly where the second begins, so the result can simply span both.
  const ByteString joined = whole.take(3) + whole.drop(3);
  EXPECT_EQ(joined.data(), whole.data());
  EXPECT_EQ(a.cons('x').toString(), "xfoo");
  EXPECT_EQ(a.snoc('x').toString(), "foox");
  EXPECT_EQ(a.reverse().toString(), "oof");
  const std::vector<ByteString> parts{a, ByteString(), b};
  EXPECT_EQ(ByteString::concat(parts).toString(), "foobar");
  // The empty middle part still gets a separator on each side, hence two commas in a row.
  EXPECT_EQ(ByteString::intercalate(ByteString(", "), parts).toString(), "foo, , bar");
  EXPECT_EQ(ByteString::pack(std::vector<Word8>{104, 105}).toString(), "hi");
  EXPECT_EQ(ByteString::replicate(3, 'z').toString(), "zzz");
  // Each code point becomes one byte, so U+00E9 is the single byte 0xE9 and not its two-byte UTF-8
  // form.
  EXPECT_EQ(ByteString::packChars(U"\u00e9a").unpack(), (std::vector<Word8>{0xE9, 'a'}));
  EXPECT_EQ(ByteString{0xE9}.unpackChars(), U"\u00e9");
  std::string s = "adopted";
  // Moving a short std::string may relocate its characters, so its address is not compared; a
  // vector's storage keeps its address when moved.
  const char* sp = s.data();
  (void)sp;
  EXPECT_EQ(ByteString::adopt(std::move(s)).toString(), "adopted");
  std::vector<Word8> v{1, 2, 3};
  const Word8* vp = v.data();
  const ByteString av = ByteString::adopt(std::move(v));
  EXPECT_EQ(av.data(), vp);  // moved in, not copied
  // Subtracting 32 turns lower-case ASCII into upper case: 'f' is 102 and 'F' is 70.
  EXPECT_EQ(a.map([](Word8 w) { return w - 32; }).toString(), "FOO");
}

TEST(ByteString, Searching) {
  const ByteString b("key=value=x");
  // The separators stand at offsets 3 and 9; the first one is reported.
  EXPECT_EQ(b.elemIndex('='), 3u);
  EXPECT_FALSE(b.elemIndex('!'));
  EXPECT_EQ(b.count('='), 2u);
  EXPECT_TRUE(ByteString("key").isPrefixOf(b));
  EXPECT_TRUE(ByteString("=x").isSuffixOf(b));
  EXPECT_EQ(b.stripPrefix(ByteString("key="))->toString(), "value=x");
  EXPECT_FALSE(b.stripPrefix(ByteString("nope")));
  // The split falls before the first matching byte, which stays at the front of the second part.
  auto [k, v] = b.break_([](Word8 w) { return w == '='; });
  EXPECT_EQ(k.toString(), "key");
  EXPECT_EQ(v.toString(), "=value=x");
  EXPECT_EQ(b.takeWhile([](Word8 w) { return w != '='; }).toString(), "key");
  // Adjacent separators give an empty piece between them and a trailing one gives an empty piece
  // at the end, so three commas make four pieces.
  const auto pieces = ByteString("a,,b,").split(',');
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].toString(), "a");
  EXPECT_TRUE(pieces[1].null());
  EXPECT_EQ(pieces[2].toString(), "b");
  EXPECT_TRUE(pieces[3].null());
  // Empty input gives no pieces at all, not one empty piece.
  EXPECT_TRUE(ByteString().split(',').empty());
  EXPECT_TRUE(ByteString("=val").isInfixOf(b));
  auto [front, from] = b.breakSubstring(ByteString("=v"));
  EXPECT_EQ(front.toString(), "key");
  // The second part begins at the match and still points into the original buffer.
  EXPECT_EQ(from.data(), b.data() + 3);
  // Without a match the whole string comes back as the first part.
  EXPECT_EQ(b.breakSubstring(ByteString("zz")).first, b);
}

TEST(ShortByteString, ValueSemantics) {
  using base::ShortByteString;
  ShortByteString s{1, 2, 3};
  ShortByteString t = s;
  EXPECT_EQ(s, t);
  EXPECT_NE(s.data(), t.data());  // unshared
  EXPECT_EQ(s.length(), 3u);
  EXPECT_EQ(s.index(1), 2);
  // The length itself is already out of range: valid indices are 0 to 2.
  EXPECT_THROW((void)s.index(3), base::ErrorCall);
  EXPECT_EQ(ShortByteString::toShort(ByteString("abc")).fromShort(), ByteString("abc"));
  // With signed bytes 0xF0 would be negative and sort first.
  EXPECT_LT(ShortByteString{0x01}, ShortByteString{0xF0});
  EXPECT_EQ((s + ShortByteString{4}).unpack(), (std::vector<Word8>{1, 2, 3, 4}));
}

TEST(ByteStringBuilder, BuildsWithoutCopyingAtTheEnd) {
  base::ByteStringBuilder b;
  // The cast keeps the low 8 bits, so the values wrap every 256: the byte at index 999 is 999 - 3
  // * 256 = 231.
  for (int i = 0; i < 1000; ++i) b.word8(static_cast<Word8>(i));
  b.append(std::string_view("tail"));
  // Big-endian order writes 1, 2, 3, 4; the little-endian word after it writes 6 before 5.
  b.wordBE<std::uint32_t>(0x01020304u);
  b.wordLE<std::uint16_t>(0x0506u);
  // 1000 single bytes, 4 of "tail", 4 of the first word and 2 of the second.
  EXPECT_EQ(b.size(), 1010u);
  const ByteString out = b.toByteString();
  EXPECT_EQ(out.size(), 1010u);
  EXPECT_EQ(out.index(999), static_cast<Word8>(999));
  EXPECT_EQ(out.drop(1000).take(4).toString(), "tail");
  EXPECT_EQ(out.drop(1004).unpack(), (std::vector<Word8>{1, 2, 3, 4, 6, 5}));
  // Taking the result empties the builder, so a second call yields an empty string and the builder
  // can be filled again.
  EXPECT_EQ(b.size(), 0u);
  EXPECT_TRUE(b.toByteString().null());
  // ensure provides writable room without changing the size. The bytes written count once advance
  // is called, so 2 of the 3 reserved are kept.
  Word8* room = b.ensure(3);
  room[0] = 'a';
  room[1] = 'b';
  b.advance(2);
  EXPECT_EQ(b.toByteString().toString(), "ab");
}

}  // namespace

namespace {

using base::LazyByteString;
using Chunks = base::LazyList<ByteString>;

// Produces n chunks "c0", "c1", ... counting how many have been produced.
Chunks countingChunks(std::size_t n, std::shared_ptr<std::size_t> produced) {
  // The seed is the number of the next chunk, and nullopt ends the list at n. The counter is
  // shared by pointer, so copies of the closure and the test itself all see one count.
  return Chunks::unfoldr(
      [n, produced](std::size_t i) -> std::optional<std::pair<ByteString, std::size_t>> {
        if (i == n) return std::nullopt;
        ++*produced;
        return std::pair{ByteString("c" + std::to_string(i)), i + 1};
      },
      std::size_t{0});
}

TEST(LazyByteString, ChunksAreProducedOnDemand) {
  auto produced = std::make_shared<std::size_t>(0);
  const LazyByteString lb = LazyByteString::fromChunks(countingChunks(1000, produced));
  // Building the lazy string may look at the first chunk, but not beyond it.
  EXPECT_LE(*produced, 1u);
  auto u = lb.uncons();
  ASSERT_TRUE(u);
  EXPECT_EQ(u->first, 'c');
  EXPECT_LE(*produced, 2u);
  const LazyByteString firstBytes = lb.take(5);  // "c0c1c"
  EXPECT_LE(*produced, 2u);                      // take itself is lazy
  EXPECT_EQ(firstBytes.toStrict().toString(), "c0c1c");
  // Five bytes need the three chunks "c0", "c1" and "c2"; the bound leaves room for one chunk of
  // look-ahead.
  EXPECT_LE(*produced, 4u);
  EXPECT_EQ(lb.drop(4).uncons()->first, 'c');
  EXPECT_LT(*produced, 10u);
  // Chunks 0 to 9 have 2 bytes, 10 to 99 have 3 and 100 to 999 have 4.
  EXPECT_EQ(lb.length(), 10u * 2 + 90 * 3 + 900 * 4);
  // Exactly 1000, although the earlier calls had already walked the front: a chunk once produced
  // is remembered and not made again.
  EXPECT_EQ(*produced, 1000u);
}

TEST(LazyByteString, EndlessProducer) {
  // The step function never returns nullopt, so any operation that tried to reach the end would
  // not finish.
  const LazyByteString ones = LazyByteString::unfoldrChunks(
      [](int i) {
        return std::optional{std::pair{ByteString("1"), i + 1}};
      },
      0);
  EXPECT_EQ(ones.take(7).toStrict().toString(), "1111111");
  // null can answer after skipping 1000 bytes, since one further byte settles it.
  EXPECT_FALSE(ones.drop(1000).null());
}

TEST(LazyByteString, NoEmptyChunks) {
  const std::vector<ByteString> parts{ByteString(), ByteString("ab"), ByteString(), ByteString("c")};
  const LazyByteString lb = LazyByteString::fromChunks(parts);
  EXPECT_EQ(lb.chunkCount(), 2u);
  // The same parts as a lazy list take the on-demand path, which has to drop empty chunks as well.
  const LazyByteString lazyParts = LazyByteString::fromChunks(Chunks::fromVector(parts));
  for (const ByteString& c : lazyParts.toChunks()) EXPECT_FALSE(c.null());
  EXPECT_EQ(lazyParts.toStrict().toString(), "abc");
  EXPECT_TRUE(LazyByteString::fromStrict(ByteString()).null());
  EXPECT_TRUE(LazyByteString::fromChunks(std::vector<ByteString>{ByteString()}).null());
}

TEST(LazyByteString, OperationsAcrossChunkBoundaries) {
  // Chunks of 3 bytes split the 11 bytes into "hel", "lo ", "wor" and "ld".
  const LazyByteString a = LazyByteString::fromString("hello world", 3);
  EXPECT_EQ(a.chunkCount(), 4u);
  // Equality compares the bytes and ignores where the chunks are divided.
  EXPECT_EQ(a, LazyByteString::fromString("hello world", 5));
  EXPECT_EQ(a.length(), 11u);
  EXPECT_EQ(a.toString(), "hello world");
  EXPECT_LT(LazyByteString::fromString("hello", 2), a);
  EXPECT_LT(a, LazyByteString::fromString("hello xorld", 4));
  EXPECT_NE(a, LazyByteString::fromString("hello worle", 4));
  // Starts inside the second chunk and ends inside the third, so both ends are cut and the pieces
  // joined.
  EXPECT_EQ(a.drop(4).take(3).toString(), "o w");
  // Offset 6 falls exactly between the second and third chunks.
  auto [l, r] = a.splitAt(6);
  EXPECT_EQ((l + r), a);
  EXPECT_EQ(r.toString(), "world");
  EXPECT_EQ(a.cons('>').toString(), ">hello world");
  // Slicing a chunk shares its buffer.
  const ByteString strict("abcdef");
  const LazyByteString one = LazyByteString::fromStrict(strict);
  EXPECT_EQ(one.drop(2).toChunks().head().data(), strict.data() + 2);
  // A single chunk converts back without a copy.
  EXPECT_EQ(one.toStrict().data(), strict.data());
}

// A chain of a million linked chunks would exhaust the stack if destroying one node recursively
// destroyed the next. Each inner scope ends the life of such a chain, once from a producer and
// once from a vector.
TEST(LazyByteString, MillionChunksAreDestroyedWithoutStackOverflow) {
  auto produced = std::make_shared<std::size_t>(0);
  {
    LazyByteString big = LazyByteString::fromChunks(countingChunks(1000000, produced));
    EXPECT_EQ(big.chunkCount(), 1000000u);  // forces every chunk; the whole chain is held
  }
  EXPECT_EQ(*produced, 1000000u);
  {
    std::vector<ByteString> v(1000000, ByteString("x"));
    LazyByteString big = LazyByteString::fromChunks(v);
    EXPECT_EQ(big.length(), 1000000u);
  }
}

TEST(ByteStringBuilder, ProducesALazyByteString) {
  base::ByteStringBuilder b;
  b.append(std::string_view("abc"));
  EXPECT_EQ(b.toLazyByteString().toString(), "abc");
  // The first call took the contents, so the second finds an empty builder.
  EXPECT_TRUE(b.toLazyByteString().null());
}

}  // namespace

namespace {

TEST(ByteStringInstances, ShowAndMonoid) {
  EXPECT_EQ(base::show(ByteString("abc")), "\"abc\"");
  // Bytes outside printable ASCII are escaped: 0xE9 as its decimal value 233 and 0x01 by its
  // control name SOH, followed directly by the plain digit 1.
  EXPECT_EQ(base::show(ByteString{'a', 0xE9, 0x01, '1'}), "\"a\\233\\SOH1\"");
  // The lazy string shows as one literal, with no trace of its 2-byte chunks.
  EXPECT_EQ(base::show(base::LazyByteString::fromString("hello", 2)), "\"hello\"");
  EXPECT_EQ(base::show(base::ShortByteString{'x'}), "\"x\"");
  EXPECT_EQ(base::mappend(ByteString("ab"), ByteString("cd")), ByteString("abcd"));
  EXPECT_EQ(base::mconcat(std::vector<ByteString>{ByteString("a"), ByteString("b")}), ByteString("ab"));
  // Repeats the value by appending it to itself, so a count of 2 gives "xyxy".
  EXPECT_EQ(base::stimes(2, ByteString("xy")), ByteString("xyxy"));
  EXPECT_EQ(base::mappend(base::LazyByteString::fromString("ab"), base::LazyByteString::fromString("c")).toString(),
            "abc");
}

}  // namespace
