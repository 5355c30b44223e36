/*
 * Checks how source positions move, wrap, print and compare. The character and string updates
 * serve as the reference for advanceRun, which has to land on the same position for a whole run.
 * Zero, negative and extreme values appear because newPos accepts them.
 */
#include <gtest/gtest.h>

#include "support.hpp"

using namespace tessel_test;

TEST(SourcePos, UpdateOverCharacters) {
  struct Case {
    Column from;
    char32_t c;
    Line line;
    Column to;
  };
  // Tab stops lie at 1, 9, 17 and so on, and columns below 1 follow the same grid. From column 0
  // the distance to the stop needs a floored remainder: -1 modulo 8 is 7, so 0 + 8 - 7 gives 1,
  // whereas the % operator yields -1 and would give 9.
  const Case cases[] = {
      {1, U'\t', 1, 9},  {5, U'\t', 1, 9}, {8, U'\t', 1, 9}, {9, U'\t', 1, 17}, {0, U'\t', 1, 1},
      {-3, U'\t', 1, 1}, {7, U'\n', 2, 1}, {4, U'\r', 1, 5}, {4, U'x', 1, 5},
  };
  for (const auto& c : cases) {
    const SourcePos p = updatePosChar(newPos(U"f", 1, c.from), c.c);
    EXPECT_EQ(p.line(), c.line) << c.from;
    EXPECT_EQ(p.column(), c.to) << c.from << " " << static_cast<int>(c.c);
    EXPECT_EQ(p.name(), U"f");
  }
  const SourcePos s = updatePosString(initialPos(U""), U"a\tb\nc");
  EXPECT_EQ(s.line(), 2);
  EXPECT_EQ(s.column(), 2);
}

// The move over a run held in memory (white space, a string's body) lands where stepping over
// its characters one by one does: line breaks counted, the column from the last of them, tabs
// after it stepped to their stops.
TEST(SourcePos, RunMovesAsCharacterByCharacter) {
  const std::u32string runs[] = {
      U"",     U"abc",        U"\n",          U"a\nb",  U"\n\n  ",         U"\t",     U"x\t", U"\n\t",
      U"\t\n", U"ab\n\tc\td", U"\t\t\n\n\tx", U"\ty\n", U"\u00e9\n\u6771", U"  \n   "};
  // The start near INT64_MAX makes the line wrap on a newline and the column wrap after two
  // characters.
  const SourcePos starts[] = {initialPos(U"f"), newPos(U"f", 7, 5), newPos(U"f", INT64_MAX, INT64_MAX - 1),
                              newPos(U"f", 3, -2)};
  for (const auto& run : runs)
    for (const auto& start : starts) {
      SourcePos p = start;
      p.advanceRun(run.data(), run.data() + run.size(), false);
      EXPECT_EQ(p, updatePosString(start, run)) << show(start) << " " << run.size();
      // The true flag is used only for runs with neither newline nor tab, where it must give the
      // same result as the full scan.
      if (run.find_first_of(U"\n\t") == std::u32string::npos) {
        SourcePos q = start;
        q.advanceRun(run.data(), run.data() + run.size(), true);
        EXPECT_EQ(q, updatePosString(start, run)) << show(start) << " " << run.size();
      }
    }
}

TEST(SourcePos, ArithmeticWrapsAndKeepsOtherFields) {
  const SourcePos p = incSourceLine(newPos(U"", 4, 9), 2);
  EXPECT_EQ(p.line(), 6);
  EXPECT_EQ(p.column(), 9);
  EXPECT_EQ(incSourceColumn(newPos(U"", 1, 5), -2).column(), 3);
  // Signed overflow is undefined in C++, so the addition has to wrap explicitly.
  EXPECT_EQ(incSourceColumn(newPos(U"", 1, INT64_MAX), 1).column(), INT64_MIN);
}

TEST(SourcePos, TextForm) {
  EXPECT_EQ(show(initialPos(U"")), "(line 1, column 1)");
  EXPECT_EQ(show(newPos(U"main.txt", 3, 7)), "\"main.txt\" (line 3, column 7)");
  // A quote inside the name is printed without an escape.
  EXPECT_EQ(show(newPos(U"a\"b", 1, 1)), "\"a\"b\" (line 1, column 1)");
  EXPECT_EQ(show(newPos(U"", -1, 0)), "(line -1, column 0)");
  EXPECT_EQ(showList(std::vector<SourcePos>{}), "[]");
  EXPECT_EQ(showList({initialPos(U""), newPos(U"", 2, 3)}), "[(line 1, column 1),(line 2, column 3)]");
}

TEST(SourcePos, OrderingIsNameThenLineThenColumn) {
  EXPECT_LT(newPos(U"a", 9, 1), newPos(U"b", 1, 1));
  EXPECT_LT(newPos(U"a", 1, 1), newPos(U"ab", 1, 1));
  EXPECT_LT(newPos(U"a", 1, 9), newPos(U"a", 2, 1));
  EXPECT_LT(newPos(U"a", -2, 9), newPos(U"a", -1, 1));
  EXPECT_EQ(newPos(U"a", 1, 2), newPos(U"a", 1, 2));
  EXPECT_NE(newPos(U"a", 1, 2), newPos(U"b", 1, 2));
}
