/*
 * Probes the stock language definitions one character at a time, then runs the ready-made lambda
 * and mondrian token parsers on short inputs.
 */
#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

TEST(Languages, Definitions) {
  struct Case {
    const char* name;
    LanguageDefOf<> def;
    bool underscoreStart, hashLetter, caseSensitive;
    // Exact list sizes, so adding or removing a reserved word or operator in a definition means
    // updating its row.
    std::size_t reserved, reservedOps;
  };
  const Case cases[] = {{"emptyDef", emptyDef(), true, false, true, 0, 0},
                        {"lambdaStyle", lambdaStyle(), false, false, true, 0, 0},
                        {"javaStyle", javaStyle(), false, false, false, 0, 0},
                        {"lambdaDef", lambdaDef(), false, true, true, 29, 10},
                        {"mondrianDef", mondrianDef(), false, false, true, 10, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(runOn(c.def.identStart, U"_").ok, c.underscoreStart) << c.name;
    EXPECT_EQ(runOn(c.def.identLetter, U"#").ok, c.hashLetter) << c.name;
    EXPECT_TRUE(runOn(c.def.identLetter, U"'").ok) << c.name;
    EXPECT_TRUE(runOn(c.def.identLetter, U"_").ok) << c.name;
    EXPECT_TRUE(runOn(c.def.opLetter, U"#").ok) << c.name;
    EXPECT_TRUE(runOn(c.def.opStart, U"\\").ok) << c.name;
    // Comparing the whole message list also shows that a rejected operator start carries no
    // expectation.
    EXPECT_EQ(msgs(runOn(c.def.opStart, U"a").error), "S:\"a\"") << c.name;
    EXPECT_EQ(c.def.caseSensitive, c.caseSensitive) << c.name;
    EXPECT_EQ(c.def.reservedNames.size(), c.reserved) << c.name;
    EXPECT_EQ(c.def.reservedOpNames.size(), c.reservedOps) << c.name;
  }
}

TEST(Languages, ReadyMadeTokenParsers) {
  // Both calls must return the same object, not a fresh parser set.
  EXPECT_EQ(&lambda(), &lambda());
  const auto& l = lambda();
  // Tokens skip the white space after them, so only leading space needs its own step.
  auto prog = apRight(l.whiteSpace, many(parserPlus(l.identifier, parserPlus(l.operator_, l.stringLiteral))));
  // The comment after the string is skipped up to the line feed, leaving bar as the fourth token.
  auto r = parse(prog, "", U" {- c -} foo# <+> \"s\" -- end\n bar");
  ASSERT_TRUE(r.isRight());
  EXPECT_EQ(r.right(), (std::vector<std::u32string>{U"foo#", U"<+>", U"s", U"bar"}));
  EXPECT_FALSE(runOn(l.identifier, U"where").ok);
  // opStart accepts the backslash, so the refusal comes from its being reserved.
  EXPECT_FALSE(runOn(l.operator_, U"\\ x").ok);
  EXPECT_TRUE(runOn(mondrian().reserved(U"package"), U"package x").ok);
  EXPECT_FALSE(runOn(mondrian().identifier, U"new").ok);
  EXPECT_TRUE(runOn(mondrian().whiteSpace, U"// c\n/* d */").consumed);
}
