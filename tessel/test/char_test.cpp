/*
 * Runs the character parsers on short inputs and checks what they take, what they refuse and how
 * they fail. Tables cover the classes and error texts, while direct runs cover positions and
 * repetition. In the compared error texts, E marks what was expected and S the input found, blank
 * at the end of input.
 */
#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

TEST(CharClasses, AcceptAndReject) {
  struct Case {
    const char* name;
    Parser<char32_t> p;
    std::u32string accepts, rejects;
  };
  // U+01C5 is a titlecase letter: upper takes it and lower refuses it. space takes U+00A0 but not
  // U+0085 or U+2028.
  const Case cases[] = {
      {"digit", digit(), U"09", U"a\u0663"},
      {"alphaNum", alphaNum(), U"a9\u0663Z", U"_ "},
      {"space", space(), U" \t\n\v\f\r\u00a0\u3000", U"x\u0085\u2028\u2029"},
      {"upper", upper(), U"A\u01c5", U"a1"},
      {"lower", lower(), U"a\u00df", U"A\u01c5"},
      {"letter", letter(), U"a\u05d0\u01c5", U"1_"},
      {"hexDigit", hexDigit(), U"09afAF", U"gG"},
      {"octDigit", octDigit(), U"07", U"89"},
      {"oneOf empty", oneOf(U""), U"", U"abc"},
      {"noneOf empty", noneOf(U""), U"abc\n", U""},
      {"oneOf", oneOf(U"xy"), U"xy", U"z"},
      {"anyChar", anyChar(), U"a\n\U0001F600", U""},
  };
  for (const auto& c : cases) {
    for (char32_t x : c.accepts) {
      auto o = runOn(c.p, In(&x, 1));
      EXPECT_TRUE(o.ok && o.consumed) << c.name << " " << static_cast<unsigned>(x);
    }
    for (char32_t x : c.rejects) {
      auto o = runOn(c.p, In(&x, 1));
      // A refusal must also consume nothing, so that a later alternative can still be tried.
      EXPECT_FALSE(o.ok || o.consumed) << c.name << " " << static_cast<unsigned>(x);
    }
  }
}

TEST(CharParsers, ErrorsAndLabels) {
  struct Case {
    Parser<char32_t> p;
    In input;
    std::string messages;
  };
  const Case cases[] = {
      {char_(U'a'), U"b", "E:\"a\"|S:\"b\""},
      {char_(U'a'), U"", "E:\"a\"|S:"},
      {char_(U'\n'), U"b", "E:\"\\n\"|S:\"b\""},
      {digit(), U"\u00e9", "E:digit|S:\"\\233\""},
      {anyChar(), U"", "S:"},
      {oneOf(U"ab"), U"c", "S:\"c\""},
      {newline(), U"x", "E:lf new-line|S:\"x\""},
      {tab(), U"x", "E:tab|S:\"x\""},
      {crlf(), U"x", "E:crlf new-line|S:\"x\""},
      {endOfLine(), U"x", "E:new-line|S:\"x\"|S:\"x\""},
  };
  for (const auto& c : cases) {
    auto o = runOn(c.p, c.input);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.consumed);
    EXPECT_EQ(msgs(o.error), c.messages);
  }
}

TEST(CharParsers, LineEnds) {
  auto pos = [](const Parser<char32_t>& p, In in) {
    auto o = runOn(apRight(p, getPosition()), in);
    return o.ok ? std::to_string(o.value->line()) + ":" + std::to_string(o.value->column()) : std::string("fail");
  };
  EXPECT_EQ(pos(endOfLine(), U"\r\nx"), "2:1");
  EXPECT_EQ(pos(endOfLine(), U"\nx"), "2:1");
  EXPECT_EQ(pos(tab(), U"\t"), "1:9");
  // After abcd the column is 5 and the tab moves it to 9; after eight letters it is 9 and moves to
  // 17.
  EXPECT_EQ(pos(apRight(string(U"abcd"), tab()), U"abcd\t"), "1:9");
  EXPECT_EQ(pos(apRight(string(U"abcdefgh"), tab()), U"abcdefgh\t"), "1:17");
  // The carriage return is already consumed when x fails, so the error stands at column 2 and
  // loses the new-line label.
  auto bad = runOn(endOfLine(), U"\rx");
  EXPECT_TRUE(bad.consumed);
  EXPECT_EQ(msgs(bad.error), "E:\"\\n\"|S:\"x\"");
  EXPECT_EQ(at(bad.error), "1:2");
}

TEST(CharParsers, Spaces) {
  auto none = runOn(spaces(), U"x");
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.consumed);
  EXPECT_EQ(msgs(none.error), "E:white space|S:\"x\"");
  auto some = runOn(spaces(), U"  x");
  EXPECT_TRUE(some.consumed);
  EXPECT_EQ(msgs(some.error), "E:space|S:\"x\"");
}
