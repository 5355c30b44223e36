/*
 * Checks how table styles are derived: from a spec of line styles, from another style by removing
 * borders or rounding corners, or by mapping another separator type onto it. Fixed strings are
 * forced and compared as UTF-8, while pieces that depend on a separator are called with one. The
 * presets are sampled at joins where two line kinds meet, since a swapped arm shows there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridset/style.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::utf8;

std::string s(const StyleString& x) { return utf8(x.force()); }

TEST(TableStyles, FromSpec) {
  const TableStyleSpec none = simpleTableStyleSpec(NoLine, NoLine);
  // With no lines the three converters agree: horizontal pieces are empty, but joins are one
  // space.
  for (auto conv : {unicodeTableStyleFromSpec, asciiTableStyleFromSpec, roundedAsciiTableStyleFromSpec}) {
    const auto t = conv(none);
    EXPECT_EQ(s(t.headerSepH), "");
    EXPECT_EQ(s(t.groupL), "");
    EXPECT_EQ(s(t.headerSepLC), " ");
    EXPECT_EQ(s(t.groupBottomR), " ");
  }
  TableStyleSpec dbl = simpleTableStyleSpec(DoubleLine, DoubleLine);
  const auto a = asciiTableStyleFromSpec(dbl);
  EXPECT_EQ(s(a.headerSepH), "=");
  EXPECT_EQ(s(a.headerSepLC), "++");
  // The left join has headerLeft above it and groupLeft below it. Both must become single to bring
  // "++" down to "+", since a double vertical arm on either side makes the join two characters
  // wide.
  dbl.headerLeft = SingleLine;
  dbl.groupLeft = SingleLine;
  EXPECT_EQ(s(asciiTableStyleFromSpec(dbl).headerSepLC), "+");
  const auto u = unicodeTableStyleFromSpec(simpleTableStyleSpec(SingleLine, SingleLine));
  // The horizontal separator comes first and the vertical one second, so this draws just a
  // vertical bar.
  EXPECT_EQ(utf8(u.groupSepC(NoLine, SingleLine)), "\u2502");
  EXPECT_EQ(utf8(u.headerTopC(NoLine)), "\u2500");
  EXPECT_EQ(utf8(u.headerSepC(SingleLine, SingleLine)), "\u253C");
}

TEST(TableStyles, BordersCornersAndInheritance) {
  const auto u = unicodeTableStyleFromSpec(simpleTableStyleSpec(SingleLine, SingleLine));
  const auto nb = withoutBorders(u);
  for (LineStyle x : {NoLine, SingleLine, DoubleLine}) {
    // Removed borders are empty strings, not spaces, whatever separator is passed; otherwise the
    // lines would keep a blank column at each side.
    EXPECT_EQ(utf8(nb.groupSepLC(x)), "");
    EXPECT_EQ(utf8(nb.groupSepRC(x)), "");
  }
  EXPECT_EQ(utf8(nb.groupSepH(SingleLine)), "\u2500");
  EXPECT_EQ(utf8(nb.groupSepC(SingleLine, SingleLine)), "\u253C");
  EXPECT_EQ(s(nb.headerSepH), "\u2500");
  EXPECT_EQ(s(nb.groupTopH), "");
  // The top right corner of the part shared by both headers is not changed by removing the right
  // border.
  EXPECT_EQ(s(withoutRightBorder(u).bothHeadersTR), s(u.bothHeadersTR));
  const auto r = withRoundCorners(u);
  EXPECT_EQ(s(r.groupTopL), "\u256D");
  EXPECT_EQ(s(r.groupBottomR), "\u256F");
  // Rounding changes the outer corners of the groups but not this corner or the row header join
  // below.
  EXPECT_EQ(s(r.bothHeadersTR), s(u.bothHeadersTR));
  EXPECT_EQ(s(r.rowHeaderSepTC), s(u.rowHeaderSepTC));
  const auto id = [](LineStyle x) { return x; };
  // Mapping with the identity must behave like the original style, also for two different
  // separators.
  const auto same = inheritStyle<LineStyle, LineStyle>(id, id, u);
  EXPECT_EQ(utf8(same.groupSepC(SingleLine, DoubleLine)), utf8(u.groupSepC(SingleLine, DoubleLine)));
  // A style over Boolean separators: true draws a line.
  const auto onOff = [](bool b) { return b ? SingleLine : NoLine; };
  const auto bools = inheritStyle<bool, bool>(onOff, onOff, u);
  EXPECT_EQ(utf8(bools.groupSepH(true)), "\u2500");
  EXPECT_EQ(utf8(bools.groupSepH(false)), "");
}

TEST(Presets, SampleStrings) {
  EXPECT_EQ(s(asciiS().groupTopL), "+");
  EXPECT_EQ(s(asciiRoundS().headerSepLC), ":");
  EXPECT_EQ(utf8(asciiRoundS().groupSepLC(SingleLine)), ":");
  EXPECT_EQ(s(asciiDoubleS().bothHeadersBR), "++");
  EXPECT_EQ(utf8(asciiDoubleS().headerSepC(SingleLine, SingleLine)), "+");
  // Single vertical with a double arm to the right: the line under the header is double, the
  // border is not.
  EXPECT_EQ(s(unicodeS().headerSepLC), "\u255E");
  EXPECT_EQ(s(unicodeS().rowHeaderSepV), "\u2551");
  EXPECT_EQ(s(unicodeRoundS().groupBottomR), "\u256F");
  // Heavy above and to the right, light below: the join belongs to the bold header and to the
  // light body under it.
  EXPECT_EQ(s(unicodeBoldHeaderS().headerSepLC), "\u2521");
  EXPECT_EQ(s(unicodeBoldHeaderS().headerSepRC), "\u2529");
  EXPECT_EQ(s(unicodeBoldHeaderS().rowHeaderSepTC), "\u2531");
  // A single separator passed in comes out heavy on the header side and light on the body side.
  EXPECT_EQ(utf8(unicodeBoldHeaderS().headerSepC(SingleLine, SingleLine)), "\u2547");
  EXPECT_EQ(utf8(unicodeBoldHeaderS().rowHeaderLeftC(SingleLine)), "\u2523");
  // The border stays heavy where no row separator meets it, while the separators inside the groups
  // stay light.
  EXPECT_EQ(utf8(unicodeBoldStripedS().groupSepLC(NoLine)), "\u2503");
  EXPECT_EQ(utf8(unicodeBoldStripedS().groupSepC(NoLine, SingleLine)), "\u2502");
  EXPECT_EQ(utf8(unicodeBoldStripedS().groupSepH(SingleLine)), "\u2500");
  EXPECT_EQ(s(unicodeDoubleFrameS().rowHeaderSepBC), "\u2569");
  EXPECT_EQ(utf8(unicodeDoubleFrameS().groupBottomC(SingleLine)), "\u2567");
}

TEST(TableStyleSpecs, SeparatorChangesFourFields) {
  // Different styles for headers and groups make it visible which of the two an unchanged field
  // came from.
  const TableStyleSpec base = simpleTableStyleSpec(SingleLine, HeavyLine);
  const TableStyleSpec t = setTableStyleSpecSeparator(DoubleLine, base);
  EXPECT_EQ(t.headerSep, DoubleLine);
  EXPECT_EQ(t.rowHeaderSep, DoubleLine);
  EXPECT_EQ(t.bothHeadersBottom, DoubleLine);
  EXPECT_EQ(t.bothHeadersRight, DoubleLine);
  // These eight header fields and the four group fields below must keep their values; with the
  // four above, sixteen fields are checked.
  for (LineStyle x : {t.headerTop, t.headerLeft, t.headerRight, t.rowHeaderLeft, t.rowHeaderTop, t.rowHeaderBottom,
                      t.bothHeadersTop, t.bothHeadersLeft})
    EXPECT_EQ(x, SingleLine);
  for (LineStyle x : {t.groupLeft, t.groupRight, t.groupTop, t.groupBottom}) EXPECT_EQ(x, HeavyLine);
}

}  // namespace
