/*
 * Checks the token parsers against results written out by hand: values, unread input, whether
 * input was consumed, and error texts. layoutLanguage supplies the language definition, and tp()
 * shares one parser set built from it; tests that need other comment or case rules build their
 * own. Inputs go through runOn when the outcome's parts matter, and through parse when the
 * rendered error with its line and column is compared. Several checks look at consumption alone,
 * because that decides whether a later alternative may still be tried.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "support.hpp"

using namespace tessel_test;

namespace {
using Def = GenLanguageDef<In, Unit, Identity>;

// The definition is filled by position, so the order of the entries must follow the fields of
// GenLanguageDef. nested switches nested block comments and cs case sensitivity.
Def layoutLanguage(bool nested = true, bool cs = true) {
  return Def{U"{-",
             U"-}",
             U"--",
             nested,
             letter(),
             parserPlus(alphaNum(), oneOf(U"_'")),
             oneOf(U":!#$%&*+./<=>?@\\^|-~"),
             oneOf(U":!#$%&*+./<=>?@\\^|-~"),
             {U"let", U"in", U"where"},
             {U"=", U"->", U"::"},
             cs};
}

// Built on the first call and then shared by the tests, which can use it only as const.
const TokenParser<>& tp() {
  static const auto t = makeTokenParser(layoutLanguage());
  return t;
}

template <class A>
std::string rest(const Outcome<A>& o) {
  // "<fail>" keeps a failure apart from a success that read the whole input and left "".
  return o.state ? u8(std::u32string(o.state->stateInput)) : "<fail>";
}
}  // namespace

TEST(TokenWhiteSpace, CommentsAndSpaces) {
  struct Case {
    bool nested;
    In input;
    std::string left;
  };
  // Without nesting the first "-}" ends the comment and leaves "c -} x". A line comment runs to
  // "\n", so a lone "\r" does not end it.
  const Case cases[] = {
      {true, U"  -- c\n  -- d\nx", "x"},
      {true, U"{- a {- b -} c -} x", "x"},
      {false, U"{- a {- b -} c -} x", "c -} x"},
      {true, U"-x", "-x"},
      {true, U"-- to the end", ""},
      {true, U"--\r still comment\nx", "x"},
      {true, U"", ""},
  };
  for (const auto& c : cases) {
    const auto t = makeTokenParser(layoutLanguage(c.nested));
    EXPECT_EQ(rest(runOn(t.whiteSpace, c.input)), c.left) << u8(std::u32string(c.input));
  }
  auto x = runOn(tp().whiteSpace, U"x");
  EXPECT_FALSE(x.consumed);
  // White space succeeds here without consuming, yet its error remains: one "x" from each of
  // spaces, line comment and block comment, under a blank label.
  EXPECT_EQ(msgs(x.error), "E:|S:\"x\"|S:\"x\"|S:\"x\"");
  auto open = runOn(tp().whiteSpace, U"{- abc");
  EXPECT_FALSE(open.ok);
  EXPECT_TRUE(open.consumed);
  EXPECT_EQ(show(parse(tp().whiteSpace, "", U"{- abc").left()),
            "(line 1, column 7):\nunexpected end of input\nexpecting end of comment");
  // With an empty line opener there are no line comments. A lone * or / inside the block must not
  // end it.
  const auto c =
      makeTokenParser(Def{U"/*", U"*/", U"", false, letter(), letter(), oneOf(U"+"), oneOf(U"+"), {}, {}, true});
  EXPECT_EQ(rest(runOn(c.whiteSpace, U"/* a * b / c */y")), "y");
  std::u32string longComment = U"{-" + std::u32string(1000000, U'a') + U"-}x";
  EXPECT_EQ(rest(runOn(tp().whiteSpace, longComment)), "x");
  std::u32string deep;
  // The 100000 openers need as many closers, so the depth has to be counted without exhausting the
  // stack.
  for (int i = 0; i < 100000; ++i) deep += U"{-";
  for (int i = 0; i < 100000; ++i) deep += U"-}";
  EXPECT_EQ(rest(runOn(tp().whiteSpace, deep + U"z")), "z");
}

TEST(TokenLexemes, SymbolsAndBrackets) {
  EXPECT_EQ(rest(runOn(tp().symbol(U"let"), U"letter")), "ter");
  EXPECT_FALSE(runOn(tp().symbol(U"("), U" (").consumed);
  // symbol("->") consumes the minus before it fails on x, so the second alternative is not tried
  // and the whole fails.
  auto arrow = runOn(tp().symbol(U"->") | tp().symbol(U"-"), U"-x");
  EXPECT_TRUE(arrow.consumed);
  EXPECT_FALSE(arrow.ok);
  // symbol("x") also takes the blank after x, while plain string leaves it, and the closing
  // parenthesis then meets a space.
  EXPECT_FALSE(runOn(tp().parens(tp().symbol(U"x")), U"( x )").ok == false);
  EXPECT_FALSE(runOn(tp().parens(string(U"x")), U"( x )").ok);
  auto list = runOn(tp().commaSep(tp().natural), U"1, 2 ,3 ]");
  EXPECT_EQ(list.value->size(), 3u);
  EXPECT_FALSE(runOn(tp().commaSep1(tp().natural), U"a").consumed);
  // Once a comma is read another element must follow, so a trailing comma fails after consuming.
  EXPECT_TRUE(runOn(tp().commaSep(tp().natural), U"1, 2,").consumed);
  EXPECT_FALSE(runOn(tp().commaSep(tp().natural), U"1, 2,").ok);
  EXPECT_EQ(runOn(tp().squares(tp().natural), U"[ 4 ]").value->toString(), "4");
  EXPECT_EQ(u8(*runOn(tp().semi, U";  x").value), ";");
}

