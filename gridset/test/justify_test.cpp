/*
 * Covers splitting words into lines and spreading spaces over the gaps to reach a width. Fixed
 * paragraphs pin down the visible result, and a randomised test then compares justify with the
 * same result assembled from fitWords and concatPadLine. The number-splitting functions are tested
 * separately, including negative totals and counts of zero or less.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.hpp"
#include "gridset/justify.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::str;
using gridset_test::utf8;
using Ints = std::vector<std::int64_t>;

std::vector<std::string> just(std::int64_t w, const std::vector<const char*>& ws) {
  std::vector<base::String> words;
  for (const char* s : ws) words.push_back(str(s));
  std::vector<std::string> out;
  for (const auto& l : justify(w, words)) out.push_back(utf8(l));
  return out;
}

TEST(Justify, Paragraphs) {
  struct Case {
    std::int64_t width;
    std::vector<const char*> words;
    std::vector<std::string> lines;
  };
  // In the first case "of cells as text" takes 16 of 20 columns, so its 3 gaps share 7 spaces as
  // 3, 2, 2. The last line of a paragraph keeps single spaces. A word longer than the width gets
  // its own line uncut, and with a negative width each word stands alone.
  const std::vector<Case> cases = {
      {20,
       {"tables", "lay", "out", "rows", "of", "cells", "as", "text", "grids", "with", "columns"},
       {"tables  lay out rows", "of   cells  as  text", "grids with columns"}},
      {12, {"aaa", "bb", "c", "dddd"}, {"aaa   bb   c", "dddd"}},
      {10, {"a", "b", "c", "d", "e", "f", "g"}, {"a  b c d e", "f g"}},
      {5, {"abcdefgh", "ab", "cd", "e"}, {"abcdefgh", "ab cd", "e"}},
      {5, {}, {}},
      {-3, {"a", "b"}, {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(just(c.width, c.words), c.lines) << c.width;
  EXPECT_TRUE(justifyText(10, U" \t\n ").empty());
  EXPECT_EQ(justifyText(5, U"  ab\tcd  e "), (std::vector<base::String>{U"ab cd", U"e"}));
  EXPECT_EQ(fitWords(0, {U"a", U"b"}).size(), 2U);
  // One word has no gap to widen, so it is returned without padding even though the width is 9.
  EXPECT_EQ(concatPadLine(9, Line{3, 1, {U"abc"}}), U"abc");
}

// justify writes its lines directly; they must be those of fitWords and concatPadLine.
TEST(Justify, AgreesWithFittingAndPadding) {
  // A small generator with a fixed start value, so each run repeats the same rounds and a reported
  // round number can be looked up. The unsigned arithmetic wraps by definition, and the upper bits
  // are used for the result.
  std::uint32_t seed = 3;
  const auto next = [&](std::uint32_t m) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % m;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<base::String> words(next(30));
    for (auto& w : words) w.assign(next(9), U'a' + static_cast<char32_t>(next(26)));  // empty words too
    // Widths run from -5 to 34, which covers negative and zero widths as well as lines of several
    // words.
    const std::int64_t width = static_cast<std::int64_t>(next(40)) - 5;
    const auto lines = fitWords(width, words);
    std::vector<base::String> want;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      base::String joined;
      for (std::size_t k = 0; k < lines[i].lineWords.size(); ++k) joined += (k ? U" " : U"") + lines[i].lineWords[k];
      // Only lines before the last are padded; the last is joined with single spaces.
      want.push_back(i + 1 < lines.size() ? concatPadLine(width, lines[i]) : joined);
    }
    EXPECT_EQ(justify(width, words), want) << "round " << round;
  }
}

TEST(Justify, Summands) {
  // The larger parts come first: 10 over 4 is 2 with remainder 2, giving 3, 3, 2, 2.
  EXPECT_EQ(dimorphicSummands(10, 4), (Ints{3, 3, 2, 2}));
  EXPECT_EQ(dimorphicSummands(2, 5), (Ints{1, 1, 0, 0, 0}));
  // The quotient is rounded down, not towards zero: -7 over 3 is -3 with remainder 2, so two parts
  // are raised to -2.
  EXPECT_EQ(dimorphicSummands(-7, 3), (Ints{-2, -2, -3}));
  EXPECT_TRUE(dimorphicSummands(5, 0).empty());
  EXPECT_TRUE(dimorphicSummands(5, -2).empty());
  const auto id = [](std::int64_t x) { return x; };
  struct Case {
    std::int64_t total, count;
    Ints parts;
  };
  // Larger and smaller parts alternate, beginning with a larger one, until one kind runs out and
  // the other fills the rest. For 11 over 4 there are three 3s and one 2, giving 3, 2, 3, 3. A
  // negative count gives no parts.
  const std::vector<Case> mixed = {{10, 4, {3, 2, 3, 2}},
                                   {11, 4, {3, 2, 3, 3}},
                                   {9, 4, {3, 2, 2, 2}},
                                   {16, 5, {4, 3, 3, 3, 3}},
                                   {17, 5, {4, 3, 4, 3, 3}},
                                   {2, 3, {1, 0, 1}},
                                   {6, 3, {2, 2, 2}},
                                   {5, -1, {}},
                                   {7, -2, {}}};
  for (const auto& c : mixed) EXPECT_EQ(mixedDimorphicSummandsBy(id, c.total, c.count), c.parts) << c.total << c.count;
  // A count of zero throws here, whereas dimorphicSummands returns an empty list for it.
  EXPECT_THROW(mixedDimorphicSummandsBy(id, 5, 0), base::ArithException);
  // The stored word count of 1 disagrees with the two words in the line, and the call must throw
  // instead of padding.
  EXPECT_THROW(concatPadLine(10, Line{3, 1, {U"a", U"b"}}), base::ArithException);
}

TEST(Justify, TextForm) {
  EXPECT_EQ(base::show(Line{}), "Line {lineLength = 0, lineWordCount = 0, lineWords = []}");
  // A negative field value is written without parentheses; they appear only around the whole
  // record, when it is shown at precedence 11 as below.
  EXPECT_EQ(base::show(Line{-2, 1, {U"a"}}), "Line {lineLength = -2, lineWordCount = 1, lineWords = [\"a\"]}");
  EXPECT_EQ(gridset_test::showAt(11, Line{}), "(Line {lineLength = 0, lineWordCount = 0, lineWords = []})");
}

}  // namespace
