/*
 * Checks the style value by itself: how two styles combine, how they compare, how they print, and
 * which escape parameters they turn into. Combining is the base for the rest, because a renderer
 * nests regions by merging the inner style with the enclosing one, the left operand winning in
 * each field. Most tests are tables of a computed value beside the expected one, with a name or
 * number in the failure message. The expected styles are written partly as plain field lists, in
 * the order foreground, background, bold, italics, underlining, so reordering the fields would
 * affect the ordering and printing tests as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.hpp"
#include "lineform-ansi/render/terminal/internal.hpp"

namespace {

using namespace lineform_ansi;
using base::mappend;

const AnsiStyle kEmpty = base::mempty<AnsiStyle>();

TEST(AnsiStyleCombine, LeftOperandWinsFieldByField) {
  struct Case {
    const char* name;
    AnsiStyle got, want;
  };
  // A colour is taken whole, intensity and name together, so dull red over vivid blue stays dull
  // red. In the sconcat case dull blue first gains bold, then red on the left replaces the blue,
  // leaving vivid red and bold.
  const std::vector<Case> cases = {
      {"inner colour kept, bold added", mappend(color(Color::Red), mappend(bold, color(Color::Blue))),
       AnsiStyle{std::pair{Intensity::Vivid, Color::Red}, {}, Bold::Bold, {}, {}}},
      {"dull left beats vivid right", mappend(colorDull(Color::Red), color(Color::Blue)), colorDull(Color::Red)},
      {"attributes accumulate", mappend(bold, italicized), AnsiStyle{{}, {}, Bold::Bold, Italicized::Italicized, {}}},
      {"both layers", mappend(bgColor(Color::Green), color(Color::Green)),
       AnsiStyle{std::pair{Intensity::Vivid, Color::Green}, std::pair{Intensity::Vivid, Color::Green}, {}, {}, {}}},
      {"mempty on the left", mappend(kEmpty, bgColorDull(Color::Cyan)), bgColorDull(Color::Cyan)},
      {"mempty on the right", mappend(underlined, kEmpty), underlined},
      {"sconcat folds from the right",
       base::sconcat(std::vector<AnsiStyle>{color(Color::Red), colorDull(Color::Blue), bold}),
       mappend(color(Color::Red), bold)},
      {"sconcat of one", base::sconcat(std::vector<AnsiStyle>{italicized}), italicized},
      {"mconcat of none", base::mconcat(std::vector<AnsiStyle>{}), kEmpty},
      {"mconcat", base::mconcat(std::vector<AnsiStyle>{bold, bgColor(Color::White)}),
       mappend(bold, bgColor(Color::White))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(AnsiStyleCombine, StimesIsIdempotentAndRejectsNonPositive) {
  const AnsiStyle s = mappend(color(Color::Magenta), underlined);
  for (int n : {1, 5, 8}) EXPECT_EQ(base::stimes(n, s), s) << n;
  // A multiplier of about a trillion cannot be reached by repeated combining in reasonable time,
  // so the answer must come without a loop over the count.
  EXPECT_EQ(base::stimes(std::int64_t{1} << 40, s), s);
  // Zero raises just as a negative count does; it does not give the empty style.
  for (int n : {0, -3}) {
    try {
      (void)base::stimes(n, s);
      ADD_FAILURE() << n;
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "stimes: positive multiplier expected");
    }
  }
}

TEST(AnsiStyleOrd, StructuralAbsentBeforePresent) {
  EXPECT_EQ(base::compare(color(Color::Red), kEmpty), base::Ordering::GT);
  EXPECT_LT(color(Color::White), colorDull(Color::Black));  // intensity decides first
  EXPECT_LT(color(Color::Black), color(Color::Red));
  // The left style has no foreground, and absent sorts before present, so the comparison is
  // decided before the backgrounds are looked at.
  EXPECT_LT(bgColor(Color::White), color(Color::Black));  // foreground is the first field
  EXPECT_LT(Color::Black, Color::White);
  EXPECT_LT(Intensity::Vivid, Intensity::Dull);
  EXPECT_LT(Layer::Foreground, Layer::Background);
  EXPECT_NE(bold, italicized);
  // The order of operands matters only when both set the same field; these two set different ones.
  EXPECT_EQ(mappend(bold, italicized), mappend(italicized, bold));
}

TEST(AnsiStyleShow, RecordAndNames) {
  const std::string empty =
      "SetAnsiStyle {ansiForeground = Nothing, ansiBackground = Nothing, ansiBold = Nothing, ansiItalics = Nothing, "
      "ansiUnderlining = Nothing}";
  EXPECT_EQ(base::show(kEmpty), empty);
  // Record syntax gains parentheses from precedence 11 upwards but not at 10, while a bare name
  // such as Magenta has none even at 11.
  EXPECT_EQ(base::showPrec(11, kEmpty), "(" + empty + ")");
  EXPECT_EQ(base::showPrec(10, kEmpty), empty);
  EXPECT_EQ(base::show(mappend(color(Color::Red), mappend(bgColorDull(Color::Blue), mappend(bold, underlined)))),
            "SetAnsiStyle {ansiForeground = Just (Vivid,Red), ansiBackground = Just (Dull,Blue), ansiBold = Just Bold, "
            "ansiItalics = Nothing, ansiUnderlining = Just Underlined}");
  EXPECT_EQ(base::showPrec(11, Color::Magenta), "Magenta");
  EXPECT_EQ(base::show(std::vector<Color>{Color::Cyan, Color::Yellow}), "[Cyan,Yellow]");
  EXPECT_EQ(base::show(std::vector<Layer>{Layer::Background}), "[Background]");
  EXPECT_EQ(base::show(Italicized::Italicized), "Italicized");
}

TEST(StylesToSgrs, ParametersAndEscapeText) {
  struct Case {
    AnsiStyle style;
    std::vector<int> params;
    const char* raw;
  };
  // The leading 0 clears earlier attributes, so each sequence describes the full style. The
  // colour's number is added to a base: 30 for dull and 90 for vivid foreground, 40 and 100 for
  // background. Vivid red is 90 + 1 = 91 and vivid white background is 100 + 7 = 107.
  const std::vector<Case> cases = {
      {kEmpty, {0}, "\x1b[0m"},
      {mappend(color(Color::Red), bold), {0, 91, 1}, "\x1b[0;91;1m"},
      {colorDull(Color::Black), {0, 30}, "\x1b[0;30m"},
      {bgColor(Color::White), {0, 107}, "\x1b[0;107m"},
      {bgColorDull(Color::Cyan), {0, 46}, "\x1b[0;46m"},
      // Order is fixed whatever the order of combination.
      {mappend(underlined, mappend(italicized, mappend(bold, mappend(bgColor(Color::Blue), colorDull(Color::Yellow))))),
       {0, 33, 104, 1, 3, 4},
       "\x1b[0;33;104;1;3;4m"},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (const SGR& g : stylesToSgrs(c.style)) got.push_back(g.parameter());
    // Skips the escape byte, so that a failure message prints the sequence as text instead of
    // restyling the terminal.
    EXPECT_EQ(got, c.params) << c.raw + 1;
    EXPECT_EQ(styleToRawText(c.style).utf8(), c.raw);
  }
  EXPECT_EQ(convertColor(Color::Blue), SgrColor::Blue);
  // The numeric value matters, not just the name, because it is the offset within the colour
  // parameters.
  EXPECT_EQ(static_cast<int>(convertColor(Color::White)), 7);
}

}  // namespace
