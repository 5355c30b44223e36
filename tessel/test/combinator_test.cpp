/*
 * Exercises the combinators that build larger parsers from small ones: alternatives, separated
 * lists, brackets, operator chains, end of input, tracing and very long repetitions. Each check
 * runs a parser on a short input and looks at success, the value, the error text and whether input
 * was consumed. That last flag matters most, since an alternative or a default is taken only when
 * the parser before it failed without consuming. A successful run can still carry an error, which
 * is merged into a later failure at the same place.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support.hpp"

using namespace tessel_test;

namespace {
Parser<int> num() {
  return fmap([](char32_t c) { return static_cast<int>(c - U'0'); }, digit());
}
// Subtraction is not associative, so the grouping a chain chose shows in its result.
Parser<std::function<int(int, int)>> minus() {
  return replaceWith(std::function<int(int, int)>([](int a, int b) { return a - b; }), ch(U'-'));
}
}  // namespace

TEST(Combinators, ChoiceAndOptions) {
  auto e = runOn(choice<In, Unit, Identity, char32_t>({}), U"x");
  EXPECT_FALSE(e.ok);
  EXPECT_FALSE(e.consumed);
  EXPECT_TRUE(errorIsUnknown(e.error));
  auto ab = runOn(choice({ch(U'a'), ch(U'b')}), U"c");
  EXPECT_EQ(msgs(ab.error), "E:\"a\"|S:\"c\"|E:\"b\"|S:\"c\"");
  // The first alternative consumes a before failing on c, so the second is not tried although it
  // would match.
  auto cons = runOn(choice({apRight(ch(U'a'), ch(U'b')), ch(U'a')}), U"ac");
  EXPECT_TRUE(cons.consumed);
  EXPECT_FALSE(cons.ok);
  // option succeeds with its default on b, yet the failure of a is kept and stands in front of the
  // failure of c.
  auto opt = runOn(apRight(option(U'x', ch(U'a')), ch(U'c')), U"b");
  EXPECT_EQ(msgs(opt.error), "E:\"a\"|S:\"b\"|E:\"c\"|S:\"b\"");
  auto om = runOn(optionMaybe(ch(U'a')), U"b");
  EXPECT_TRUE(om.ok);
  EXPECT_FALSE(om.value->has_value());
  // The outer dereference opens the run's value, the second the optional that optionMaybe puts
  // inside it.
  EXPECT_EQ(**runOn(optionMaybe(ch(U'a')), U"a").value, U'a');
  EXPECT_TRUE(runOn(optionMaybe(apRight(ch(U'a'), ch(U'b'))), U"ac").consumed);
  EXPECT_TRUE(runOn(optional(ch(U'a')), U"b").ok);
  EXPECT_FALSE(runOn(optional(apRight(ch(U'a'), ch(U'b'))), U"ac").ok);
}

TEST(Combinators, SeparatedAndBracketed) {
  struct Case {
    const char* name;
    Parser<std::u32string> p;
    In input;
    bool ok, consumed;
    std::u32string value;
    std::string pos, messages;
  };
  // Position and messages are compared only for rows that fail. Once a separator is taken, sepBy
  // needs another item: in 1,2, the missing digit is reported at column 5, where sepEndBy simply
  // stops. A negative count acts like zero. In a--x--> the end marker consumes two dashes before
  // meeting x, so manyTill fails, with the error placed at column 2 where the marker began; under
  // try_ those dashes become ordinary characters and the value is a--x.
  const Case cases[] = {
      {"sepBy empty", sepBy(digit(), ch(U',')), U"", true, false, U"", "", ""},
      {"sepBy two", sepBy(digit(), ch(U',')), U"1,2", true, true, U"12", "", ""},
      {"sepBy trailing", sepBy(digit(), ch(U',')), U"1,2,", false, true, U"", "1:5", "E:digit|S:"},
      {"sepEndBy trailing", sepEndBy(digit(), ch(U',')), U"1,2,", true, true, U"12", "", ""},
      {"sepEndBy1 none", sepEndBy1(digit(), ch(U',')), U"x", false, false, U"", "1:1", "E:digit|S:\"x\""},
      {"endBy missing sep", endBy(digit(), ch(U';')), U"1;2", false, true, U"", "1:4", "E:\";\"|S:"},
      {"endBy1", endBy1(digit(), ch(U';')), U"1;2;x", true, true, U"12", "", ""},
      {"count 0", count(0, digit()), U"x", true, false, U"", "", ""},
      {"count -5", count(-5, digit()), U"x", true, false, U"", "", ""},
      {"count short", count(2, digit()), U"1a", false, true, U"", "1:2", "E:digit|S:\"a\""},
      {"count", count(3, digit()), U"1234", true, true, U"123", "", ""},
      {"between", between(ch(U'('), ch(U')'), many(letter())), U"(xy)", true, true, U"xy", "", ""},
      {"between open", between(ch(U'('), ch(U')'), many(letter())), U"(x", false, true, U"", "1:3",
       "E:letter|S:|E:\")\"|S:"},
      {"manyTill", manyTill(anyChar(), string(U"-->")), U"ab-->", true, true, U"ab", "", ""},
      {"manyTill end consumed", manyTill(anyChar(), string(U"-->")), U"a--x-->", false, true, U"", "1:2",
       "E:\"-->\"|S:\"x\""},
      {"manyTill try", manyTill(anyChar(), try_(string(U"-->"))), U"a--x-->", true, true, U"a--x", "", ""},
      {"manyTill at once", manyTill(anyChar(), string(U"")), U"abc", true, false, U"", "", ""},
      {"manyTill no end", manyTill(anyChar(), ch(U'.')), U"ab", false, true, U"", "1:3", "E:\".\"|S:|S:"},
  };
  for (const auto& c : cases) {
    auto o = runOn(c.p, c.input);
    EXPECT_EQ(o.ok, c.ok) << c.name;
    EXPECT_EQ(o.consumed, c.consumed) << c.name;
    if (o.ok) {
      EXPECT_EQ(*o.value, c.value) << c.name;
    } else {
      EXPECT_EQ(at(o.error), c.pos) << c.name;
      EXPECT_EQ(msgs(o.error), c.messages) << c.name;
    }
  }
  // The trailing separator is consumed too, not left in the input.
  auto sepEnd = runOn(sepEndBy(digit(), ch(U',')), U"1,2,");
  EXPECT_EQ(sepEnd.state->stateInput, U"");
  EXPECT_FALSE(runOn(skipMany1(space()), U"").consumed);
}

TEST(Combinators, Chains) {
  // Grouping to the left gives (8-3)-2 = 3, and to the right 8-(3-2) = 7.
  EXPECT_EQ(parse(chainl1(num(), minus()), "", U"8-3-2").right(), 3);
  EXPECT_EQ(parse(chainr1(num(), minus()), "", U"8-3-2").right(), 7);
  auto dangling = runOn(chainl1(num(), minus()), U"8-3-");
  EXPECT_FALSE(dangling.ok);
  EXPECT_TRUE(dangling.consumed);
  EXPECT_EQ(at(dangling.error), "1:5");
  EXPECT_EQ(msgs(dangling.error), "E:digit|S:");
  // The chain ends because no operator follows, and that failure stays with the successful result.
  auto single = runOn(chainl1(num(), minus()), U"8");
  EXPECT_EQ(*single.value, 8);
  EXPECT_EQ(msgs(single.error), "E:\"-\"|S:");
  // The second operator consumes one ampersand before failing on x, so the chain fails instead of
  // ending after 1&&1.
  auto andOp = replaceWith(std::function<int(int, int)>([](int a, int b) { return a & b; }), string(U"&&"));
  EXPECT_TRUE(runOn(chainl1(num(), andOp), U"1&&1&x").consumed);
  EXPECT_FALSE(runOn(chainl1(num(), andOp), U"1&&1&x").ok);
  EXPECT_EQ(*runOn(chainl(num(), minus(), 42), U"x").value, 42);
  EXPECT_EQ(*runOn(chainr(num(), minus(), 42), U"x").value, 42);
  EXPECT_FALSE(runOn(chainr(num(), minus(), 42), U"x").consumed);
}

TEST(Combinators, EndOfInputAndNegativeLookAhead) {
  // anyToken takes a character without moving the position: the column is still 1 although only b
  // remains.
  auto any = runOn(apRight(anyToken(), getPosition()), U"ab");
  EXPECT_EQ(any.value->column(), 1);
  EXPECT_EQ(any.state->stateInput, U"b");
  EXPECT_EQ(msgs(runOn(anyToken(), U"").error), "S:");
  EXPECT_TRUE(runOn(eof(), U"").ok);
  auto e = runOn(eof(), U"x");
  EXPECT_FALSE(e.consumed);
  EXPECT_EQ(msgs(e.error), "E:end of input|U:'x'");
  EXPECT_EQ(show(parse(eof(), "", U"x").left()), "(line 1, column 1):\nunexpected 'x'\nexpecting end of input");
  auto okEnd = runOn(eof(), U"");
  EXPECT_EQ(msgs(okEnd.error), "E:end of input|S:");
  auto nf = runOn(notFollowedBy(ch(U'a')), U"ab");
  EXPECT_FALSE(nf.ok);
  EXPECT_FALSE(nf.consumed);
  EXPECT_EQ(msgs(nf.error), "U:'a'");
  // The error stands after the a that was read, although the run reports nothing consumed.
  EXPECT_EQ(at(nf.error), "1:2");
  EXPECT_TRUE(runOn(notFollowedBy(ch(U'a')), U"b").ok);
  // An inner parser that succeeds without consuming does not make notFollowedBy fail.
  EXPECT_TRUE(runOn(notFollowedBy(parserReturn(U'a')), U"b").ok);
}

TEST(Combinators, TracingWritesToStandardError) {
  testing::internal::CaptureStderr();
  auto t = runOn(apRight(parserTrace(U"here"), getInput()), U"ab");
  auto none = runOn(parserTrace(U"here"), U"");
  auto traced = parserTraced(U"x", ch(U'q'));
  auto f1 = runOn(traced, U"ab");
  // The second run of the same parser object prints its input again but not the backtracked line,
  // while its error text is equal to the first.
  auto f2 = runOn(traced, U"ab");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "here: \"ab\"\nx: \"ab\"\nx backtracked\nx: \"ab\"\n");
  EXPECT_EQ(*t.value, U"ab");
  EXPECT_FALSE(t.consumed);
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(f1.ok);
  EXPECT_FALSE(f1.consumed);
  EXPECT_NE(msgs(f1.error).find("M:x"), std::string::npos);
  EXPECT_EQ(msgs(f1.error), msgs(f2.error));
}

// A million items would exhaust the stack if each one nested another call, so this guards the
// loops inside the repetitions.
TEST(Combinators, MillionRepetitionsRunInLoops) {
  const std::size_t n = 1000000;
  const std::u32string as(n, U'a');
  std::u32string listing;
  listing.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) listing += U"a,";
  auto a = ch(U'a');
  auto sep = ch(U',');
  EXPECT_EQ(parse(many(a), "", as).right().size(), n);
  EXPECT_TRUE(parse(skipMany(a), "", as).isRight());
  EXPECT_EQ(parse(count(static_cast<std::int64_t>(n), a), "", as).right().size(), n);
  EXPECT_EQ(parse(alternative::many(a), "", as).right().size(), n);
  EXPECT_EQ(parse(sepEndBy(a, sep), "", listing).right().size(), n);
  EXPECT_EQ(parse(endBy(a, sep), "", listing).right().size(), n);
  EXPECT_EQ(parse(manyTill(a, eof()), "", as).right().size(), n);
  auto one = replaceWith(1, a);
  auto plus = replaceWith(std::function<int(int, int)>([](int x, int y) { return x + y; }), sep);
  std::u32string sum = listing;
  // Without its last comma the listing ends in an item, as sepBy and the chains require; sepEndBy
  // and endBy accept the full listing.
  sum.pop_back();
  EXPECT_EQ(parse(sepBy(a, sep), "", sum).right().size(), n);
  EXPECT_EQ(parse(chainl1(one, plus), "", sum).right(), static_cast<int>(n));
  EXPECT_EQ(parse(chainr1(one, plus), "", sum).right(), static_cast<int>(n));
}
