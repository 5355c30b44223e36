/*
 * Exercises the cell layer, from reading a cell through signed adjustments to choosing and
 * rendering a trim, pad or alignment. A view pairs a cell with a left and a right number, where a
 * negative one cuts characters and a positive one adds spaces. A CellMod adds two cut mark lengths
 * to that pair, and nothing is drawn until it is built with a concrete mark. The later tests
 * therefore create mods first and then send them through one shared render helper. Extreme widths
 * and failing arithmetic are covered next to the ordinary cases.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/exception.hpp"
#include "gridset/cell.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::isDot;
using gridset_test::kMax;
using gridset_test::kMin;
using gridset_test::showAt;
using gridset_test::str;
using gridset_test::utf8;

// Takes any buildable cell type and returns UTF-8, so strings, texts, optionals, variants and
// nested views can be compared with the same kind of literal.
template <class C>
std::string viewOf(C c, std::int64_t l, std::int64_t r) {
  return utf8(buildCellView<base::String>(CellView<C>{std::move(c), l, r}));
}

TEST(CellViews, AdjustmentsOnStringAndText) {
  struct Case {
    const char* cell;
    std::int64_t l, r;
    const char* out;
  };
  // A cut larger than the cell does not eat into the padding on the other side: "abc" with -5 and
  // 2 still yields two spaces, although 3 - 5 + 2 is 0. A cut on one side and a pad on the other
  // are independent, so 1 and -1 turn "abc" into " ab".
  const std::vector<Case> cases = {
      {"abcdef", -2, 3, "cdef   "},
      {"abc", -5, 0, ""},
      {"abc", -5, 2, "  "},
      {"abc", 0, 0, "abc"},
      {"abc", 1, -1, " ab"},
      {"abcd", -1, -1, "bc"},
      {"abc", kMin, 1, " "},
      {"abc", -1, kMin, ""},
      {"", 2, 0, "  "},
      {"abc", -2, -2, ""},
      {"ab\u2026", -1, 0, "b\u2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(viewOf(str(c.cell), c.l, c.r), c.out) << c.cell << " " << c.l << " " << c.r;
    EXPECT_EQ(viewOf(base::Text(c.cell), c.l, c.r), c.out) << c.cell << " " << c.l << " " << c.r;
    // The output type need not match the cell type, so a string cell is also built into a Text.
    EXPECT_EQ(utf8(buildCellView<base::Text>(CellView<base::String>{str(c.cell), c.l, c.r})), c.out);
  }
}

TEST(CellViews, OptionalEitherAndNestedViews) {
  // An absent cell has no content to cut, so its two numbers are simply added: 2 + 3 gives five
  // spaces, and -1 + 3 gives two.
  EXPECT_EQ(viewOf(std::optional<base::String>(), 2, 3), "     ");
  EXPECT_EQ(viewOf(std::optional<base::String>(), -1, 3), "  ");
  EXPECT_EQ(viewOf(std::optional<base::String>(U"ab"), 1, 0), " ab");
  using E = std::variant<base::String, base::Text>;
  EXPECT_EQ(viewOf(E(base::Text("xyz")), -1, 1), "yz ");
  const CellView<base::String> inner{U"abcd", -1, 0};
  // The outer view works on what the inner one leaves: "abcd" becomes "bcd", then "bc".
  EXPECT_EQ(viewOf(inner, 0, -1), "bc");
  EXPECT_EQ(visibleLength(CellView<CellView<base::String>>{inner, 0, -1}), 2);
  // Visible length is plain arithmetic and is not clamped: 3 - 5 is -2, although the same view
  // renders as an empty string. Callers must cope with a negative length.
  EXPECT_EQ(visibleLength(CellView<base::String>{U"abc", -5, 0}), -2);
  EXPECT_EQ(utf8(buildCell<base::String>(inner)), "bcd");
}

TEST(CellViews, MeasureAlignment) {
  struct Case {
    const char* cell;
    std::int64_t l, r;
    AlignInfo expected;
  };
  // The first number is the width before the separator and the second the width after it; the
  // separator itself is in neither. Without a separator the second is absent, which differs from
  // zero, as "." shows. Cuts apply before measuring: dropping three from "12.5" removes the dot,
  // so the remaining "5" counts as left width. Padding counts too, so 2 and 3 turn {2, 1} into {4,
  // 4}.
  const std::vector<Case> cases = {
      {"12.5", 0, 0, {2, 1}},
      {"1234", 0, 0, {4, std::nullopt}},
      {".", 0, 0, {0, 0}},
      {"12.5", -3, 0, {1, std::nullopt}},
      {"12.5", -2, 0, {0, 1}},
      {"12.5", 0, -2, {2, std::nullopt}},
      {"1234", 1, -9, {0, std::nullopt}},
      {"12.5", 2, 3, {4, 4}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(measureAlignment(isDot, CellView<base::String>{str(c.cell), c.l, c.r}), c.expected)
        << c.cell << " " << c.l << " " << c.r;
  EXPECT_EQ(measureAlignment(isDot, std::optional<base::Text>()), AlignInfo{});
  // Widths count characters, not UTF-8 bytes: this first character takes three bytes but measures
  // 1.
  EXPECT_EQ(measureAlignment(isDot, base::Text("\u4e2d.5")), (AlignInfo{1, 1}));
}

TEST(CellViews, FunctorApplicativeMonad) {
  const CellView<int> x{5, -1, 2};
  EXPECT_EQ(base::fmap([](int v) { return v * 2; }, x), (CellView<int>{10, -1, 2}));
  EXPECT_EQ(base::Applicative<CellViewF>::pure(7), (CellView<int>{7, 0, 0}));
  const CellView<std::function<int(int)>> f{[](int v) { return v + 1; }, 3, -4};
  // Combining two views adds their adjustments side by side: 3 - 1 is 2 and -4 + 2 is -2. The
  // zeros from pure are therefore neutral.
  EXPECT_EQ(base::Applicative<CellViewF>::ap(f, x), (CellView<int>{6, 2, -2}));
  EXPECT_EQ(base::Applicative<CellViewF>::liftA2([](int a, int b) { return a * b; }, x, CellView<int>{3, 1, 1}),
            (CellView<int>{15, 0, 3}));
  // The view returned by the function is merged with the outer one rather than replacing it: -1 +
  // 10 is 9 and 2 + 20 is 22.
  EXPECT_EQ(base::Monad<CellViewF>::bind(x,
                                         [](int v) {
                                           return CellView<int>{v - 1, 10, 20};
                                         }),
            (CellView<int>{4, 9, 22}));
}

TEST(CellViews, RedistributeAdjustment) {
  struct Case {
    std::int64_t wl, wr, l, r, nl, nr;
  };
  // Both adjustments are summed and shared out again by weight. The left share is rounded down and
  // the right side takes the rest, so nothing is lost: 5 at 1:1 gives 2 and 3, while -3 gives -2
  // and -1.
  const std::vector<Case> cases = {{1, 1, 0, 5, 2, 3}, {1, 0, 0, 5, 5, 0}, {1, 1, -3, 0, -2, -1}, {0, 1, 4, 0, 0, 4}};
  for (const auto& c : cases) {
    const auto v = redistributeAdjustment(c.wl, c.wr, CellView<int>{0, c.l, c.r});
    EXPECT_EQ(v.leftAdjustment, c.nl);
    EXPECT_EQ(v.rightAdjustment, c.nr);
  }
  // These weights sum to zero, so there is nothing to divide by.
  EXPECT_THROW(redistributeAdjustment(1, -1, CellView<int>{0, 1, 1}), base::ArithException);
  // Here the weights sum to -1, and dividing the smallest 64-bit number by -1 has no representable
  // result, so it has to throw.
  EXPECT_THROW(redistributeAdjustment(kMin, kMax, CellView<int>{0, 1, 0}), base::ArithException);
}

TEST(TextForms, ViewsModsAndCutInfo) {
  EXPECT_EQ(base::show(CellView<int>{5, -1, 2}), "CellView {baseCell = 5, leftAdjustment = -1, rightAdjustment = 2}");
  // Precedence 11 stands for an argument position, where a value with fields needs parentheses. A
  // constructor without fields, such as MarkLeftCI below, stays bare.
  EXPECT_EQ(showAt(11, CellView<int>{5, -1, 2}), "(CellView {baseCell = 5, leftAdjustment = -1, rightAdjustment = 2})");
  EXPECT_EQ(base::show(keepCell(5)),
            "CellMod {baseCellCM = 5, leftAdjustmentCM = 0, rightAdjustmentCM = 0, leftCutMarkLenCM = 0, "
            "rightCutMarkLenCM = 0}");
  EXPECT_EQ(base::show(CutInfo(SidesCI{FillCA{2}, NoneCA{}})), "SidesCI (FillCA 2) NoneCA");
  EXPECT_EQ(base::show(CutAction(CutCA{-1})), "CutCA (-1)");
  EXPECT_EQ(showAt(11, CutAction(FillCA{3})), "(FillCA 3)");
  EXPECT_EQ(showAt(11, CutInfo(MarkLeftCI{})), "MarkLeftCI");
}

TEST(CellMods, ConstructorsStoreTheirNumbers) {
  // Trimming stores the negated amount, so trimming by -2 widens the cell by 2, whereas padding
  // stores its number as given. The mark length comes after the amounts.
  EXPECT_EQ(trimCellLeft(-2, 0, 1), (CellMod<int>{1, 2, 0, 0, 0}));
  EXPECT_EQ(padCellLeft(-2, 1), (CellMod<int>{1, -2, 0, 0, 0}));
  EXPECT_EQ(trimCell(3, 1, 1, 0, 1), (CellMod<int>{1, -3, -1, 1, 0}));
  // The minimum has no positive counterpart, so its negation is expected to come back as the
  // minimum itself.
  EXPECT_EQ(trimCell(kMin, 0, 0, 0, 1).leftAdjustmentCM, kMin);
  EXPECT_LT((CellMod<int>{1, 0, 0, 0, 0}), (CellMod<int>{1, 0, 0, 0, 1}));
  // Comparison goes field by field with the base cell first, so a smaller cell wins whatever its
  // adjustments are.
  EXPECT_LT((CellMod<int>{1, 9, 9, 9, 9}), (CellMod<int>{2, 0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Padding, trimming, alignment: rendered with the ellipsis.

std::string renderMod(const CellMod<base::String>& m, const CutMark& cm = ellipsisCutMark()) {
  // Builds the mod into both output types and requires equal results, so callers check two
  // renderings at once. The mod holds mark lengths but no mark characters; those come from cm,
  // which may differ from the mark used for trimming.
  const std::string s = utf8(buildCellMod<base::String>(cm, m));
  EXPECT_EQ(utf8(buildCellMod<base::Text>(cm, m)), s);
  return s;
}

TEST(CellLayer, TrimPadAndTrimOrPad) {
  struct Case {
    const char* what;
    CellMod<base::String> mod;
    const char* out;
  };
  const auto e = ellipsisCutMark();
  const base::String abc = U"abcdefgh";
  // The width includes the marks: 5 on the left keeps four letters and the ellipsis. A centred
  // trim to 7 drops one letter on the left and none on the right, so a single mark appears.
  // Centred padding also works downwards: 2 - 5 = -3 splits into -2 and -1 and leaves "cd", while
  // left and right keep a long cell whole.
  const std::vector<Case> cases = {
      {"trim start 5", trim(left, e, 5, abc), "abcd\u2026"},
      {"trim end 5", trim(right, e, 5, abc), "\u2026efgh"},
      {"trim center 5", trim(center, e, 5, abc), "\u2026def\u2026"},
      {"trim center 7", trim(center, e, 7, abc), "\u2026cdefgh"},
      {"trim center 1", trim(center, e, 1, abc), "\u2026"},
      {"trim fits", trim(center, e, 8, abc), "abcdefgh"},
      {"trim start 0", trim(left, e, 0, abc), ""},
      {"trim start -3", trim(left, e, -3, abc), ""},
      {"trimOrPad center 6", trimOrPad(center, e, 6, base::String(U"ab")), "  ab  "},
      {"trimOrPad center 5", trimOrPad(center, e, 5, base::String(U"ab")), " ab  "},
      {"trimOrPad end 4", trimOrPad(right, e, 4, base::String(U"ab")), "  ab"},
      {"trimOrPad start 3", trimOrPad(left, e, 3, abc), "ab\u2026"},
      {"pad center 2", pad(center, 2, base::String(U"abcde")), "cd"},
      {"pad start 2", pad(left, 2, base::String(U"abcde")), "abcde"},
      {"pad end 2", pad(right, 2, base::String(U"abcde")), "abcde"},
      {"pad end 7", pad(right, 7, base::String(U"abcde")), "  abcde"},
      {"between long", trimOrPadBetween(left, e, 2, 4, abc), "abc\u2026"},
      {"between short", trimOrPadBetween(right, e, 4, 6, base::String(U"ab")), "  ab"},
      {"between inside", trimOrPadBetween(right, e, 1, 6, base::String(U"ab")), "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(renderMod(c.mod), c.out) << c.what;
  // Wide marks: the content disappears and the mark is cut to the room.
  EXPECT_EQ(renderMod(trim(left, doubleCutMark(U"<<<", U">>>"), 2, abc), doubleCutMark(U"<<<", U"[]>")), "]>");
  EXPECT_EQ(renderMod(trim(left, noCutMark(), 3, abc), noCutMark()), "abc");
}

TEST(CellLayer, AlignAndAlignFixed) {
  const auto e = ellipsisCutMark();
  const OccSpec dot = predOccSpec(isDot);
  // Three columns before the separator, the separator, and two after it make a column six wide.
  const AlignInfo col{3, 2};
  struct Case {
    const char* what;
    CellMod<base::String> mod;
    const char* out;
  };
  // Think of the cell placed in the full column and then seen through the fixed window. "1.5"
  // becomes "  1.5 ", and its first four columns end inside the cell, so the last is a mark. For
  // "12" the window cuts off padding alone, so no mark appears. A cell wholly outside the window
  // leaves one mark on the side where it lies.
  const std::vector<Case> cases = {
      {"align 1.5", align(dot, col, base::String(U"1.5")), "  1.5 "},
      {"align 12", align(dot, col, base::String(U"12")), " 12   "},
      {"fixed 123.45", alignFixed(left, e, 4, dot, col, base::String(U"123.45")), "123\u2026"},
      {"fixed 1.5", alignFixed(left, e, 4, dot, col, base::String(U"1.5")), "  1\u2026"},
      {"fixed 12", alignFixed(left, e, 4, dot, col, base::String(U"12")), " 12 "},
      {"left of view", alignFixed(right, e, 3, dot, {5, 3}, base::String(U"abc")), "\u2026  "},
      {"right of view", alignFixed(left, e, 3, dot, {5, 3}, base::String(U"a.bc")), "  \u2026"},
      {"empty cell", alignFixed(left, e, 3, dot, {0, 2}, base::String()), "\u2026  "},
      {"no right width", alignFixed(center, e, 6, dot, {3, std::nullopt}, base::String(U"ab")), "  ab  "},
  };
  for (const auto& c : cases) EXPECT_EQ(renderMod(c.mod), c.out) << c.what;
  // A negative drop counts as zero, unlike a negative trim, which pads.
  EXPECT_EQ(dropLeft(-2, 1), (CellView<int>{1, 0, 0}));
  // Adding the separator to the largest width overflows, and this must be reported instead of
  // wrapping round.
  EXPECT_THROW(align(dot, AlignInfo{0, kMax}, base::String(U"1")), base::ArithException);
}

TEST(CellLayer, CutDecisions) {
  // The window is 0 to 4 and the cell 2 to 5, so two spaces are filled on the left and one
  // character is cut on the right.
  EXPECT_EQ(determineCuts(0, 4, 2, 5), CutInfo(SidesCI{FillCA{2}, CutCA{1}}));
  // Ranges exclude their end, so a cell starting at 4 is already outside a window ending at 4 and
  // leaves just a mark.
  EXPECT_EQ(determineCuts(0, 4, 4, 6), CutInfo(MarkRightCI{}));
  EXPECT_EQ(determineCuts(3, 6, 0, 3), CutInfo(MarkLeftCI{}));
  EXPECT_EQ(numSpacesAfterCut(CutCA{3}, 5, 7), -5);
  EXPECT_EQ(numSpacesAfterCut(FillCA{2}, 5, 3), 2);
  EXPECT_EQ(viewRange(center, 3, 5, 3), (std::pair<std::int64_t, std::int64_t>{3, 6}));
  EXPECT_EQ(viewRange(center, 4, 5, 3), (std::pair<std::int64_t, std::int64_t>{3, 7}));
  // A window wider than the column may start below zero; -3 to 9 still spans the requested 12.
  EXPECT_EQ(viewRange(center, 12, 2, 2), (std::pair<std::int64_t, std::int64_t>{-3, 9}));
  EXPECT_THROW(cellRange(0, AlignInfo{0, kMax}), base::ArithException);
}

TEST(CellLayer, BuildCellModMarks) {
  // Marks are added to whatever the adjustments leave. A length of 5 draws the one-character
  // ellipsis once, and a negative length draws nothing.
  const CellMod<base::String> m{U"abc", 0, 0, 5, 0};
  EXPECT_EQ(renderMod(m), "\u2026abc");
  EXPECT_EQ(renderMod(CellMod<base::String>{U"abc", 0, 0, -1, kMin}), "abc");
  // A shortened left mark keeps its beginning, here "<" out of "<[", while a right mark keeps its
  // end.
  EXPECT_EQ(renderMod(CellMod<base::String>{U"abc", 0, 0, 1, 2}, doubleCutMark(U"<[", U"]>")), "<abc]>");
}

TEST(CellLayer, ExtremeWidthsStayDefined) {
  const auto e = ellipsisCutMark();
  const base::String s = U"abcdef";
  // Near the 64-bit limits a plain width subtraction could overflow, so each position is tried
  // with the values at and beside them.
  for (std::int64_t n : {kMin, kMin + 1, std::int64_t{-1}, std::int64_t{0}, kMax - 1, kMax}) {
    for (Position<H> p : {left, Position<H>(center), right}) {
      const auto t = trim(p, e, n, s);
      const auto tp = trimOrPad(p, e, n, s);
      const auto pd = pad(p, n, s);
      // Only the cut results are rendered: a huge pad would allocate n spaces.
      if (n <= 0) {
        EXPECT_EQ(renderMod(t), "") << n;
        EXPECT_EQ(renderMod(tp), "") << n;
      }
      // Layout functions record numbers and leave the content alone, so the base cell must come
      // back unchanged at any width.
      EXPECT_EQ(t.baseCellCM, s);
      EXPECT_EQ(tp.baseCellCM, s);
      EXPECT_EQ(pd.baseCellCM, s);
    }
  }
}

}  // namespace
