/*
 * Covers permutation parsers, the parseFromFile functions and tokens of the different stream
 * types, and names of the older parsercombinators interface. The permutation tests share f3 and
 * the builders below it, and look at consumption and error text as well as values. The file tests
 * write raw bytes to a temporary file and read them back, which brings out the difference between
 * streams that decode and streams that yield plain bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support.hpp"
#include "tessel/parsercombinators/tessel.hpp"

using namespace tessel_test;

namespace {
// Joins its arguments in the order the members were added, not the order they were read, so "cab"
// comes back as "abc".
auto f3 = [](char32_t a, char32_t b, char32_t c) { return std::u32string{a, b, c}; };
auto abc() { return permute(permAdd(permAdd(permApply<In, Unit>(f3, ch(U'a')), ch(U'b')), ch(U'c'))); }
// Each member has its own default letter, so the result shows which were missing: "b" gives "xbz".
auto optional3() {
  return permute(permAddOpt(permAddOpt(permApplyOpt<In, Unit>(f3, U'x', ch(U'a')), U'y', ch(U'b')), U'z', ch(U'c')));
}
}  // namespace

TEST(Permutations, RequiredMembers) {
  EXPECT_EQ(parse(abc(), "", U"cab").right(), U"abc");
  auto ab = runOn(abc(), U"ab");
  EXPECT_TRUE(ab.consumed);
  EXPECT_EQ(msgs(ab.error), "E:\"c\"|S:");
  auto none = runOn(abc(), U"");
  EXPECT_FALSE(none.consumed);
  // The expected members are listed with the last added first: c, b, a.
  EXPECT_EQ(show(parse(abc(), "", U"").left()),
            "(line 1, column 1):\nunexpected end of input\nexpecting \"c\", \"b\" or \"a\"");
  // A member is used once, so after the first a only c and b are still expected.
  auto aa = runOn(abc(), U"aa");
  EXPECT_TRUE(aa.consumed);
  EXPECT_EQ(show(parse(abc(), "", U"aa").left()), "(line 1, column 2):\nunexpected \"a\"\nexpecting \"c\" or \"b\"");
}

TEST(Permutations, OptionalMembers) {
  EXPECT_EQ(parse(optional3(), "", U"").right(), U"xyz");
  EXPECT_EQ(parse(optional3(), "", U"b").right(), U"xbz");
  // The second b fits none of the remaining members, so the parser succeeds with defaults for a
  // and c and leaves that b unread.
  auto bb = runOn(optional3(), U"bb");
  EXPECT_EQ(*bb.value, U"xbz");
  EXPECT_EQ(bb.state->stateInput, U"b");
  auto mixed = permute(permAdd(permAddOpt(permApply<In, Unit>(f3, ch(U'a')), U'y', ch(U'b')), ch(U'c')));
  EXPECT_EQ(parse(mixed, "", U"ca").right(), U"ayc");
  EXPECT_EQ(show(parse(mixed, "", U"b").left()),
            "(line 1, column 2):\nunexpected end of input\nexpecting \"c\" or \"a\"");
  auto g2 = [](char32_t a, std::u32string b) { return std::u32string{a} + b; };
  // On "ax" the string parser takes the a and then fails; a failure after consumption is not
  // replaced by the default.
  auto partial = permute(permAddOpt(permApplyOpt<In, Unit>(g2, U'x', ch(U'q')), std::u32string(U"-"), string(U"ab")));
  auto o = runOn(partial, U"ax");
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.consumed);
}

namespace {
// Creates a file with exactly the given bytes and removes it on destruction, so the object must
// outlive every use of its path.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& bytes) {
    char name[] = "tessel_frontXXXXXX";
    const int fd = ::mkstemp(name);
    // mkstemp has replaced the six X characters in place, so the name can be copied only now.
    path = name;
    std::FILE* f = ::fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Flushes the bytes before a test reads the file, and closes fd as well, because the stream
    // owns it.
    std::fclose(f);
  }
  ~TempFile() { std::remove(path.c_str()); }
};
}  // namespace

TEST(FrontEnds, ParseFromFileOverEveryStream) {
  // The first two bytes are U+00E9 in UTF-8: decoding streams see two characters here, byte
  // streams three.
  TempFile f("\xc3\xa9x");
  EXPECT_EQ(string_::parseFromFile(many(anyChar()), f.path).right(), U"\u00e9x");
  EXPECT_EQ(text::parseFromFile(many(anyChar<base::Text>()), f.path).right(), U"\u00e9x");
  EXPECT_EQ(text::lazy::parseFromFile(many(anyChar<base::LazyText>()), f.path).right(), U"\u00e9x");
  EXPECT_EQ(bytestring::parseFromFile(many(anyChar<base::ByteString>()), f.path).right(), U"\u00c3\u00a9x");
  EXPECT_EQ(bytestring::lazy::parseFromFile(many(anyChar<base::LazyByteString>()), f.path).right(), U"\u00c3\u00a9x");
  // Three bytes come before the end of input, so the error is at column 4.
  auto err =
      bytestring::parseFromFile(apRight(many(anyChar<base::ByteString>()), char_<base::ByteString>(U'q')), f.path);
  EXPECT_EQ(show(err.left()), "\"" + f.path + "\" (line 1, column 4):\nunexpected end of input\nexpecting \"q\"");
  TempFile empty("");
  EXPECT_EQ(show(text::parseFromFile(anyChar<base::Text>(), empty.path).left()),
            "\"" + empty.path + "\" (line 1, column 1):\nunexpected end of input");
}

TEST(FrontEnds, FileSystemFailuresAreIOErrors) {
  EXPECT_THROW((void)string_::parseFromFile(anyChar(), "/nonexistent/tessel/file"), base::IOError);
  EXPECT_THROW((void)bytestring::parseFromFile(anyChar<base::ByteString>(), "/"), base::IOError);
  // The byte FF cannot occur in UTF-8, so decoding fails, and that is an IOError rather than a
  // parse error.
  TempFile bad("\xff\xfe");
  EXPECT_THROW((void)text::parseFromFile(anyChar<base::Text>(), bad.path), base::IOError);
}

TEST(FrontEnds, ChunkedStreamsGiveTheSameTokens) {
  const auto lazy = base::LazyByteString::fromString("abcdef", 2);
  EXPECT_EQ(parse(many(anyChar<base::LazyByteString>()), "", lazy).right(), U"abcdef");
  const auto bytes = base::ByteString::fromString("\xff");
  EXPECT_EQ(parse(anyChar<base::ByteString>(), "", bytes).right(), U'\u00ff');
  const auto t = base::Text::pack(U"a\U0001F600");
  auto r = parse(apRight(anyChar<base::Text>(), anyChar<base::Text>()), "", t);
  EXPECT_EQ(r.right(), U'\U0001F600');
}

TEST(OlderInterface, Names) {
  namespace pc = tessel::parsercombinators;
  const std::vector<int> xs = {1, 2};
  using TS = std::span<const int>;
  auto any = anyToken<TS, int>();
  EXPECT_EQ(pc::runParser(apRight(any, any), 0, "", xs).right(), 2);
  EXPECT_TRUE(pc::runParser(pc::pzero<int, int>(), 0, "", xs).isLeft());
  // The text plays no part: two Expect messages with different text count as equal.
  EXPECT_TRUE(pc::messageEq(Expect(U"a"), Expect(U"b")));
  EXPECT_EQ(pc::messageCompare(Msg(U"a"), SysUnExpect(U"z")), base::GT);
  EXPECT_EQ(parse(pc::try_(string(U"ab")) | string(U"ac"), "", U"ac").right(), U"ac");
}
