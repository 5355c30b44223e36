// The errors a running parser carries are built only when asked for: the built error must list
// exactly the messages, in exactly the order, that merging and relabelling eagerly would give,
// and long chains of merges and labels must neither overflow the stack nor leak.
#include <gtest/gtest.h>

#include "support.hpp"

namespace tessel_test {
namespace {

ParseError errAt(Line l, Column c, std::initializer_list<Message> ms) { return ParseError(newPos(U"", l, c), ms); }

TEST(MergeError, BuiltListMatchesEagerRules) {
  const Message ea = Expect(U"\"a\""), eb = Expect(U"\"b\""), ec = Expect(U"\"c\"");
  const Message unX = SysUnExpect(U"\"x\"");
  const ParseError fa = errAt(1, 1, {ea, unX}), fb = errAt(1, 1, {eb, unX}), fc = errAt(1, 1, {ec, unX});
  struct Case {
    const char* name;
    Parser<char32_t> p;
    std::u32string input;
    ParseError want;
  };
  const std::vector<Case> cases = {
      {"merge keeps left then right", parserPlus(ch(U'a'), ch(U'b')), U"x", mergeError(fa, fb)},
      {"label replaces expects in front", label(parserPlus(ch(U'a'), ch(U'b')), U"ab"), U"x",
       setExpectMessages(mergeError(fa, fb), std::vector<Message>{Expect(U"ab")})},
      {"label inside a merge keeps the outer order",
       parserPlus(label(ch(U'a'), U"A"), parserPlus(ch(U'b'), label(ch(U'c'), U"C"))), U"x",
       mergeError(setExpectMessages(fa, std::vector<Message>{Expect(U"A")}),
                  mergeError(fb, setExpectMessages(fc, std::vector<Message>{Expect(U"C")})))},
      {"nested labels keep only the outermost expects",
       label(label(parserPlus(ch(U'a'), label(ch(U'b'), U"B")), U"inner"), U"outer"), U"x",
       setExpectMessages(setExpectMessages(mergeError(fa, setExpectMessages(fb, std::vector<Message>{Expect(U"B")})),
                                           std::vector<Message>{Expect(U"inner")}),
                         std::vector<Message>{Expect(U"outer")})},
      {"further error wins over merged ones",
       parserPlus(try_(apRight(ch(U'x'), ch(U'y'))), parserPlus(ch(U'a'), ch(U'b'))), U"xz",
       errAt(1, 2, {Expect(U"\"y\""), SysUnExpect(U"\"z\"")})},
  };
  for (const auto& c : cases) {
    auto o = runOn(c.p, c.input);
    EXPECT_FALSE(o.ok) << c.name;
    EXPECT_EQ(msgs(o.error), msgs(c.want)) << c.name;
    EXPECT_EQ(o.error.pos(), c.want.pos()) << c.name;
  }
}

TEST(MergeError, ErrorOfASuccessIsBuiltTheSame) {
  // many stops at 'x' with digit's error, which the success carries.
  auto o = runOn(label(many(digit()), U"digits"), U"12x");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(msgs(o.error), "E:digit|S:\"x\"");
  EXPECT_EQ(o.error.pos(), newPos(U"", 1, 3));
  // Nothing consumed: the label applies to the carried error.
  auto e = runOn(label(many(digit()), U"digits"), U"x");
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(msgs(e.error), "E:digits|S:\"x\"");
}

TEST(MergeError, UnexpectedCharactersAreShownWhenBuilt) {
  struct Case {
    std::u32string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {U"\u00e9", "E:\"a\"|S:\"\\233\""},
      {U"\n", "E:\"a\"|S:\"\\n\""},
      {U"", "E:\"a\"|S:"},
  };
  for (const auto& c : cases) {
    auto o = runOn(ch(U'a'), c.input);
    EXPECT_EQ(msgs(o.error), c.want) << base::toUtf8(c.input);
    auto s = runOn(string(U"ab"), c.input);
    EXPECT_EQ(msgs(s.error), std::string("E:\"ab\"|") + c.want.substr(c.want.find('|') + 1)) << base::toUtf8(c.input);
  }
}

TEST(MergeError, LongChainsNeedNoDeepStack) {
  // A choice of many failing labelled alternatives merges them all at one position; building
  // and dropping that chain must not recurse once per link.
  constexpr int kAlternatives = 100000;
  std::vector<Parser<char32_t>> alts;
  alts.reserve(kAlternatives);
  const auto one = label(ch(U'a'), U"a");
  for (int i = 0; i < kAlternatives; ++i) alts.push_back(one);
  auto o = runOn(choice(alts), U"z");
  ASSERT_FALSE(o.ok);
  EXPECT_EQ(o.error.rawMessages().size(), 2u * kAlternatives);
  EXPECT_EQ(show(o.error), "(line 1, column 1):\nunexpected \"z\"\nexpecting a");
  // The same chain carried by a success and then dropped.
  auto s = runOn(parserPlus(choice(alts), parserReturn(U'-')), U"z");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.error.rawMessages().size(), 2u * kAlternatives);
}

}  // namespace
}  // namespace tessel_test
