// The parser type through the kernel's interfaces: generic code (fmap, traverse, sequence, asum,
// mappend, ...) must give exactly what the parser's own operations give, consumption and every
// message of the error included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/traversable.hpp"
#include "support.hpp"

using namespace tessel_test;

namespace {

using F = TesselTF<In, Unit, Identity>;
// These are checked at compile time, so a missing instance stops the build and not a single test.
static_assert(base::IsFunctor<F> && base::IsApplicative<F> && base::IsMonad<F> && base::IsAlternative<F>);
static_assert(std::is_same_v<base::TagOf<Parser<int>>, F>);
using TokF = TesselTF<std::span<const int>, int, Identity>;
// Repeats the check with a span of ints as input and an int user state, so the instances are not
// tied to text input.
static_assert(base::IsFunctor<TokF> && base::IsApplicative<TokF> && base::IsMonad<TokF> && base::IsAlternative<TokF>);
static_assert(base::IsSemigroup<Parser<std::u32string>> && base::IsMonoid<Parser<std::u32string>>);

using Chars = std::vector<char32_t>;

// The list sequence written with the parser's own operations: fmap prepend q <*> sequence qs.
Parser<Chars> listSequence(const std::vector<Parser<char32_t>>& ps, std::size_t i = 0) {
  // Past the last parser the result is an empty list without reading input, which ends the
  // recursion.
  if (i == ps.size()) return parserReturn(Chars{});
  return liftA2(
      [](char32_t c, Chars&& cs) {
        // cs already holds the results of the later parsers, so the current one belongs at the
        // front. Effects still run from left to right, because ps[i] is the first argument of
        // liftA2.
        cs.insert(cs.begin(), c);
        return std::move(cs);
      },
      ps[i], listSequence(ps, i + 1));
}

TEST(Interfaces, TraverseAndSequenceAsTheListSequence) {
  const std::u32string word = U"abc";
  const Chars letters(word.begin(), word.end());
  const auto traversed = base::traverse([](char32_t c) { return char_(c); }, letters);
  // The generic call must return the ordinary parser type itself and not a wrapper around it.
  static_assert(std::is_same_v<std::remove_cvref_t<decltype(traversed)>, Parser<Chars>>);
  const std::vector<Parser<char32_t>> ps{char_(U'a'), char_(U'b'), char_(U'c')};
  const auto sequenced = base::sequence(ps);
  const auto composed = listSequence(ps);
  struct Case {
    std::u32string input;
    std::string expected;
  };
  // The expected text lists outcome, consumption, value, remaining input and error. "abd" fails
  // after two characters, so it counts as consumed at 1:3; "xbc" fails on the first and stays
  // empty. On empty input the S: entry has no text.
  const Case cases[] = {
      {U"abc", "ok consumed \"abc\" rest  (line 1, column 4) 1:4 "},
      {U"abcd", "ok consumed \"abc\" rest d (line 1, column 4) 1:4 "},
      {U"abd", "error consumed 1:3 E:\"c\"|S:\"d\""},
      {U"xbc", "error empty 1:1 E:\"a\"|S:\"x\""},
      {U"", "error empty 1:1 E:\"a\"|S:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(u8(c.input));
    EXPECT_EQ(describe(runOn(traversed, c.input)), c.expected);
    EXPECT_EQ(describe(runOn(sequenced, c.input)), c.expected);
    EXPECT_EQ(describe(runOn(composed, c.input)), c.expected);
  }
  // With no elements the function is not called, and the parser succeeds at once with "x"
  // untouched.
  EXPECT_EQ(describe(runOn(base::traverse<F>([](char32_t c) { return char_(c); }, Chars{}), U"x")),
            "ok empty \"\" rest x (line 1, column 1) 1:1 ");
}

TEST(Interfaces, SlotsAreTheParsersOwnOperations) {
  const auto digitValue = base::fmap([](char32_t c) { return int(c - U'0'); }, digit());
  EXPECT_EQ(describe(runOn(digitValue, U"7")), "ok consumed 7 rest  (line 1, column 2) 1:2 ");
  EXPECT_EQ(describe(runOn(base::replaceWith(1, char_(U'x')), U"y")),
            describe(runOn(replaceWith(1, char_(U'x')), U"y")));
  // The inner lambda copies c, because the digit parser it belongs to runs after the outer call
  // has returned.
  const auto pair = base::bind(letter(), [](char32_t c) {
    return base::fmap([c](char32_t d) { return std::u32string{c, d}; }, digit());
  });
  EXPECT_EQ(describe(runOn(pair, U"a1")), "ok consumed \"a1\" rest  (line 1, column 3) 1:3 ");
  // The two parsers yield different types, which does not matter here: on "ab" both fail at the
  // digit, and a failure shows no value.
  EXPECT_EQ(describe(runOn(pair, U"ab")),
            describe(runOn(parserBind(letter(), [](char32_t) { return digit(); }), U"ab")));
  const auto either = base::asum(std::vector<Parser<char32_t>>{char_(U'a'), char_(U'b'), digit()});
  // The last input matches none of the three, so it compares the merged error, where the order of
  // the expected items counts.
  for (std::u32string in : {U"a", U"b", U"5", U"z"})
    EXPECT_EQ(describe(runOn(either, in)), describe(runOn(choice({char_(U'a'), char_(U'b'), digit()}), in)));
  EXPECT_EQ(describe(runOn(base::apRight(char_(U'('), digit()), U"(4")),
            describe(runOn(apRight(char_(U'('), digit()), U"(4")));
  EXPECT_EQ(describe(runOn(base::apLeft(digit(), char_(U')')), U"4)")),
            describe(runOn(apLeft(digit(), char_(U')')), U"4)")));
  // many stops before the 'x' and keeps the digits read so far; some, on the next lines, must find
  // at least one digit and so fails on "x".
  EXPECT_EQ(describe(runOn(base::Alternative<F>::many(digit()), U"12x")),
            describe(runOn(alternative::many(digit()), U"12x")));
  EXPECT_EQ(describe(runOn(base::Alternative<F>::some(digit()), U"x")),
            describe(runOn(alternative::some(digit()), U"x")));
  // The empty alternative fails without consuming and without any message, hence nothing after the
  // position.
  EXPECT_EQ(describe(runOn(base::empty<F, int>(), U"x")), "error empty 1:1 ");
}

TEST(Interfaces, SemigroupAndMonoidOfResults) {
  const Parser<std::u32string> ab = string(U"ab");
  const Parser<std::u32string> cd = string(U"cd");
  // Combining two parsers runs them in order and joins their results, so the order of the operands
  // must match the input.
  EXPECT_EQ(describe(runOn(base::mappend(ab, cd), U"abcd")), "ok consumed \"abcd\" rest  (line 1, column 5) 1:5 ");
  EXPECT_EQ(describe(runOn(base::mconcat(std::vector{ab, cd, ab}), U"abcdab")),
            "ok consumed \"abcdab\" rest  (line 1, column 7) 1:7 ");
  EXPECT_EQ(describe(runOn(base::mempty<Parser<std::u32string>>(), U"x")),
            "ok empty \"\" rest x (line 1, column 1) 1:1 ");
  EXPECT_EQ(describe(runOn(base::stimes(2, ab), U"abab")), describe(runOn(stimes(2, ab), U"abab")));
  // "cd" meets "cx", so this compares a failure in the second part after the first has already
  // consumed input.
  EXPECT_EQ(describe(runOn(base::sconcat(std::vector{ab, cd}), U"abcx")), describe(runOn(sconcat(ab, {cd}), U"abcx")));
}

}  // namespace