TEST(TokenNumbers, Values) {
  struct Case {
    Parser<base::Integer> p;
    In input;
    std::string value, left;
  };
  const auto& t = tp();
  // Values are compared as text because the last one has 40 digits. hexadecimal and octal start at
  // the letter, after the 0, and "017" is 17 because a leading zero alone does not mean octal.
  const Case cases[] = {
      {t.decimal, U"0123abc", "123", "abc"},
      {t.hexadecimal, U"x1F", "31", ""},
      {t.hexadecimal, U"XfF", "255", ""},
      {t.octal, U"o17", "15", ""},
      {t.natural, U"0x1F", "31", ""},
      {t.natural, U"0O17", "15", ""},
      {t.natural, U"017", "17", ""},
      {t.natural, U"0", "0", ""},
      {t.natural, U"0b1", "0", "b1"},
      {t.natural, U"12  abc", "12", "abc"},
      {t.integer, U"-12", "-12", ""},
      {t.integer, U"+12", "12", ""},
      {t.integer, U"- 12", "-12", ""},
      {t.integer, U"-0x10", "-16", ""},
      {t.integer, U" 42", "42", ""},
      {t.decimal, U"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890", ""},
  };
  for (const auto& c : cases) {
    auto o = runOn(c.p, c.input);
    ASSERT_TRUE(o.ok) << u8(std::u32string(c.input));
    EXPECT_EQ(o.value->toString(), c.value) << u8(std::u32string(c.input));
    EXPECT_EQ(rest(o), c.left) << u8(std::u32string(c.input));
  }
  EXPECT_EQ(msgs(runOn(t.natural, U" 42").error), "E:natural|S:\" \"|S:\" \"");
  EXPECT_TRUE(runOn(t.octal, U"o8").consumed);
  EXPECT_TRUE(runOn(t.natural, U"0xg").consumed);
  EXPECT_TRUE(runOn(t.integer, U"-x").consumed);
}

TEST(TokenNumbers, Floats) {
  struct Case {
    In input;
    double value;
  };
  const Case cases[] = {{U"1.5", 1.5},      {U"1e3", 1000.0}, {U"1E3", 1000.0}, {U"1.5e-2", 0.015},
                        {U"1.5E+2", 150.0}, {U"007.50", 7.5}, {U"1e-400", 0.0}};
  for (const auto& c : cases) EXPECT_EQ(*runOn(tp().float_, c.input).value, c.value) << u8(std::u32string(c.input));
  // Comparing the bits demands the double nearest to 0.1; an error in the last place would fail.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*runOn(tp().float_, U"0.1").value), 0x3FB999999999999Aull);
  EXPECT_TRUE(std::isinf(*runOn(tp().float_, U"1e400").value));
  // The digits alone are no float, and since more digits could follow, the error at column 3 lists
  // digit beside fraction and exponent.
  EXPECT_EQ(show(parse(tp().float_, "", U"12").left()),
            "(line 1, column 3):\nunexpected end of input\nexpecting digit, fraction or exponent");
  EXPECT_FALSE(runOn(tp().float_, U".5").consumed);
  EXPECT_TRUE(runOn(tp().float_, U"1.x").consumed);
  EXPECT_TRUE(runOn(tp().float_, U"1e+x").consumed);

  struct NF {
    In input;
    bool isInt;
    std::string text;
  };
  // A point or an exponent makes the number a double even when its value is whole: "0e2" gives 0.0
  // and "12e2" gives 1200.0.
  const NF nfs[] = {{U"0x1F", true, "31"},    {U"0o17", true, "15"},     {U"017", true, "17"},    {U"0", true, "0"},
                    {U"0.25", false, "0.25"}, {U"0e2", false, "0.0"},    {U"00.5", false, "0.5"}, {U"12", true, "12"},
                    {U"12.5", false, "12.5"}, {U"12e2", false, "1200.0"}};
  for (const auto& c : nfs) {
    auto o = runOn(tp().naturalOrFloat, c.input);
    ASSERT_TRUE(o.ok) << u8(std::u32string(c.input));
    EXPECT_EQ(o.value->isLeft(), c.isInt) << u8(std::u32string(c.input));
    EXPECT_EQ(o.value->isLeft() ? o.value->left().toString() : base::show(o.value->right()), c.text);
  }
  EXPECT_EQ(rest(runOn(tp().naturalOrFloat, U"0x1F.5")), ".5");
  EXPECT_FALSE(runOn(tp().naturalOrFloat, U"1.x").ok);
}

