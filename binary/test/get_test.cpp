/*
 * Checks readers by feeding them byte chunks and comparing the outcome, the offset reached and the
 * input left over. Most cases go through feed and end in expectDone or expectFail, while the
 * incremental ones push chunks by hand to inspect partial decoders. Two rules recur throughout:
 * chunk boundaries must not change a result, and a failed read hands back the bytes it had
 * gathered. The later tests cover the run functions, the combinators that rewind or limit input,
 * and the internal decoder beneath the public one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/traversable.hpp"

#include "support.hpp"

namespace {
using namespace binary;

// Checks value, offset and leftover together, so a reader that returns the right value but
// consumes too much still fails. The assertion comes first because done() is only meaningful on a
// finished decoder; it leaves this helper alone, and the calling test goes on.
template <class A>
void expectDone(const Decoder<A>& d, const A& value, std::int64_t offset, const Bytes& rest, const char* what) {
  ASSERT_TRUE(d.isDone()) << what << (d.isFail() ? ": " + d.fail().message : std::string(": partial"));
  EXPECT_EQ(d.done().value, value) << what;
  EXPECT_EQ(d.done().offset, offset) << what;
  EXPECT_EQ(d.done().input.unpack(), rest) << what;
}
// The leftover is compared as well as the message, since callers rely on a failure returning the
// unread bytes. The offset is where the failing step began, or where consumption stopped.
template <class A>
void expectFail(const Decoder<A>& d, const std::string& msg, std::int64_t offset, const Bytes& rest, const char* what) {
  ASSERT_TRUE(d.isFail()) << what;
  EXPECT_EQ(d.fail().message, msg) << what;
  EXPECT_EQ(d.fail().offset, offset) << what;
  EXPECT_EQ(d.fail().input.unpack(), rest) << what;
}

TEST(Readers, FixedWidthValues) {
  expectDone(feed(getWord16be(), {{0x12, 0x34}}), std::uint16_t{0x1234}, 2, {}, "w16be");
  expectDone(feed(getWord16le(), {{0x12, 0x34}}), std::uint16_t{0x3412}, 2, {}, "w16le");
  expectDone(feed(getInt16be(), {{0xFF, 0xFE}}), std::int16_t{-2}, 2, {}, "i16be");
  expectDone(feed(getInt8(), {{0x80}}), std::int8_t{-128}, 1, {}, "i8");
  expectDone(feed(getInt32be(), {{0xFF, 0xFF, 0xFF, 0xFE}}), std::int32_t{-2}, 4, {}, "i32be");
  expectDone(feed(getWord64le(), {{1, 0, 0, 0, 0, 0, 0, 0}}), std::uint64_t{1}, 8, {}, "w64le");
  // The expected value holds on a little-endian host, where the first byte is the lowest.
  expectDone(feed(getWord64host(), {{1, 0, 0, 0, 0, 0, 0, 0}}), std::uint64_t{1}, 8, {}, "w64host");
  expectDone(feed(getInt64be(), {Bytes(8, 0xFF), {9}}), std::int64_t{-1}, 8, {9}, "i64be leaves the rest");
  expectDone(feed(getFloatbe(), {{0x3F, 0x80, 0, 0}}), 1.0f, 4, {}, "floatbe");
  // A NaN never equals itself, so expectDone cannot be used here. Comparing the bit pattern also
  // shows that the payload 0x12345 survives the read.
  auto nan = feed(getDoublele(), {{0x45, 0x23, 0x01, 0, 0, 0, 0xF8, 0x7F}});
  ASSERT_TRUE(nan.isDone());
  EXPECT_EQ(doubleToWord(nan.done().value), std::uint64_t{0x7FF8000000012345});
}

TEST(Readers, ValuesAcrossChunkBoundariesAreUnchanged) {
  // The empty chunk in the middle must be passed over rather than taken as the end of input. The
  // four bytes then come from three separate chunks.
  expectDone(feed(getWord32be(), {{0x01}, {}, {0x02, 0x03}, {0x04}}), std::uint32_t{0x01020304}, 4, {}, "1,0,2,1");
  expectDone(feed(getWord64be(), {{1, 2, 3}, {4, 5, 6, 7, 8, 9}}), std::uint64_t{0x0102030405060708}, 8, {9}, "3+5");
  expectDone(feed(getByteString(5), {{1, 2}, {}, {3}, {4, 5, 6}}), bs({1, 2, 3, 4, 5}), 5, {6}, "bytes");
}

TEST(Readers, EndOfInputHandsBackWhatWasGathered) {
  // Offset 0 with all three bytes returned: a fixed-width read that runs short consumes nothing.
  expectFail(feed(getWord32be(), {{1, 2, 3}}), "not enough bytes", 0, {1, 2, 3}, "3 of 4");
  expectFail(feed(getWord32be(), {{1, 2}, {3}}), "not enough bytes", 0, {1, 2, 3}, "2+1 of 4");
  expectFail(feed(getWord8(), {}), "not enough bytes", 0, {}, "empty");
  // The first reader consumes the 9, so the failure is at offset 1 and only the bytes gathered by
  // the second reader come back.
  expectFail(feed(then(getWord8(), getWord32be()), {{9, 1, 2}}), "not enough bytes", 1, {1, 2}, "item offset");
  expectFail(feed(getByteString(5), {{1, 2, 3}}), "not enough bytes", 0, {1, 2, 3}, "bytestring");
  // Without a terminating zero the string never completes, so both letters are handed back.
  expectFail(feed(getLazyByteStringNul(), {{0x61, 0x62}}), "not enough bytes", 0, {0x61, 0x62}, "nul");
}

TEST(Readers, CountsOfZeroOrLessAskForNothing) {
  for (std::int64_t n : {0, -1, -100}) {
    // No chunk is pushed and the end of input is not signalled, so being done here proves that the
    // reader never asked for data. Negative counts behave as zero.
    auto d = runGetIncremental(getByteString(n));
    expectDone(d, ByteString(), 0, {}, "getByteString");
    EXPECT_TRUE(runGetIncremental(getLazyByteString(n)).isDone());
    EXPECT_TRUE(runGetIncremental(skip(n)).isDone());
  }
  EXPECT_TRUE(runGetIncremental(internal::readN(0, [](const ByteString& s) { return s.size(); })).isDone());
}

TEST(Readers, SkipAndChunkedStrings) {
  // The skipped bytes 1, 2 and 3 span two chunks, and the next read continues inside the second
  // one at 4.
  expectDone(feed(then(skip(3), getWord8()), {{1, 2}, {3, 4}}), std::uint8_t{4}, 4, {}, "skip");
  // The terminator is consumed but is not part of the value: the result is 0x61 0x62 and only 0x63
  // is left.
  auto nul = feed(getLazyByteStringNul(), {{0x61, 0x62, 0x00, 0x63}});
  ASSERT_TRUE(nul.isDone());
  EXPECT_EQ(nul.done().value.toStrict().unpack(), (Bytes{0x61, 0x62}));
  EXPECT_EQ(nul.done().input.unpack(), Bytes{0x63});
  auto onlyNul = feed(getLazyByteStringNul(), {{0x00}});
  ASSERT_TRUE(onlyNul.isDone());
  EXPECT_TRUE(onlyNul.done().value.null());
  // This reader finishes only at the end of input, so it collects both non-empty chunks and leaves
  // nothing.
  auto rest = feed(getRemainingLazyByteString(), {{0x61, 0x62}, {}, {0x63, 0x64}});
  ASSERT_TRUE(rest.isDone());
  EXPECT_EQ(rest.done().value.toStrict().unpack(), (Bytes{0x61, 0x62, 0x63, 0x64}));
  EXPECT_TRUE(rest.done().input.null());
  auto lazy = feed(getLazyByteString(3), {{1}, {2, 3, 4}});
  ASSERT_TRUE(lazy.isDone());
  EXPECT_EQ(lazy.done().value.toStrict().unpack(), (Bytes{1, 2, 3}));
  EXPECT_EQ(lazy.done().input.unpack(), Bytes{4});
}

TEST(Incremental, ResumingOnePartialTwiceGivesIndependentRuns) {
  auto d = runGetIncremental(getWord16be());
  ASSERT_TRUE(d.isPartial());
  // Pushing a chunk yields a new decoder and leaves the old one as it was, so the partial holding
  // byte 1 can be continued with 2 and separately with 3. The repeat at the end shows that neither
  // run altered it.
  auto one = pushChunk(d, bs({0x01}));
  auto a = pushChunk(one, bs({0x02}));
  auto b = pushChunk(one, bs({0x03, 0x04}));
  expectDone(a, std::uint16_t{0x0102}, 2, {}, "a");
  expectDone(b, std::uint16_t{0x0103}, 2, {0x04}, "b");
  expectDone(pushChunk(one, bs({0x02})), std::uint16_t{0x0102}, 2, {}, "a again");
}

TEST(Incremental, ListsResumedTwiceKeepTheirOwnElements) {
  // A list reader interrupted mid-way, resumed with two different continuations.
  auto d = runGetIncremental(get<std::vector<std::uint16_t>>());
  // Eight bytes give the count 3, then 0 1 completes the first element and the last 0 is half of
  // the second. The partial therefore holds both a finished element and a split one. Each run ends
  // at offset 14, which is 8 for the count plus three elements of 2 bytes.
  d = pushChunk(d, bs({0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0}));
  auto x = pushEndOfInput(pushChunk(d, bs({2, 0, 3})));
  auto y = pushEndOfInput(pushChunk(d, bs({9, 0, 8})));
  expectDone(x, std::vector<std::uint16_t>{1, 2, 3}, 14, {}, "x");
  expectDone(y, std::vector<std::uint16_t>{1, 9, 8}, 14, {}, "y");
}

TEST(Incremental, TraversalsResumedTwiceKeepTheirOwnElements) {
  // Each step of a traversal holds the elements so far; a second resumption must not find them
  // moved away by the first.
  auto each = base::traverse([](int) { return getWord8(); }, std::vector<int>{0, 1, 2});
  // One byte has been read, so this partial holds the element 1 and waits for two more.
  auto d = pushChunk(runGetIncremental(each), bs({1}));
  auto x = pushChunk(d, bs({2, 3}));
  auto y = pushChunk(d, bs({8, 9}));
  expectDone(x, std::vector<std::uint8_t>{1, 2, 3}, 3, {}, "x");
  expectDone(y, std::vector<std::uint8_t>{1, 8, 9}, 3, {}, "y");
  auto again = pushChunk(d, bs({2, 3}));
  expectDone(again, std::vector<std::uint8_t>{1, 2, 3}, 3, {}, "x again");
}

TEST(Incremental, LongTraversalsInOneRun) {
  // Each step used to copy the chain beneath it (hours for these), and entering and freeing the
  // chain recursed once per step.
  constexpr std::size_t n = 100000;
  // Every traversed element is 1 and every input byte is 2, so each result is 3. The captured k
  // shows that the step function receives its element.
  auto each = base::traverse([](std::size_t k) { return fmap([k](std::uint8_t b) { return b + k; }, getWord8()); },
                             std::vector<std::size_t>(n, 1));
  auto got = runGet(each, base::LazyByteString::fromString(std::string(n, '\x02')));
  ASSERT_EQ(got.size(), n);
  EXPECT_EQ(got.front(), 3u);
  EXPECT_EQ(got.back(), 3u);
}

TEST(Incremental, FeedingRulesOfThePublicDecoder) {
  auto d = runGetIncremental(getWord32be());
  // An empty chunk is not the end of input: the decoder keeps waiting and can still be completed.
  auto afterEmpty = pushChunk(d, ByteString());
  EXPECT_TRUE(afterEmpty.isPartial());
  auto done = pushChunk(afterEmpty, bs({1, 2, 3, 4, 5, 6}));
  expectDone(done, std::uint32_t{0x01020304}, 4, {5, 6}, "done");
  // A finished decoder does not run again. New bytes are appended to its leftover, while value and
  // offset stay the same.
  expectDone(pushChunk(done, bs({7, 8, 9})), std::uint32_t{0x01020304}, 4, {5, 6, 7, 8, 9}, "appended");
  EXPECT_TRUE(pushEndOfInput(done).isDone());
  // Ending the input must settle a waiting decoder; here the 32-bit read has no bytes at all.
  EXPECT_FALSE(pushEndOfInput(d).isPartial());
  // After the end of input every later request of the run is answered at once.
  auto two = runGetIncremental(then(alt(getWord32be(), Get<std::uint32_t>::pure(0)), getWord8()));
  // The 32-bit read gets one byte and then the end of input, so alt rewinds and takes the pure 0.
  // The following getWord8 still finds the byte 1 and stops at offset 1.
  auto ended = pushEndOfInput(pushChunk(two, bs({1})));
  expectDone(ended, std::uint8_t{1}, 1, {}, "latched");
  // The first chunk already finishes the reader, so the other two end up in the leftover.
  auto pushed = pushChunks(runGetIncremental(getWord8()), lazyOf({{7}, {8}, {9}}));
  expectDone(pushed, std::uint8_t{7}, 1, {8, 9}, "pushChunks");
}

TEST(Incremental, FailKeepsTheUnconsumedInput) {
  // The byte read before the failure stays consumed: offset 1, with 2 and 3 returned.
  auto g = then(getWord8(), fail<int>("boom"));
  expectFail(feed(g, {{1, 2, 3}}), "boom", 1, {2, 3}, "fail");
}

TEST(RunFunctions, MessagesAndOffsets) {
  auto ok = runGetOrFail(getWord16be(), lazyOf({{1}, {2}}));
  ASSERT_TRUE(ok.isRight());
  // Both sides are triples of leftover input, offset, and then the value or the message.
  EXPECT_EQ(std::get<1>(ok.right()), 2);
  EXPECT_EQ(std::get<2>(ok.right()), 0x0102);
  EXPECT_TRUE(std::get<0>(ok.right()).null());
  auto bad = runGetOrFail(getWord32be(), lazyOf({{1, 2, 3}}));
  ASSERT_TRUE(bad.isLeft());
  EXPECT_EQ(std::get<0>(bad.left()).toStrict().unpack(), (Bytes{1, 2, 3}));
  EXPECT_EQ(std::get<1>(bad.left()), 0);
  EXPECT_EQ(std::get<2>(bad.left()), "not enough bytes");
  auto rest = runGetOrFail(getWord8(), lazyOf({{1, 2}, {3}}));
  EXPECT_EQ(std::get<0>(rest.right()).toStrict().unpack(), (Bytes{2, 3}));

  EXPECT_EQ(runGet(getWord32be(), lazyOf({{0, 0, 0, 5, 6, 7}})), 5u);
  try {
    // FAIL is reached only when no exception was raised.
    runGet(getWord32be(), lazyOf({{0, 0}}));
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Binary.Get.runGet at position 0: not enough bytes");
  }
  // The last argument is the starting offset, so reading 8 bytes from 100 ends at 108 with one of
  // the nine bytes left.
  auto [v, left, off] = runGetState(getWord64be(), lazyOf({Bytes(9, 0)}), 100);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(off, 108);
  EXPECT_EQ(left.length(), 1u);
  try {
    // Unlike the offset returned on success, the position in the error text does not include the
    // starting offset: it is 8, not 108.
    runGetState(then(getWord64be(), fail<int>("m")), lazyOf({Bytes(10, 0)}), 100);
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Binary.Get.runGetState at position 8: m");
  }
}

TEST(Combinators, LookAheadAndAlternatives) {
  // apRight keeps the second result. The word is read and rewound, so getWord8 sees 0x12 again and
  // the final offset is 1.
  auto peek = apRight(lookAhead(getWord16be()), getWord8());
  expectDone(feed(peek, {{0x12, 0x34, 0x56}}), std::uint8_t{0x12}, 1, {0x34, 0x56}, "lookAhead");
  // The second chunk arrives while looking ahead, so the rewind has to restore it together with
  // the first.
  auto peekChunks = feed(lookAhead(getWord16be()), {{0x12}, {0x34, 0x56}});
  expectDone(peekChunks, std::uint16_t{0x1234}, 0, {0x12, 0x34, 0x56}, "restored input");
  expectFail(feed(lookAhead(getWord32be()), {{1, 2}}), "not enough bytes", 0, {1, 2}, "lookAhead fails");

  // The optional decides whether the input is rewound: an empty one gives the byte back, a present
  // one keeps it consumed.
  auto absent = lookAheadM(fmap([](std::uint8_t) { return std::optional<int>(); }, getWord8()));
  expectDone(feed(absent, {{5}}), std::optional<int>(), 0, {5}, "absent consumes nothing");
  auto present = lookAheadM(fmap([](std::uint8_t b) { return std::optional<int>(b); }, getWord8()));
  expectDone(feed(present, {{5}}), std::optional<int>(5), 1, {}, "present consumes");

  // The first alternative consumes a byte before failing. The second must start from offset 0 and
  // reads 1 and 2 as one word, even though the 2 arrives in a later chunk.
  auto firstFails = then(getWord8(), fail<std::uint16_t>("no"));
  expectDone(feed(alt(firstFails, getWord16be()), {{1}, {2}}), std::uint16_t{0x0102}, 2, {}, "alt backtracks");
  expectDone(feed(alt(internal::empty<std::uint8_t>(), getWord8()), {{4}}), std::uint8_t{4}, 1, {}, "empty <|> g");
  // When both alternatives fail, the message is that of the last one tried.
  expectFail(feed(alt(getWord8(), internal::empty<std::uint8_t>()), {}), "Data.Binary.Get(Alternative).empty", 0, {},
             "g <|> empty");
}

TEST(Combinators, Repetition) {
  expectDone(feed(many(getWord8()), {{1, 2}, {3}}), std::vector<std::uint8_t>{1, 2, 3}, 3, {}, "many bytes");
  // The third byte cannot form a word. That last attempt ends the repetition without failing it,
  // and the byte is returned unread.
  expectDone(feed(many(getWord16be()), {{1, 2, 3}}), std::vector<std::uint16_t>{0x0102}, 2, {3}, "many words");
  // Unlike many, some needs one success, so the failure of its first attempt is reported.
  expectFail(feed(some(getWord8()), {}), "not enough bytes", 0, {}, "some on nothing");
  // A decoder that consumes nothing stops the repetition instead of looping.
  auto forever = feed(many(Get<int>::pure(1)), {{1}});
  ASSERT_TRUE(forever.isDone());
  EXPECT_EQ(forever.done().value.size(), 1u);
  // Long repetitions keep the stack flat.
  Bytes big(200000, 7);
  auto d = feed(many(getWord8()), {big});
  ASSERT_TRUE(d.isDone());
  EXPECT_EQ(d.done().value.size(), big.size());
}

TEST(Combinators, Labels) {
  // Labels are added from the inside out, each on its own line after the message.
  expectFail(feed(label("outer", label("inner", fail<int>("m"))), {{1}}), "m\ninner\nouter", 0, {1}, "nested");
  expectDone(feed(label("x", getWord8()), {{3}}), std::uint8_t{3}, 1, {}, "label passes success");
}

TEST(Combinators, Isolation) {
  const Bytes six = {1, 2, 3, 4, 5, 6};
  expectDone(feed(isolate(4, getWord32be()), {six}), std::uint32_t{0x01020304}, 4, {5, 6}, "exact");
  // The decoder must use exactly the given size. Reading too little is an error, reported at the
  // point where it stopped, with the rest of the input returned.
  expectFail(feed(isolate(4, getWord16be()), {six}),
             "isolate: the decoder consumed 2 bytes which is less than the expected 4 bytes", 2, {3, 4, 5, 6},
             "too little");
  expectFail(feed(isolate(4, getWord64be()), {six}), "not enough bytes", 0, six, "too much");
  // A decoder that consumes nothing satisfies a size of zero.
  expectDone(feed(isolate(0, Get<int>::pure(9)), {}, false), 9, 0, {}, "isolate 0");
  // The size is rejected before anything is read, so the offset stays 0.
  expectFail(feed(isolate(-1, getWord8()), {{1}}), "isolate: negative size", 0, {1}, "negative");
  expectDone(feed(isolate(4, getWord32be()), {{1}, {2, 3}, {4, 5}}), std::uint32_t{0x01020304}, 4, {5}, "chunks");

  // The offset of the failure counts from the start of the whole input: 10 skipped outside plus 3
  // inside is 13, leaving 7 of the 20 bytes.
  auto position = then(skip(10), isolate(5, then(skip(3), bytesRead())));
  expectFail(feed(position, {Bytes(20, 0)}),
             "isolate: the decoder consumed 3 bytes which is less than the expected 5 bytes", 13, Bytes(7, 0),
             "position inside");
  // Inside isolate, bytesRead counts from the start of the isolated part, so it gives 3 and not
  // 13. The extra skip(2) uses up the remaining size, and apLeft keeps the count as the result.
  auto inside = then(skip(10), isolate(5, apLeft(then(skip(3), bytesRead()), skip(2))));
  expectDone(feed(inside, {Bytes(20, 0)}), std::int64_t{3}, 15, Bytes(5, 0), "bytesRead inside isolate");
  expectDone(feed(then(skip(13), bytesRead()), {Bytes(8, 0), Bytes(12, 0)}), std::int64_t{13}, 13, Bytes(7, 0),
             "bytesRead outside");
}

TEST(Combinators, InputQueries) {
  // The query itself consumes nothing, so the byte is still left over.
  expectDone(feed(isEmpty(), {{1}}), false, 0, {1}, "not empty");
  expectDone(feed(isEmpty(), {}), true, 0, {}, "empty");
  // After two of ten bytes, remaining reports 8. It has to see all the chunks to count them yet
  // must leave them readable, which the following skip(8) confirms.
  auto rem = then(skip(2), apLeft(remaining(), skip(8)));
  expectDone(feed(rem, {{1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10}}), std::int64_t{8}, 10, {}, "remaining");
}

TEST(InternalDecoder, TextForms) {
  // The internal decoder carries its value as std::any, so the printer has to cast to the exact
  // type stored.
  auto show = [](const std::any& v) { return std::to_string(std::any_cast<int>(v)); };
  EXPECT_EQ(internal::showDecoder(internal::Done{ByteString(), std::any(5)}, show), "Done: 5");
  EXPECT_EQ(internal::showDecoder(internal::Fail{ByteString({1}), "m"}, show), "Fail: m");
  EXPECT_EQ(internal::showDecoder(internal::runGetIncremental(getWord8()), show), "Partial _");
}

// Chunks gathered before a failure are joined in order and become the leftover. In the second part
// the limit of 3 splits the chunk {3, 4}, leaving 4; the result counts four chunks, namely the
// empty first one, {1}, {2} and {3}.
TEST(InternalDecoder, FailOnEOFAndReadNSlowPath) {
  auto d = internal::runGetIncremental(internal::failOnEOF<int>({bs({1}), bs({2, 3})}));
  ASSERT_TRUE(d.isFail());
  EXPECT_EQ(d.fail().input.unpack(), (Bytes{1, 2, 3}));
  EXPECT_EQ(d.fail().message, "not enough bytes");
  // withInputChunks with a consume step of the caller's own.
  auto upToThree = internal::withInputChunks(
      std::int64_t{3}, consumeBytes, [](std::vector<ByteString> cs) { return cs.size(); },
      [](std::vector<ByteString> cs) { return internal::failOnEOF<std::size_t>(std::move(cs)); });
  // The run starts on an empty chunk, which is gathered like any other.
  expectDone(feed(upToThree, {{1}, {2}, {3, 4}}), std::size_t{4}, 3, {4}, "withInputChunks");
}

}  // namespace
