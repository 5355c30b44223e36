/*
 * Pins the exact bytes of the standard and derived instances and checks that decoding gives the
 * values back. Most cases go through roundTrip, which compares the encoding with literal bytes and
 * then decodes those bytes both whole and one at a time, or through expectFailures, which fixes
 * the message and offset of a failure. The list tests then take the decoding of a single chunk as
 * the reference and require other chunkings to match it, for values and failures alike. File tests
 * work in a directory that is set up and removed around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "support.hpp"

namespace {
using namespace binary;
using binary_test::bs;
using binary_test::Bytes;
using binary_test::bytesOf;

// Decoding starts from the expected literal and not from the encoder's output, so an error made
// the same way in both directions still shows. T needs an == that argument-dependent lookup can
// find. A failed ASSERT leaves only this helper, and the calling test goes on with its next value.
template <class T>
void roundTrip(const T& value, const Bytes& expected, const char* what) {
  EXPECT_EQ(bytesOf(encode(value)), expected) << what;
  auto back = decodeOrFail<T>(binary_test::lazyOf({expected}));
  ASSERT_TRUE(back.isRight()) << what << ": " << std::get<2>(back.left());
  EXPECT_EQ(std::get<2>(back.right()), value) << what;
  // The offset must equal the full length: a decoder that stopped early could still return the
  // right value.
  EXPECT_EQ(std::get<1>(back.right()), static_cast<std::int64_t>(expected.size())) << what;
  // The same bytes one at a time.
  std::vector<Bytes> single;
  // An empty encoding gives no chunks at all, so such a value has to decode without receiving any
  // input.
  for (auto b : expected) single.push_back({b});
  auto d = binary_test::feed(get<T>(), single);
  ASSERT_TRUE(d.isDone()) << what << " bytewise";
  EXPECT_EQ(d.done().value, value) << what << " bytewise";
}

const Bytes kCount0(8, 0);
// A list count as stored: eight bytes, highest first. Only the last byte is set, so this covers
// counts up to 255.
Bytes count(std::uint8_t n) { return {0, 0, 0, 0, 0, 0, 0, n}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Instances, FixedWidthIntegers) {
  roundTrip(std::int64_t{-1}, Bytes(8, 0xFF), "Int -1");
  // -2 gives the same bytes as the unsigned 65534 below; the signedness comes from the type asked
  // for, not from the wire.
  roundTrip(std::int16_t{-2}, {0xFF, 0xFE}, "Int16 -2");
  // 258 is 1 * 256 + 2, which shows the order with the highest byte first.
  roundTrip(std::uint32_t{258}, {0, 0, 1, 2}, "Word32 258");
  roundTrip(std::uint8_t{0}, {0}, "Word8 0");
  roundTrip(std::int8_t{-128}, {0x80}, "Int8");
  roundTrip(std::uint16_t{65534}, {0xFF, 0xFE}, "Word16");
  roundTrip(std::uint64_t{1} << 63, {0x80, 0, 0, 0, 0, 0, 0, 0}, "Word64");
  roundTrip(std::vector<std::uint8_t>{1, 2}, cat({count(2), {1, 2}}), "list of Word8");
  roundTrip(std::vector<std::int16_t>{-1}, cat({count(1), {0xFF, 0xFF}}), "list of Int16");
  roundTrip(std::vector<std::int64_t>{}, kCount0, "empty list");
}

TEST(Instances, SmallSums) {
  roundTrip(true, {1}, "True");
  roundTrip(false, {0}, "False");
  roundTrip(base::GT, {2}, "GT");
  roundTrip(base::Unit{}, {}, "unit");
  roundTrip(std::optional<std::uint8_t>(), {0}, "Nothing");
  roundTrip(std::optional<std::uint8_t>(7), {1, 7}, "Just 7");
  // The outer tag 1 says a value is present and the inner tag 0 says that value is empty, so this
  // stays distinct from a plain {0}.
  roundTrip(std::optional<std::optional<std::uint8_t>>(std::optional<std::uint8_t>()), {1, 0}, "Just Nothing");
  using E = base::Either<std::uint8_t, base::Unit>;
  roundTrip(E(base::Left(std::uint8_t{5})), {0, 5}, "Left 5");
  roundTrip(E(base::Right(base::Unit{})), {1}, "Right ()");
  roundTrip(std::vector<bool>{true, false, true}, cat({count(3), {1, 0, 1}}), "list of Bool");
  // Units take no bytes, so the count is all that tells three of them from none.
  roundTrip(std::vector<base::Unit>(3), count(3), "list of unit");
  // Lenient tags.
  EXPECT_EQ(decode<std::optional<std::uint8_t>>(binary_test::lazyOf({{0xFF, 7}})), std::optional<std::uint8_t>(7));
  // Only tag 0 selects Left; the 2 here is accepted as Right. Bool and Ordering, by contrast,
  // refuse unknown values.
  EXPECT_TRUE(decode<E>(binary_test::lazyOf({{2}})).isRight());
}

TEST(Instances, CharactersAndStrings) {
  roundTrip(U'\x41', {0x41}, "A");
  // A lone surrogate is written as an ordinary three-byte form and must read back unchanged,
  // although strict UTF-8 forbids it.
  roundTrip(static_cast<char32_t>(0xD800), {0xED, 0xA0, 0x80}, "surrogate");
  roundTrip(U'\x10FFFF', {0xF4, 0x8F, 0xBF, 0xBF}, "max");
  roundTrip(std::u32string(U""), kCount0, "empty string");
  // Two characters take five bytes here, so a reader cannot use the count to skip over a string.
  roundTrip(std::u32string(U"\xE9\x20AC"), cat({count(2), {0xC3, 0xA9, 0xE2, 0x82, 0xAC}}), "count is characters");
  roundTrip(std::vector<std::u32string>{U"\xE9", U""}, cat({count(2), count(1), {0xC3, 0xA9}, kCount0}), "tags");
  struct Lenient {
    Bytes in;
    char32_t out;
  };
  // Single characters are read without checking for well-formedness. The expected values follow
  // from removing 0xC0 from the first byte and 0x80 from the second by exclusive or: 0x80 becomes
  // 0x40, and 0x40 << 6 is 0x1000; for C3 41 it is (3 << 6) | 0xC1, which is 0xC1.
  for (const auto& c : {Lenient{{0xC0, 0x80}, 0}, Lenient{{0x80, 0x80}, 0x1000}, Lenient{{0xC3, 0x41}, 0xC1}}) {
    auto d = binary_test::feed(get<char32_t>(), {c.in});
    ASSERT_TRUE(d.isDone());
    EXPECT_EQ(d.done().value, c.out);
    EXPECT_EQ(d.done().offset, 2);
  }
}

// The offset is the number of bytes consumed when the decoder gave up, which need not be the
// input's length.
struct FailCase {
  const char* what;
  Bytes input;
  std::string message;
  std::int64_t offset;
};

// Each input is given as one chunk. The ASSERT must come first because the lines after it read the
// left side of the result; the first case that decodes ends the remaining ones.
template <class T>
void expectFailures(const std::vector<FailCase>& cases) {
  for (const auto& c : cases) {
    auto r = decodeOrFail<T>(binary_test::lazyOf({c.input}));
    ASSERT_TRUE(r.isLeft()) << c.what;
    EXPECT_EQ(std::get<2>(r.left()), c.message) << c.what;
    EXPECT_EQ(std::get<1>(r.left()), c.offset) << c.what;
  }
}

TEST(Instances, FailureMessagesAndOffsets) {
  // A bad value is reported after its byte has been consumed, hence offset 1, while a missing byte
  // is reported where it should have been, at 0.
  expectFailures<bool>({{"Bool 2", {2}, "Could not map value 2 to Bool", 1},
                        {"Bool 255", {0xFF}, "Could not map value 255 to Bool", 1},
                        {"Bool none", {}, "not enough bytes", 0}});
  expectFailures<base::Ordering>({{"Ordering 3", {3}, "Could not map value 3 to Ordering", 1}});
  // F4 90 80 80 stands for 0x110000, one past the last code point. The range is judged once all
  // four bytes are read, so the offset is 4; a form that is cut counts the two bytes it did have.
  expectFailures<char32_t>({{"above range", {0xF4, 0x90, 0x80, 0x80}, "Not a valid Unicode code point!", 4},
                            {"F5", {0xF5, 0x80, 0x80, 0x80}, "Not a valid Unicode code point!", 4},
                            {"FF", {0xFF, 0xBF, 0xBF, 0xBF}, "Not a valid Unicode code point!", 4},
                            {"cut", {0xE2, 0x82}, "not enough bytes", 2}});
  expectFailures<std::optional<std::uint8_t>>({{"Just cut", {1}, "not enough bytes", 1}});
  // A fixed-width integer is taken whole or not at all, so seven available bytes still leave the
  // offset at 0.
  expectFailures<std::int64_t>({{"7 of 8", Bytes(7, 0), "not enough bytes", 0}});
  // Eight bytes of count and two whole elements precede the missing third, giving 10.
  expectFailures<std::vector<std::uint8_t>>({{"short list", cat({count(3), {1, 2}}), "not enough bytes", 10}});
  // A stored negative count ends the decoding instead of looping or allocating.
  expectFailures<std::vector<std::uint8_t>>(
      {{"negative count", Bytes(8, 0xFF), "Data.Binary.getElements: negative count", 8}});
}

TEST(Instances, ListCountsNeverSizeAllocations) {
  // A count of 2^62 with three bytes behind it: fails at the end of input, allocating nothing big.
  Bytes huge = {0x40, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  auto r = decodeOrFail<std::vector<std::int64_t>>(binary_test::lazyOf({huge}));
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(std::get<2>(r.left()), "not enough bytes");
  // Strings and byte strings read a count of their own, so the same bytes test their handling of a
  // huge length too.
  auto s = decodeOrFail<std::u32string>(binary_test::lazyOf({huge}));
  ASSERT_TRUE(s.isLeft());
  auto b = decodeOrFail<ByteString>(binary_test::lazyOf({huge}));
  ASSERT_TRUE(b.isLeft());
}

TEST(Instances, NonEmptyLists) {
  roundTrip(base::NonEmpty<std::uint8_t>(7), cat({count(1), {7}}), "singleton");
  roundTrip(base::NonEmpty<std::uint8_t>(1, {2, 3}), cat({count(3), {1, 2, 3}}), "three");
  // The count is read before emptiness is noticed, so the offset is 8. The same bytes are a valid
  // plain list, as the last line of this test shows.
  expectFailures<base::NonEmpty<std::uint8_t>>({{"empty", kCount0, "NonEmpty is empty!", 8}});
  EXPECT_TRUE(decode<std::vector<std::uint8_t>>(binary_test::lazyOf({kCount0})).empty());
}

TEST(Instances, TuplesAndContainers) {
  // Tuples are just their fields one after another, with neither tag nor count.
  roundTrip(std::pair<std::uint8_t, bool>{7, true}, {7, 1}, "pair");
  roundTrip(std::tuple<std::uint8_t, std::int16_t, bool>{1, -2, false}, {1, 0xFF, 0xFE, 0}, "triple");
  roundTrip(std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                       std::uint8_t, std::uint8_t, std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "10-tuple");
  roundTrip(std::map<std::uint8_t, bool>{{1, true}, {2, false}}, cat({count(2), {1, 1, 2, 0}}), "map");
  // The set is built as 3, 1 but written in ascending order, so equal sets have equal bytes.
  roundTrip(std::set<std::uint8_t>{3, 1}, cat({count(2), {1, 3}}), "set");
  roundTrip(std::vector<std::vector<std::uint8_t>>{{}, {}}, cat({count(2), kCount0, kCount0}), "list of lists");
}

TEST(Instances, ByteStrings) {
  roundTrip(bs({1, 2, 3}), cat({count(3), {1, 2, 3}}), "strict");
  roundTrip(ByteString(), kCount0, "empty strict");
  // Chunks of one and two bytes are written under a single length of 3; how the lazy string was
  // cut is not stored.
  EXPECT_EQ(bytesOf(encode(binary_test::lazyOf({{1}, {2, 3}}))), cat({count(3), {1, 2, 3}}));
  roundTrip(ShortByteString({9}), cat({count(1), {9}}), "short");
  // Lengths of zero or less read as the empty string.
  EXPECT_TRUE(decode<ByteString>(binary_test::lazyOf({Bytes(8, 0xFF)})).null());
}

TEST(Instances, IntegersAndFloatingPoint) {
  roundTrip(base::Integer(5), {0, 0, 0, 0, 5}, "small Integer");
  // This is the lowest value that fits the four-byte short form. The next case, one past the
  // highest, switches to tag, sign, count and a magnitude with its lowest byte first.
  roundTrip(base::Integer(-2147483648LL), {0, 0x80, 0, 0, 0}, "Int32 min");
  roundTrip(base::Integer(2147483648LL), cat({{1, 1}, count(4), {0, 0, 0, 0x80}}), "2^31");
  roundTrip(base::Integer(-256), {0, 0xFF, 0xFF, 0xFF, 0}, "-256");
  // 2^64 needs nine magnitude bytes, eight zeros and then 1. The sign has its own byte, so the
  // magnitude is not in two's complement.
  roundTrip(-(base::Integer(1) << 64), cat({{1, 0xFF}, count(9), {0, 0, 0, 0, 0, 0, 0, 0, 1}}), "-2^64");
  // 1.0f is 2^23 * 2^-23: the mantissa 0x00800000 fits the short form, and the exponent -23 is
  // eight bytes ending in 0xE9.
  roundTrip(1.0f, {0, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9}, "Float 1");
  roundTrip(1.0, cat({{1, 1}, count(7), {0, 0, 0, 0, 0, 0, 0x10}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC}}),
            "Double 1");
  for (double d : {0.1, -3.75, 5e-324, 1.7976931348623157e308, 1e-310}) {
    EXPECT_EQ(decode<double>(encode(d)), d) << d;
  }
  // The stored mantissa of negative zero is plain 0, which has no sign, so the sign is lost on the
  // way.
  EXPECT_EQ(std::signbit(decode<double>(encode(-0.0))), false);
  EXPECT_TRUE(std::isinf(decode<double>(encode(std::numeric_limits<double>::infinity()))));
  // Any tag but 00 is the long form, any sign but 01 negative.
  Bytes negative = cat({{2, 0xFF}, count(1), {3}, Bytes(8, 0)});
  EXPECT_EQ(decode<double>(binary_test::lazyOf({negative})), -3.0);
}

// ---- generic derivation ---------------------------------------------------------------------------
struct A {};
BASE_GENERIC_PRODUCT(A, "A")
struct B {
  std::int64_t n;
};
BASE_GENERIC_PRODUCT(B, "B", n)
struct C {
  bool x;
  bool y;
};
BASE_GENERIC_PRODUCT(C, "C", x, y)
using ABC = std::variant<A, B, C>;
// The variant's own == calls these for the alternative it holds. They must stay in the namespace
// of A, B and C so that lookup finds them from inside the standard library.
bool operator==(const A&, const A&) { return true; }
bool operator==(const B& l, const B& r) { return l.n == r.n; }
bool operator==(const C& l, const C& r) { return l.x == r.x && l.y == r.y; }

struct Point {
  std::int64_t x;
  std::int64_t y;
  bool operator==(const Point&) const = default;
};
BASE_GENERIC_RECORD(Point, "Point", x, y)

TEST(Generic, RecordsAndSumsWithTags) {
  // The tag is the alternative's position in the variant, so reordering the types in ABC would
  // change the stored bytes.
  roundTrip(ABC(A{}), {0}, "A");
  roundTrip(ABC(B{5}), cat({{1}, count(5)}), "B 5");
  roundTrip(ABC(C{true, false}), {2, 1, 0}, "C True False");
  // Three alternatives use tags 0 to 2, which makes 3 the first unknown one. The tag byte is
  // already consumed, so the offset is 1.
  expectFailures<ABC>({{"tag 3", {3}, "Unknown encoding for constructor", 1}});
  roundTrip(Point{1, -1}, cat({count(1), Bytes(8, 0xFF)}), "record of two Ints is 16 bytes");
  // With one alternative there is nothing to choose between, so no tag is written, and a type
  // without fields then takes no bytes at all.
  roundTrip(std::variant<A>(A{}), {}, "one constructor without fields");
  roundTrip(std::vector<Point>{{1, 2}, {3, 4}}, cat({count(2), count(1), count(2), count(3), count(4)}), "records");
}

}  // namespace

namespace {
// Tags count from 0, so 256 constructors still fit one byte, with 255 as the last tag, and the
// 257th forces two. The widths go 1, 2, 4, 8 and never 3, as 65537 shows.
TEST(Generic, TagWidthFollowsTheConstructorCount) {
  // Beyond what a variant holds: the tag machinery on constructor counts alone.
  struct Case {
    std::uint64_t n;
    int width;
  };
  for (Case c : {Case{2, 1}, Case{256, 1}, Case{257, 2}, Case{65536, 2}, Case{65537, 4},
                 Case{4294967296ULL, 4}, Case{4294967297ULL, 8}}) {
    EXPECT_EQ(sumTagWidth(c.n), c.width) << c.n;
    const std::uint64_t last = c.n - 1;
    // The last constructor has the largest tag, the one that would be cut if the width were too
    // small.
    Bytes tag = bytesOf(putSumTag(c.n, last));
    ASSERT_EQ(tag.size(), static_cast<std::size_t>(c.width)) << c.n;
    auto back = binary_test::feed(getSumTag(c.n), {tag});
    ASSERT_TRUE(back.isDone()) << c.n;
    EXPECT_EQ(back.done().value, last);
    for (std::uint64_t i : {std::uint64_t{0}, c.n / 2, c.n / 3}) EXPECT_EQ(sumCode(c.n, i), i) << c.n << " " << i;
  }
  // Five constructors: halving gives the declaration positions.
  for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(bytesOf(putSumTag(5, i)), Bytes{static_cast<std::uint8_t>(i)});
  // The bytes are 65537 with the highest first, while the last valid tag is 65536. The full
  // four-byte tag is read before it is refused, hence offset 4.
  auto unknown = binary_test::feed(getSumTag(65537), {{0, 1, 0, 1}});
  ASSERT_TRUE(unknown.isFail());
  EXPECT_EQ(unknown.fail().message, "Unknown encoding for constructor");
  EXPECT_EQ(unknown.fail().offset, 4);
}

TEST(OneCall, DecodeReportsPositions) {
  EXPECT_TRUE(bytesOf(encode(base::Unit{})).empty());
  EXPECT_EQ(decode<base::Unit>(LazyByteString()), base::Unit{});
  EXPECT_EQ(decode<std::uint16_t>(binary_test::lazyOf({{1, 2, 3}})), 0x0102);
  auto r = decodeOrFail<std::uint16_t>(binary_test::lazyOf({{1, 2, 3}}));
  // The first member of a successful result is the unread input. The plain decode above drops it
  // without complaint.
  EXPECT_EQ(std::get<0>(r.right()).unpack(), Bytes{3});
  try {
    // The first byte fills the pair's first half; the second half needs four bytes and has one, so
    // the position stays at 1.
    decode<std::pair<std::uint8_t, std::uint32_t>>(binary_test::lazyOf({{1, 2}}));
    // Reached only if nothing was thrown; without it a decode that wrongly succeeded would pass.
    FAIL();
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Data.Binary.Get.runGet at position 1: not enough bytes");
  }
}

// The process id in the directory name keeps test processes that run at the same time apart.
// GoogleTest builds a new fixture for each test, so no file is carried from one test to the next.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("binary_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(Files, EncodeAndDecode) {
  const std::vector<std::u32string> value = {U"a", U"\x20AC"};
  encodeFile(path("v.bin"), value);
  EXPECT_EQ(decodeFile<std::vector<std::u32string>>(path("v.bin")), value);
  // Overwriting a longer file leaves only the new bytes.
  encodeFile(path("v.bin"), std::uint8_t{7});
  // If the old content were not truncated, the size would still be that of the string list.
  EXPECT_EQ(std::filesystem::file_size(path("v.bin")), 1u);
  // Trailing bytes are ignored.
  { std::ofstream(path("t.bin"), std::ios::binary) << std::string("\x01\x02\x03", 3); }
  // The stream written above is a temporary, destroyed at the end of its statement, so its three
  // bytes are on file before this read.
  auto r = decodeFileOrFail<std::uint16_t>(path("t.bin"));
  ASSERT_TRUE(r.isRight());
  EXPECT_EQ(r.right(), 0x0102);
}

TEST_F(Files, FailuresAndMissingFiles) {
  { std::ofstream(path("empty.bin"), std::ios::binary); }
  auto r = decodeFileOrFail<std::int64_t>(path("empty.bin"));
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.left().first, 0);
  EXPECT_EQ(r.left().second, "not enough bytes");
  try {
    decodeFile<std::int64_t>(path("empty.bin"));
    FAIL();
  } catch (const base::ErrorCall& e) {
    // The file variant gives the bare message, without the "Data.Binary.Get.runGet at position"
    // prefix that decode puts in front.
    EXPECT_STREQ(e.what(), "not enough bytes");
  }
  EXPECT_THROW(decodeFile<std::int64_t>(path("missing.bin")), base::IOError);
  // Even the variant that returns decoding failures throws when the file cannot be opened: Left is
  // kept for bad content.
  EXPECT_THROW(decodeFileOrFail<std::int64_t>(path("missing.bin")), base::IOError);
  EXPECT_THROW(encodeFile(path("no/such/dir.bin"), 1), base::IOError);
}

// With ten million elements, any step that recursed once per element would be likely to exhaust
// the stack.
TEST(OneCall, LongListsInConstantStack) {
  std::vector<std::int64_t> xs(10000000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<std::int64_t>(i) * 3 - 7;
  LazyByteString bytes = encode(xs);
  EXPECT_EQ(bytes.length(), 8 + 8 * xs.size());
  EXPECT_EQ(decode<std::vector<std::int64_t>>(bytes), xs);
  // From small chunks, one element through the slow path at every boundary.
  std::vector<std::int64_t> ys(xs.begin(), xs.begin() + 200000);
  Bytes flat = bytesOf(encode(ys));
  std::vector<Bytes> chunks;
  // 4093 is 511 * 8 + 5, so each cut falls five bytes further along within an element than the one
  // before, and all eight alignments occur.
  for (std::size_t at = 0; at < flat.size(); at += 4093) {
    chunks.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(at),
                        flat.begin() + static_cast<std::ptrdiff_t>(std::min(flat.size(), at + 4093)));
  }
  EXPECT_EQ(decode<std::vector<std::int64_t>>(binary_test::lazyOf(chunks)), ys);
  // A list of records goes element by element through the generic path.
  std::vector<std::optional<std::u32string>> opts(100000, std::optional<std::u32string>(U"ab"));
  EXPECT_EQ(decode<std::vector<std::optional<std::u32string>>>(encode(opts)), opts);
}

}  // namespace

namespace {
struct Entry {
  std::int32_t id;
  bool flag;
  std::u32string name;
  bool operator==(const Entry&) const = default;
};
// Fields are written in the order listed here: four bytes of id, one of flag, then the name. A
// test below that corrupts a flag by its index depends on this layout.
BASE_GENERIC_RECORD(Entry, "Entry", id, flag, name)

// The input cut into chunks of `size` bytes.
std::vector<Bytes> cutInto(const Bytes& all, std::size_t size) {
  // The size must be at least 1, since it is what moves the loop forward. The last chunk may be
  // shorter, and empty input gives no chunks.
  std::vector<Bytes> out;
  for (std::size_t at = 0; at < all.size(); at += size) {
    out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                     all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + size)));
  }
  return out;
}

// However the input is cut, the one-call decoder and the chunk-fed decoder agree with the
// decoding of one chunk: the value and offset, or the message and offset of the failure.
template <class T>
void expectEveryCutAlike(const Bytes& input, const char* what) {
  auto whole = decodeOrFail<T>(binary_test::lazyOf({input}));
  // Size 1 cuts at every byte, 8 matches the width of counts and Ints, the odd sizes shift the
  // cuts through the elements, and 100 leaves short inputs whole.
  for (std::size_t size : {1, 2, 3, 5, 8, 13, 100}) {
    const std::vector<Bytes> chunks = cutInto(input, size);
    auto cut = decodeOrFail<T>(binary_test::lazyOf(chunks));
    auto fed = binary_test::feed(get<T>(), chunks);
    // Success or failure has to match before the values are compared, because the branches below
    // read the side that the reference result has.
    ASSERT_EQ(cut.isRight(), whole.isRight()) << what << " cut " << size;
    ASSERT_EQ(fed.isDone(), whole.isRight()) << what << " fed " << size;
    if (whole.isRight()) {
      EXPECT_EQ(std::get<2>(cut.right()), std::get<2>(whole.right())) << what << " cut " << size;
      EXPECT_EQ(std::get<1>(cut.right()), std::get<1>(whole.right())) << what << " cut " << size;
      EXPECT_EQ(fed.done().value, std::get<2>(whole.right())) << what << " fed " << size;
      EXPECT_EQ(fed.done().offset, std::get<1>(whole.right())) << what << " fed " << size;
    } else {
      EXPECT_EQ(std::get<2>(cut.left()), std::get<2>(whole.left())) << what << " cut " << size;
      EXPECT_EQ(std::get<1>(cut.left()), std::get<1>(whole.left())) << what << " cut " << size;
      EXPECT_EQ(fed.fail().message, std::get<2>(whole.left())) << what << " fed " << size;
      EXPECT_EQ(fed.fail().offset, std::get<1>(whole.left())) << what << " fed " << size;
    }
  }
}

TEST(Lists, EveryChunkingDecodesAlike) {
  std::vector<std::int64_t> ints;
  for (int i = 0; i < 40; ++i) ints.push_back(static_cast<std::int64_t>(i) * 0x0102030405LL - 77);
  // The strings mix characters of one, two, three and four bytes, an empty string, and a run of 70
  // letters that is longer than a 16-byte block.
  const std::vector<std::u32string> strings = {U"", U"a", U"\xE9t\xE9", U"\x20AC\x10FFFF", std::u32string(70, U'z')};
  std::vector<Entry> entries;
  for (int i = 0; i < 30; ++i) entries.push_back({i - 5, i % 3 == 0, std::u32string(static_cast<std::size_t>(i % 7), U'\x3B1')});
  const Bytes intBytes = bytesOf(encode(ints));
  const Bytes stringBytes = bytesOf(encode(strings));
  const Bytes entryBytes = bytesOf(encode(entries));

  expectEveryCutAlike<std::vector<std::int64_t>>(intBytes, "Ints");
  // Five elements use ten of the eleven bytes. The extra byte must stay unread, with offset 18
  // under each chunking.
  expectEveryCutAlike<std::vector<std::uint16_t>>(cat({count(5), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}), "Word16s, a byte over");
  expectEveryCutAlike<std::vector<std::u32string>>(stringBytes, "strings");
  expectEveryCutAlike<std::vector<Entry>>(entryBytes, "records");
  expectEveryCutAlike<std::vector<std::optional<std::u32string>>>(
      bytesOf(encode(std::vector<std::optional<std::u32string>>{std::nullopt, U"ab", U"\x20AC"})), "optional strings");
  // Ends inside an element.
  expectEveryCutAlike<std::vector<std::int64_t>>(Bytes(intBytes.begin(), intBytes.end() - 3), "Ints cut short");
  expectEveryCutAlike<std::vector<std::u32string>>(Bytes(stringBytes.begin(), stringBytes.end() - 5), "strings cut short");
  // The last record, with i = 29, has a name of 29 % 7 = 1 character in two bytes, so this cut
  // removes exactly that character but leaves its count.
  expectEveryCutAlike<std::vector<Entry>>(Bytes(entryBytes.begin(), entryBytes.end() - 2), "records cut short");
  // Faults in the middle: the failure is the one of the element's own decoder.
  Bytes bools = cat({count(12), Bytes(6, 1), {7}, Bytes(5, 0)});
  expectEveryCutAlike<std::vector<bool>>(bools, "Bool 7");
  // The first string and the second one's first letter are good, so the fault is met only after
  // part of the list has been read.
  Bytes badChar = cat({count(2), count(1), {0x61}, count(2), {0x62, 0xF5, 0x80, 0x80, 0x80}});
  expectEveryCutAlike<std::vector<std::u32string>>(badChar, "code point above the range");
  Bytes badEntry = entryBytes;
  // Eight bytes of list count and four of id come before the flag.
  badEntry[8 + 4] = 2;  // the first record's flag
  expectEveryCutAlike<std::vector<Entry>>(badEntry, "record with Bool 2");
}

// Integers in lists go through their fast reader; it must read every form as the decoder does.
TEST(Lists, IntegersInEveryForm) {
  struct Case {
    Bytes form;
    base::Integer value;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 0}, 0},
      {{0, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0, 0x7F, 0xFF, 0xFF, 0xFF}, 2147483647},
      {cat({{1, 1}, count(4), {0, 0, 0, 0x80}}), base::Integer(2147483648LL)},
      {cat({{1, 0xFF}, count(9), {0, 0, 0, 0, 0, 0, 0, 0, 1}}), -(base::Integer(1) << 64)},
      {cat({{1, 1}, count(0)}), 0},                   // long form of zero
      {cat({{7, 1}, count(1), {5}}), 5},              // any tag but 00 is the long form
      {cat({{1, 0}, count(2), {0x34, 0x12}}), -0x1234},  // any sign but 01 is negative
  };
  Bytes all = count(cases.size());
  std::vector<base::Integer> expected;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    // The forms are also laid end to end: a reader that took one byte too many or too few from any
    // of them would spoil the values after it.
    all.insert(all.end(), cases[k].form.begin(), cases[k].form.end());
    expected.push_back(cases[k].value);
    EXPECT_TRUE(decode<base::Integer>(binary_test::lazyOf({cases[k].form})) == cases[k].value) << "case " << k;
  }
  EXPECT_TRUE(decode<std::vector<base::Integer>>(binary_test::lazyOf({all})) == expected);
  expectEveryCutAlike<std::vector<base::Integer>>(all, "Integers");
  // The final byte is the high half of the last magnitude, so the input now ends inside a long
  // form.
  expectEveryCutAlike<std::vector<base::Integer>>(Bytes(all.begin(), all.end() - 1), "Integers cut short");

  // The writer puts out exactly each value's own form, in order.
  std::vector<base::Integer> values = {0, -1, base::Integer(1) << 31, -(base::Integer(1) << 200), 2147483647, -2147483648LL};
  Bytes each = count(values.size());
  for (const auto& v : values) {
    const Bytes one = bytesOf(encode(v));
    each.insert(each.end(), one.begin(), one.end());
  }
  EXPECT_EQ(bytesOf(encode(values)), each);

  // A negative magnitude count can never be met: the end of input, after the count.
  const Bytes negative = cat({count(2), {0, 0, 0, 0, 1}, {1, 1}, Bytes(8, 0xFF), {1, 2, 3}});
  auto r = decodeOrFail<std::vector<base::Integer>>(binary_test::lazyOf({negative}));
  ASSERT_TRUE(r.isLeft());
  // This differs from a list's own negative count, which has a separate message.
  EXPECT_EQ(std::get<2>(r.left()), "not enough bytes");
  expectEveryCutAlike<std::vector<base::Integer>>(negative, "negative magnitude count");
  // A count larger than the bytes left.
  expectEveryCutAlike<std::vector<base::Integer>>(cat({count(1), {1, 1}, {0, 0, 0, 0, 0, 0, 0x03, 0xE8}, {1, 2}}), "count past the end");
}

TEST(Lists, ElementsReadWithTheGivenDecoder) {
  // A decoder other than the type's own is used as given, in one chunk and across chunks.
  const Bytes le = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  // At 16 the Int64 input arrives whole; at 3 each element is split between chunks.
  for (std::size_t size : {16, 3}) {
    auto d = binary_test::feed(getElements<std::int64_t>(2, getInt64le()), cutInto(le, size));
    ASSERT_TRUE(d.isDone()) << size;
    EXPECT_EQ(d.done().value, (std::vector<std::int64_t>{1, 2})) << size;
    auto w = binary_test::feed(getElements<std::uint16_t>(4, getWord16le()), cutInto(Bytes(le.begin(), le.begin() + 8), size));
    ASSERT_TRUE(w.isDone()) << size;
    EXPECT_EQ(w.done().value, (std::vector<std::uint16_t>{1, 0, 0, 0})) << size;
  }
  // The same bytes read with the highest first: the leading 1 becomes 0x01 in the top byte. This
  // order is also the one the type's own instance uses.
  auto own = binary_test::feed(getElements<std::int64_t>(2, getInt64be()), cutInto(le, 5));
  ASSERT_TRUE(own.isDone());
  EXPECT_EQ(own.done().value, (std::vector<std::int64_t>{0x0100000000000000, 0x0200000000000000}));
}

TEST(Lists, ResumingAcrossAStringTwiceKeepsEachRunApart) {
  // Cut inside the second string; each resumption finishes its own list.
  const Bytes all = bytesOf(encode(std::vector<std::u32string>{U"abc", U"de"}));
  auto d = runGetIncremental(get<std::vector<std::u32string>>());
  // The chunk holds the list count, 8 + 3 bytes of the first string, and 8 + 1 of the second, so
  // only the letter after "d" is missing.
  d = pushChunk(d, bs(Bytes(all.begin(), all.begin() + 8 + 11 + 9)));
  ASSERT_TRUE(d.isPartial());
  auto x = pushEndOfInput(pushChunk(d, bs({0x65})));
  // The same partial decoder d is resumed again, this time with "z" and a byte too many. Had the
  // runs shared a half-built list, one result would show up in the other.
  auto y = pushEndOfInput(pushChunk(d, bs({0x7A, 0x21})));
  ASSERT_TRUE(x.isDone());
  EXPECT_EQ(x.done().value, (std::vector<std::u32string>{U"abc", U"de"}));
  ASSERT_TRUE(y.isDone());
  EXPECT_EQ(y.done().value, (std::vector<std::u32string>{U"abc", U"dz"}));
  EXPECT_EQ(y.done().input.unpack(), Bytes{0x21});
  // A third resumption, after two finished runs, shows that d itself was left unchanged.
  auto again = pushEndOfInput(pushChunk(d, bs({0x65})));
  ASSERT_TRUE(again.isDone());
  EXPECT_EQ(again.done().value, x.done().value);
}

TEST(Lists, EncodedListsKeepTheirOwnBytes) {
  // Elements that own memory are written when the list is put: the input may go away first.
  Put p;
  {
    std::vector<Entry> entries = {{1, true, U"\x20AC"}, {2, false, U""}};
    p = put(entries);
    // The vector is emptied and then destroyed before p is run below, so a Put that only referred
    // to the entries would read dead memory.
    entries.clear();
  }
  EXPECT_EQ(bytesOf(p), cat({count(2), {0, 0, 0, 1, 1}, count(1), {0xE2, 0x82, 0xAC}, {0, 0, 0, 2, 0}, kCount0}));
  // So are a map's and a set's entries.
  Put pm;
  Put ps;
  {
    std::map<std::u32string, base::Integer> m = {{U"b", base::Integer(1) << 40}, {U"a", -3}};
    std::set<std::u32string> s = {U"y", U"x"};
    pm = put(m);
    ps = put(s);
    m.clear();
    s.clear();
  }
  // Key "a" comes first although "b" was listed first. Its value -3 is in short form, while 2^40
  // takes the long form with six magnitude bytes.
  EXPECT_EQ(bytesOf(pm), cat({count(2), count(1), {'a'}, {0, 0xFF, 0xFF, 0xFF, 0xFD}, count(1), {'b'}, {1, 1}, count(6),
                              {0, 0, 0, 0, 0, 1}}));
  EXPECT_EQ(bytesOf(ps), cat({count(2), count(1), {'x'}, count(1), {'y'}}));
  // A long list of strings: every element whole, in order, however the output is chunked.
  std::vector<std::u32string> many(20000, U"\x3B1\x3B2");
  Bytes out = bytesOf(put(many));
  // Each string takes eight bytes of count and two characters of two bytes, 12 in all, so the
  // total is 8 + 20000 * 12 = 240008.
  ASSERT_EQ(out.size(), 8 + many.size() * 12);
  EXPECT_EQ(decode<std::vector<std::u32string>>(binary_test::lazyOf({out})), many);
}
}  // namespace