TEST(TokenLiterals, CharactersAndStrings) {
  struct Case {
    In input;
    std::u32string value;
  };
  // Decimal 65, octal 101 and hexadecimal 41 are the same A. "\SOH" and "\SO" check that the
  // longer name wins where it fits.
  const Case chars[] = {{U"'a'", U"a"},        {U"'\\n'", U"\n"},    {U"'\\''", U"'"},      {U"'\\\\'", U"\\"},
                        {U"'\\65'", U"A"},     {U"'\\o101'", U"A"},  {U"'\\x41'", U"A"},    {U"'\\^A'", U"\x01"},
                        {U"'\\SOH'", U"\x01"}, {U"'\\SO'", U"\x0e"}, {U"'\\DEL'", U"\x7f"}, {U"'\\SP'", U" "}};
  for (const auto& c : chars) {
    auto o = runOn(tp().charLiteral, c.input);
    ASSERT_TRUE(o.ok) << u8(std::u32string(c.input));
    EXPECT_EQ(std::u32string(1, *o.value), c.value);
  }
  EXPECT_EQ(show(parse(tp().charLiteral, "", U"''").left()),
            "(line 1, column 2):\nunexpected \"'\"\nexpecting literal character");
  EXPECT_EQ(show(parse(tp().charLiteral, "", U"'ab'").left()),
            "(line 1, column 3):\nunexpected \"b\"\nexpecting end of character");
  EXPECT_EQ(msgs(runOn(tp().charLiteral, U"x").error), "E:character|S:\"x\"");

  // "\&" adds nothing but separates: "\SO\&H" is code 14 and then H, while "\SOH" is code 1.
  // 1114111 is 0x10FFFF, the largest value accepted.
  const Case strings[] = {{U"\"a\\&b\"", U"ab"},       {U"\"a\\ \t\n \\b\"", U"ab"}, {U"\"\\&\"", U""},
                          {U"\"\\SO\\&H\"", U"\x0eH"}, {U"\"\\SOH\"", U"\x01"},      {U"\"\\1114111\"", U"\U0010FFFF"}};
  for (const auto& c : strings) {
    auto o = runOn(tp().stringLiteral, c.input);
    ASSERT_TRUE(o.ok) << u8(std::u32string(c.input));
    EXPECT_EQ(*o.value, c.value);
  }
  auto big = runOn(tp().stringLiteral, U"\"\\1114112\"");
  EXPECT_FALSE(big.ok);
  EXPECT_TRUE(big.consumed);
  // The range is checked after the seven digits in columns 3 to 9, so the error stands at the
  // closing quote in column 10 and still says that another digit could have followed.
  EXPECT_EQ(show(parse(tp().stringLiteral, "", U"\"\\1114112\"").left()),
            "(line 1, column 10):\nunexpected \"\\\"\"\nexpecting digit\ninvalid escape sequence");
  EXPECT_EQ(show(parse(tp().stringLiteral, "", U"\"ab").left()),
            "(line 1, column 4):\nunexpected end of input\nexpecting string character or end of string");
  std::u32string longString = U"\"" + std::u32string(1000000, U'q') + U"\"";
  EXPECT_EQ(runOn(tp().stringLiteral, longString).value->size(), 1000000u);
}

TEST(TokenWords, IdentifiersReservedAndOperators) {
  EXPECT_EQ(*runOn(tp().identifier, U"foo_1' bar").value, U"foo_1'");
  auto r = runOn(tp().identifier, U"let x");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.consumed);
  // The word is given back, yet the error keeps the place where it ended, column 4, along with the
  // letter or digit that could have made it longer.
  EXPECT_EQ(show(parse(tp().identifier, "", U"let x").left()),
            "(line 1, column 4):\nunexpected reserved word \"let\"\nexpecting letter or digit");
  EXPECT_TRUE(runOn(tp().identifier, U"letter").ok);
  EXPECT_TRUE(runOn(tp().reserved(U"let"), U"let x").ok);
  EXPECT_FALSE(runOn(tp().reserved(U"let"), U"letter").ok);
  EXPECT_FALSE(runOn(tp().reserved(U"let"), U"letter").consumed);
  EXPECT_EQ(*runOn(tp().operator_, U"<+> x").value, U"<+>");
  EXPECT_FALSE(runOn(tp().operator_, U"-> x").ok);
  EXPECT_TRUE(runOn(tp().reservedOp(U"->"), U"-> x").ok);
  EXPECT_FALSE(runOn(tp().reservedOp(U"->"), U"->> x").ok);
  // With case ignored, "LET" is refused as an identifier and "LeT" is accepted as the reserved
  // word.
  const auto ci = makeTokenParser(layoutLanguage(true, false));
  EXPECT_FALSE(runOn(ci.identifier, U"LET").ok);
  EXPECT_TRUE(runOn(ci.reserved(U"let"), U"LeT x").ok);
}
