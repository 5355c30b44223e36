/*
 * Checks that parsers whose results can be joined combine by running in order and appending their
 * values, with an identity parser that consumes nothing.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "tessel/combine.hpp"

using namespace tessel_test;

namespace {
using StrP = Parser<std::u32string>;
// Wraps the character in a string of length one, since strings can be appended.
StrP word(char32_t c) {
  return tesselMap([](char32_t x) { return std::u32string(1, x); }, char_(c));
}

TEST(Combine, StimesRunsInOrderAndFolds) {
  auto p = stimes(3, word(U'a'));
  auto o = runOn(p, U"aaab");
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(*o.value, U"aaa");
  auto short_ = runOn(p, U"aab");
  EXPECT_FALSE(short_.ok);
  EXPECT_TRUE(short_.consumed);
  // Two letters were consumed, so the third copy fails at column 3.
  EXPECT_EQ(at(short_.error), "1:3");
}

TEST(Combine, StimesBelowOneRaisesWhenRun) {
  for (int n : {0, -2}) {
    // A count below one raises only when the parser runs, so reaching the line after runOn is a
    // failure.
    auto p = stimes(n, word(U'a'));  // building is fine
    try {
      runOn(p, U"a");
      ADD_FAILURE() << n;
    } catch (const base::ErrorCall& e) {
      EXPECT_NE(std::string(e.what()).find("fromList"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find("Text.Tessel.Prim"), std::string::npos);
    }
  }
}

TEST(Combine, MemptyAndMconcat) {
  auto e = runOn(mempty<In, Unit, Identity, std::u32string>(), U"x");
  EXPECT_TRUE(e.ok);
  EXPECT_FALSE(e.consumed);
  EXPECT_EQ(*e.value, U"");
  auto none = runOn(mconcat(std::vector<StrP>{}), U"x");
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.consumed);
  EXPECT_EQ(*none.value, U"");
  auto three = runOn(mconcat(std::vector<StrP>{word(U'a'), word(U'b'), word(U'c')}), U"abcd");
  EXPECT_EQ(*three.value, U"abc");
  EXPECT_EQ(three.state->stateInput, U"d");
  auto sc = runOn(sconcat(word(U'x'), {word(U'y')}), U"xy");
  EXPECT_EQ(*sc.value, U"xy");
}
}  // namespace
