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

TEST(SourcePos, ArithmeticWrapsAndKeepsOtherFields) {
  const SourcePos p = incSourceLine(newPos(U"", 4, 9), 2);
  EXPECT_EQ(p.line(), 6);
  EXPECT_EQ(p.column(), 9);
  EXPECT_EQ(incSourceColumn(newPos(U"", 1, 5), -2).column(), 3);
  EXPECT_EQ(incSourceColumn(newPos(U"", 1, INT64_MAX), 1).column(), INT64_MIN);
}

TEST(SourcePos, TextForm) {
  EXPECT_EQ(show(initialPos(U"")), "(line 1, column 1)");
  EXPECT_EQ(show(newPos(U"main.txt", 3, 7)), "\"main.txt\" (line 3, column 7)");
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
