/*
 * Checks how formatted cells behave in layout. Cuts, padding and alignment work on the visible
 * characters across leaf borders, while affixes pass through untouched and without width. Joining,
 * comparing and showing such values is covered too, since cells are assembled that way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridset/formatted.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::utf8;
using S = base::String;
using F = Formatted<S>;

F two() {
  return F::concat({formatted<S>(U"<1>", plain<S>(U"abc"), U"</1>"), formatted<S>(U"<2>", plain<S>(U"de"), U"</2>")});
}

TEST(FormattedCells, CutsKeepEveryAffix) {
  struct Case {
    std::int64_t l, r;
    const char* out;
  };
  // Five characters are visible. Cutting four from the left uses up "abc" and then "d", yet both
  // tag pairs remain, so formatting that was opened is also closed. Padding goes outside the
  // outermost affixes.
  const std::vector<Case> cases = {
      {-4, 0, "<1></1><2>e</2>"},       {0, -4, "<1>a</1><2></2>"}, {-1, -1, "<1>bc</1><2>d</2>"},
      {2, 1, "  <1>abc</1><2>de</2> "}, {-9, -9, "<1></1><2></2>"}, {-3, -2, "<1></1><2></2>"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(buildCellView<S>(CellView<F>{two(), c.l, c.r})), c.out) << c.l << c.r;
  EXPECT_EQ(utf8(buildCell<S>(two())), "<1>abc</1><2>de</2>");
  EXPECT_EQ(visibleLength(two()), 5);
  EXPECT_EQ(visibleLength(formatted<S>(U"x", F(), U"y")), 0);
  // Cut marks stand outside all affixes.
  EXPECT_EQ(utf8(buildCellMod<S>(ellipsisCutMark(), trim(left, ellipsisCutMark(), 3, two()))),
            "<1>ab</1><2></2>\u2026");
}

TEST(FormattedCells, AlignmentAndMonoid) {
  const auto dot = [](char32_t c) { return c == U'.'; };
  EXPECT_EQ(measureAlignment(dot, F::concat({plain<S>(U"12"), plain<S>(U"3.45")})), (AlignInfo{3, 2}));
  // The leaves are measured as one string: once the dot is found, later leaves count to the right,
  // so "2" and "34" give 3.
  EXPECT_EQ(measureAlignment(dot, F::concat({plain<S>(U"1.2"), plain<S>(U"34")})), (AlignInfo{1, 3}));
  EXPECT_EQ(measureAlignment(dot, F::concat({plain<S>(U"12"), plain<S>(U"34")})), (AlignInfo{4, std::nullopt}));
  const F p = plain<S>(U"p"), q = plain<S>(U"q"), r = plain<S>(U"r");
  EXPECT_EQ(base::sappend(F(), p), p);
  EXPECT_EQ(base::sappend(p, F()), p);
  EXPECT_EQ(base::sappend(p, F::concat({q, r})), F::concat({p, q, r}));
  // An empty concatenation is not neutral as F() is: joining it to p leaves a one-element
  // concatenation, which differs from p itself.
  EXPECT_EQ(base::sappend(F::concat({}), p), F::concat({p}));
  EXPECT_NE(F::concat({p}), p);
  EXPECT_EQ(base::stimes(3, p), F::concat({p, p, p}));
  // Repetition needs a count of at least one, although an empty value exists.
  EXPECT_THROW((void)base::stimes(0, p), std::exception);
  EXPECT_EQ(base::show(formatted<S>(U"[", p, U"]")), "Format \"[\" (Plain \"p\") \"]\"");
  EXPECT_EQ(base::show(F::concat({p, F()})), "Concat [Plain \"p\",Empty]");
}

TEST(FormattedCells, DeepNestingNeedsNoCallStack) {
  F f = plain<S>(U"x");
  // The affixes are empty, so the nesting changes neither length nor output, and measuring and
  // building must get through 100000 levels without deep recursion.
  for (int i = 0; i < 100000; ++i) f = formatted<S>(U"", f, U"");
  EXPECT_EQ(visibleLength(f), 1);
  EXPECT_EQ(utf8(buildCellView<S>(CellView<F>{f, 1, 0})), " x");
}

}  // namespace
