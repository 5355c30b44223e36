/*
 * Turns line styles into related styles and into the strings that draw lines and junctions in
 * ASCII or Unicode. A table row for a style gives its variants, its weight at a junction and its
 * two straight characters. The ASCII junctions are chosen by cases on the styles of the arms left,
 * right, up and down. The Unicode ones first settle straight lines by style, then reduce the arms
 * to weights with joinType and let uJoins look up the character.
 */
#include "gridset/line_style.hpp"

namespace gridset {
namespace {

// In uh and uv, 0 stands for no character, which one() turns into an empty string.
struct Row {
  LineStyle bold, light, dashed, solid;
  UnicodeJoin join;
  char32_t uh, uv;
};
// Indexed by LineStyle.
constexpr Row kRows[] = {
    {NoLine, NoLine, NoLine, NoLine, NoJoin, 0, 0},
    {HeavyLine, SingleLine, DashLine, SingleLine, Light, U'\u2500', U'\u2502'},
    {HeavyLine, SingleLine, HeavyDashLine, HeavyLine, Heavy, U'\u2501', U'\u2503'},
    {DoubleLine, DoubleLine, DoubleLine, DoubleLine, Double, U'\u2550', U'\u2551'},
    {HeavyDashLine, DashLine, DashLine, SingleLine, Light, U'\u2504', U'\u2506'},
    {HeavyDashLine, DashLine, HeavyDashLine, HeavyLine, Heavy, U'\u2505', U'\u2507'},
    {HeavyDash4Line, Dash4Line, Dash4Line, SingleLine, Light, U'\u2508', U'\u250A'},
    {HeavyDash4Line, Dash4Line, HeavyDash4Line, HeavyLine, Heavy, U'\u2509', U'\u250B'},
    {HeavyDash2Line, Dash2Line, Dash2Line, SingleLine, Light, U'\u254C', U'\u254E'},
    {HeavyDash2Line, Dash2Line, HeavyDash2Line, HeavyLine, Heavy, U'\u254D', U'\u254F'},
};
// A value beyond the ten rows falls back to the NoLine row instead of reading past the table.
const Row& row(LineStyle s) noexcept { return kRows[s < 10 ? s : 0]; }

// Light/heavy junctions: row = left * 3 + right, column = up * 3 + down (0 none, 1 light, 2 heavy).
constexpr char16_t kLH[9][9] = {
    {u' ', u'\u2577', u'\u257B', u'\u2575', u'\u2502', u'\u257D', u'\u2579', u'\u257F', u'\u2503'},
    {u'\u2576', u'\u250C', u'\u250E', u'\u2514', u'\u251C', u'\u251F', u'\u2516', u'\u251E', u'\u2520'},
    {u'\u257A', u'\u250D', u'\u250F', u'\u2515', u'\u251D', u'\u2522', u'\u2517', u'\u2521', u'\u2523'},
    {u'\u2574', u'\u2510', u'\u2512', u'\u2518', u'\u2524', u'\u2527', u'\u251A', u'\u2526', u'\u2528'},
    {u'\u2500', u'\u252C', u'\u2530', u'\u2534', u'\u253C', u'\u2541', u'\u2538', u'\u2540', u'\u2542'},
    {u'\u257C', u'\u252E', u'\u2532', u'\u2536', u'\u253E', u'\u2546', u'\u253A', u'\u2544', u'\u254A'},
    {u'\u2578', u'\u2511', u'\u2513', u'\u2519', u'\u2525', u'\u252A', u'\u251B', u'\u2529', u'\u252B'},
    {u'\u257E', u'\u252D', u'\u2531', u'\u2535', u'\u253D', u'\u2545', u'\u2539', u'\u2543', u'\u2549'},
    {u'\u2501', u'\u252F', u'\u2533', u'\u2537', u'\u253F', u'\u2548', u'\u253B', u'\u2547', u'\u254B'},
};

// Double junctions by the arms present (bit 0 left, 1 right, 2 up, 3 down); columns:
// horizontal double and vertical light, horizontal light and vertical double, both double.
char32_t doubleJoin(unsigned arms, int column) noexcept {
  // A 0 marks a combination that cannot be drawn, such as a purely horizontal line with a double
  // vertical. Single arms have no entry and also yield 0, which sends uJoins to the light/heavy
  // table.
  static constexpr struct {
    unsigned arms;
    char16_t c[3];
  } kTable[] = {
      {0b0011, {u'\u2550', 0, 0}},
      {0b1100, {0, u'\u2551', 0}},
      {0b1010, {u'\u2552', u'\u2553', u'\u2554'}},
      {0b1001, {u'\u2555', u'\u2556', u'\u2557'}},
      {0b0110, {u'\u2558', u'\u2559', u'\u255A'}},
      {0b0101, {u'\u255B', u'\u255C', u'\u255D'}},
      {0b1011, {u'\u2564', u'\u2565', u'\u2566'}},
      {0b0111, {u'\u2567', u'\u2568', u'\u2569'}},
      {0b1110, {u'\u255E', u'\u255F', u'\u2560'}},
      {0b1101, {u'\u2561', u'\u2562', u'\u2563'}},
      {0b1111, {u'\u256A', u'\u256B', u'\u256C'}},
  };
  for (const auto& e : kTable)
    if (e.arms == arms) return e.c[column];
  return 0;
}

// The weight shared by the present arms of a pair, or nothing when they differ.
bool pairWeight(UnicodeJoin a, UnicodeJoin b, UnicodeJoin& out) noexcept {
  // An absent arm does not count as a difference: Double with NoJoin gives Double, while Double
  // with Light fails.
  if (a != NoJoin && b != NoJoin && a != b) return false;
  out = a != NoJoin ? a : b;
  return true;
}

base::String one(char32_t c) { return c == 0 ? base::String() : base::String(1, c); }

}  // namespace

LineStyle makeLineBold(LineStyle s) noexcept { return row(s).bold; }
LineStyle makeLineLight(LineStyle s) noexcept { return row(s).light; }
LineStyle makeLineDashed(LineStyle s) noexcept { return row(s).dashed; }
LineStyle makeLineSolid(LineStyle s) noexcept { return row(s).solid; }
UnicodeJoin joinType(LineStyle s) noexcept { return row(s).join; }

base::String asciiHorizontal(LineStyle s) {
  if (s == NoLine) return {};
  return s == DoubleLine ? U"=" : U"-";
}
base::String asciiVertical(LineStyle s) {
  if (s == NoLine) return {};
  // A double vertical is two characters wide, which is why the junction functions double their
  // character when a vertical arm is double.
  return s == DoubleLine ? U"||" : U"|";
}
base::String unicodeHorizontal(LineStyle s) { return one(row(s).uh); }
base::String unicodeVertical(LineStyle s) { return one(row(s).uv); }

base::String asciiJoinString4(LineStyle l, LineStyle r, LineStyle u, LineStyle d) {
  if (l == NoLine && r == NoLine && u == NoLine && d == NoLine) return U" ";
  if (l == NoLine && r == NoLine && u == d) return asciiVertical(u);
  // Horizontals that differ meet in a plus even when no vertical arm is present.
  if (u == NoLine && d == NoLine) return l == r ? asciiHorizontal(l) : U"+";
  return u == DoubleLine || d == DoubleLine ? U"++" : U"+";
}

base::String roundedAsciiJoinString4(LineStyle l, LineStyle r, LineStyle u, LineStyle d) {
  if (l == NoLine && r == NoLine && u == NoLine && d == NoLine) return U" ";
  // The case without arms has already returned, so u and d are a real line here and not both
  // NoLine.
  if (l == NoLine && r == NoLine && u == d) return asciiVertical(u);
  if (u == NoLine && d == NoLine && l == r) return asciiHorizontal(l);
  // Without an arm above, the junction is a top corner or edge and gets a dot; the apostrophe
  // below is its counterpart for the bottom.
  if (u == NoLine) return d == DoubleLine ? U".." : U".";
  if (d == NoLine) return u == DoubleLine ? U"''" : U"'";
  const bool edge = l == NoLine || r == NoLine;
  if (edge && u == SingleLine && d == SingleLine) return U":";
  if (edge && u == DoubleLine && d == DoubleLine) return U"::";
  const base::String colon = u == DoubleLine ? U"::" : U":";
  const base::String plus = u == DoubleLine ? U"++" : U"+";
  // A double horizontal is crossed with a colon and other styles with a plus. The left arm
  // decides, or the right one where there is no left: double horizontals over single verticals
  // give ":".
  if (l == NoLine) return r == DoubleLine ? colon : plus;
  if (l == DoubleLine) return colon;
  return plus;
}

base::String unicodeJoinString4(LineStyle l, LineStyle r, LineStyle u, LineStyle d) {
  // A junction without arms still takes a column, so that the rows around it stay in line.
  if (l == NoLine && r == NoLine && u == NoLine && d == NoLine) return U" ";
  if (l == NoLine && r == NoLine && u == d) return unicodeVertical(u);
  // Straight runs are settled by style because joinType loses the dashes: two DashLine arms give
  // U+2504 here, while uJoins would see two Light arms and return the solid U+2500.
  if (u == NoLine && d == NoLine && l == r) return unicodeHorizontal(l);
  return base::String(1, uJoins(joinType(l), joinType(r), joinType(u), joinType(d)));
}

base::String asciiJoinString(LineStyle h, LineStyle v) { return asciiJoinString4(h, h, v, v); }
base::String roundedAsciiJoinString(LineStyle h, LineStyle v) { return roundedAsciiJoinString4(h, h, v, v); }
base::String unicodeJoinString(LineStyle h, LineStyle v) { return unicodeJoinString4(h, h, v, v); }

char32_t uJoins(UnicodeJoin l, UnicodeJoin r, UnicodeJoin u, UnicodeJoin d) noexcept {
  const UnicodeJoin arms[4] = {l, r, u, d};
  bool anyDouble = false, anyHeavy = false;
  unsigned present = 0, count = 0;
  for (unsigned i = 0; i < 4; ++i) {
    anyDouble |= arms[i] == Double;
    anyHeavy |= arms[i] == Heavy;
    if (arms[i] != NoJoin) present |= 1U << i, ++count;
  }
  if (anyDouble) {
    UnicodeJoin h = NoJoin, v = NoJoin;
    // The double characters need opposite arms of equal weight and no heavy arm. Otherwise the
    // search goes on in the light/heavy table.
    if (!anyHeavy && count >= 2 && pairWeight(l, r, h) && pairWeight(u, d, v)) {
      // Some arm is Double at this point, so if h is not, v must be, and column 1 needs no test of
      // its own.
      const int column = h == Double && v == Double ? 2 : h == Double ? 0 : 1;
      if (const char32_t c = doubleJoin(present, column)) return c;
    }
  }
  // Double is drawn as heavy in this table: Double on the left and Light on the right, with no
  // vertical arms, give row 2 * 3 + 1 = 7 and column 0, which is U+257E. The other weights index
  // the table by their enum values, so NoJoin, Light and Heavy must stay 0, 1 and 2.
  const auto w = [](UnicodeJoin j) { return j == Double ? 2 : static_cast<int>(j); };
  return kLH[w(l) * 3 + w(r)][w(u) * 3 + w(d)];
}

}  // namespace gridset
