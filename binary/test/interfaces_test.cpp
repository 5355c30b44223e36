// The decoder and the encoder through the kernel's interfaces (base::fmap, base::traverse, ...).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/traversable.hpp"
#include "support.hpp"

namespace {
using namespace binary;

// Checks decoders and encoders through the generic functor, monad, alternative and monoid
// operations. Compile-time assertions first pin the interfaces implemented and the tag types
// behind Get and Put. The decoder tests combine small decoders, feed the result a list of chunks,
// and compare the value through doneValue or the failure's message and offset. The encoder test
// compares the bytes put out, in order.
static_assert(base::IsFunctor<GetF> && base::IsApplicative<GetF> && base::IsMonad<GetF> && base::IsAlternative<GetF>);
static_assert(base::IsFunctor<PutMF> && base::IsApplicative<PutMF> && base::IsMonad<PutMF>);
static_assert(base::IsSemigroup<Put> && base::IsMonoid<Put>);
static_assert(std::is_same_v<base::TagOf<Get<int>>, GetF> && std::is_same_v<base::TagOf<Put>, PutMF>);

// A decoder that fails or still wants input records a non-fatal failure and yields A{}, so the
// calling test runs on; A must be default constructible.
template <class A>
A doneValue(const Decoder<A>& d) {
  EXPECT_TRUE(d.isDone()) << (d.isFail() ? d.fail().message : "partial");
  return d.isDone() ? d.done().value : A{};
}

TEST(KernelInterfaces, FunctorApplicativeAndMonadOnTheDecoder) {
  auto twice = base::fmap([](std::uint8_t b) { return 2 * b; }, getWord8());
  EXPECT_EQ(doneValue(feed(twice, {{21}})), 42);
  // The second operand comes from a later chunk: 1 + 0x0100 = 257.
  auto sum = base::liftA2([](std::uint8_t a, std::uint16_t b) { return a + b; }, getWord8(), getWord16be());
  EXPECT_EQ(doneValue(feed(sum, {{1}, {0x01, 0x00}})), 257);
  // The count read first chooses how many bytes follow.
  auto counted = base::bind(getWord8(), [](std::uint8_t n) { return getByteString(n); });
  // The count 2 takes 7 and 8; the 9 is left over and does not keep the decoder from finishing.
  EXPECT_EQ(doneValue(feed(counted, {{2, 7, 8, 9}})).unpack(), (Bytes{7, 8}));
  EXPECT_EQ(doneValue(feed(base::apLeft(getWord8(), getWord8()), {{5, 6}})), 5);
  EXPECT_EQ(doneValue(feed(base::then(getWord8(), getWord8()), {{5, 6}})), 6);
  EXPECT_EQ(doneValue(feed(base::pure<GetF>(std::int64_t{3}), {})), 3);
}

TEST(KernelInterfaces, TheDecoderModulesOwnNamesAreTheSameOperations) {
  auto twice = binary::fmapG([](std::uint8_t b) { return 2 * b; }, getWord8());
  EXPECT_EQ(doneValue(feed(twice, {{21}})), 42);
  // Mapping a curried function gives a decoder of functions; apG runs it first, so a is 40 and b
  // is 2.
  auto add = base::fmap([](std::uint8_t a) { return [a](std::uint8_t b) { return a + b; }; }, getWord8());
  EXPECT_EQ(doneValue(feed(binary::apG(add, getWord8()), {{40, 2}})), 42);
  auto counted = binary::bindG(getWord8(), [](std::uint8_t n) { return getByteString(n); });
  EXPECT_EQ(doneValue(feed(counted, {{1, 7, 8}})).unpack(), (Bytes{7}));
}

TEST(KernelInterfaces, AlternativeOnTheDecoderBacktracks) {
  auto tagged = [](std::uint8_t want) {
    return base::bind(getWord8(), [want](std::uint8_t t) {
      return t == want ? getWord16be() : binary::fail<std::uint16_t>("wrong tag");
    });
  };
  // tagged(1) consumes the 2 before it fails, so tagged(2) can succeed only if alt goes back to
  // that byte; it then reads 0x0009.
  auto either = base::alt(tagged(1), tagged(2));
  EXPECT_EQ(doneValue(feed(either, {{2, 0, 9}})), 9);
  auto none = feed(base::alt(base::empty<GetF, std::uint16_t>(), tagged(1)), {{3, 0, 0}});
  ASSERT_TRUE(none.isFail());
  EXPECT_EQ(none.fail().message, "wrong tag");
  // Unlike alt above, asum reports the message of empty, not the "wrong tag" of its elements.
  auto all = feed(base::asum(std::vector<Get<std::uint16_t>>{tagged(1), tagged(2)}), {{4, 0, 0}});
  ASSERT_TRUE(all.isFail());
  EXPECT_EQ(all.fail().message, "Data.Binary.Get(Alternative).empty");
}

TEST(KernelInterfaces, TraverseAndSequenceRunDecodersInListOrder) {
  // One string per length, each read where the previous one stopped.
  auto strings = base::traverse([](std::int64_t n) { return getByteString(n); }, std::vector<std::int64_t>{2, 0, 3});
  auto got = doneValue(feed(strings, {{1, 2, 3}, {4, 5, 6}}));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].unpack(), (Bytes{1, 2}));
  EXPECT_TRUE(got[1].null());
  EXPECT_EQ(got[2].unpack(), (Bytes{3, 4, 5}));

  auto mixed = base::sequence(std::vector<Get<std::uint16_t>>{getWord16be(), getWord16le()});
  EXPECT_EQ(doneValue(feed(mixed, {{1, 2, 1, 2}})), (std::vector<std::uint16_t>{0x0102, 0x0201}));
  // The first word takes two bytes and the second finds only one: the offset stays at 2, where the
  // unfinished word began.
  auto shortInput = feed(mixed, {{1, 2, 1}});
  ASSERT_TRUE(shortInput.isFail());
  EXPECT_EQ(shortInput.fail().message, "not enough bytes");
  EXPECT_EQ(shortInput.fail().offset, 2);
}

TEST(KernelInterfaces, EncoderThroughTheKernel) {
  EXPECT_EQ(bytesOf(base::mapM_([](std::uint16_t w) { return putWord16be(w); }, std::vector<std::uint16_t>{1, 0x0203})),
            (Bytes{0, 1, 2, 3}));
  // The pair holds the result 2 and the output 9; bind passes on the 2 and keeps the 9 ahead of
  // the new bytes.
  auto counted = base::bind(PutM<int>(PairS<int>{base::Lazy<int>::ready(2), builder::singleton(9)}),
                            [](int n) { return base::stimes(n, putWord8(7)); });
  EXPECT_EQ(bytesOf(counted), (Bytes{9, 7, 7}));
  EXPECT_EQ(base::fmap([](int x) { return x + 1; }, base::pure<PutMF>(1)).value().force(), 2);
  EXPECT_EQ(bytesOf(base::mconcat(std::vector<Put>{putWord8(1), base::mempty<Put>(), putWord8(2)})), (Bytes{1, 2}));
  EXPECT_EQ(bytesOf(base::sconcat(std::vector<Put>{putWord8(3), putWord8(4)})), (Bytes{3, 4}));
  // A repeat count of zero raises, even though Put has an empty value.
  EXPECT_THROW(base::stimes(0, putWord8(1)), base::ErrorCall);
}

}  // namespace
