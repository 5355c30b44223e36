/*
 * Looks up capabilities on fixture terminals and compares the results with exact escape sequences,
 * so a changed fallback or parameter rule shows up as a changed string. A lookup gives an
 * optional: absence is itself an expected outcome, and a capability that is present may be a plain
 * value or a function still waiting for its arguments. Text results are compared directly, while
 * TermOutput ones go through items, which also shows the line count and the padding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"
#include "termcraft/termcraft.hpp"

namespace {

using namespace termcraft;
using termcraft_test::items;
using termcraft_test::term;
using Text = TermString;

// The text of a counted move, or "absent".
std::string moveText(const Terminal& t, const CountedCap<Text>& c, std::int64_t n) {
  // A missing capability reads as a word of its own, because a move that exists may rightly
  // produce an empty string, as a count of 0 does.
  const auto f = getCapability(t, c);
  return f ? base::toUtf8((*f)(n)) : "absent";
}

TEST(MoveRule, FallbacksBetweenSingleStepAndCounted) {
  const Terminal full = term(U"tc-full"), old = term(U"tc-old"), lf = term(U"tc-lf");
  struct Case {
    const char* name;
    const Terminal* t;
    CountedCap<Text> c;
    std::int64_t n;
    std::string want;
  };
  // With both forms, a count of 1 takes the step, and 5 or -2 the counted form. With the step
  // alone, the count is the number of repeats, so 3 gives three copies and -1 gives none.
  const std::vector<Case> cases = {
      {"both: 0 is nothing", &full, moveRight<Text>(), 0, ""},
      {"both: 1 is the step", &full, moveRight<Text>(), 1, "\x1b[C"},
      {"both: 5 counted", &full, moveRight<Text>(), 5, "\x1b[5C"},
      {"both: negative counted", &full, moveRight<Text>(), -2, "\x1b[-2C"},
      {"step alone, repeated", &old, moveUp<Text>(), 3, "\x1b[A\x1b[A\x1b[A"},
      {"step alone, 0", &old, moveUp<Text>(), 0, ""},
      {"step alone, negative", &old, moveUp<Text>(), -1, ""},
      {"line feed step refused, counted used", &full, moveDown<Text>(), 1, "\x1b[1B"},
      {"non-line-feed step", &old, moveDown<Text>(), 2, "\x1b[B\x1b[B"},
      {"line feed alone: absent", &lf, moveDown<Text>(), 1, "absent"},
      {"neither", &lf, moveLeft<Text>(), 1, "absent"},
  };
  for (const Case& c : cases) EXPECT_EQ(moveText(*c.t, c.c, c.n), c.want) << c.name;
  EXPECT_EQ(getCapability(full, cursorDown1<Text>()), Text(U"\n"));
}

TEST(CursorTable, AddressNewlineAndGeometry) {
  const Terminal full = term(U"tc-full"), old = term(U"tc-old"), lf = term(U"tc-lf");
  // Points count from 0 and the sequence from 1, so row 3, column 7 is sent as 4;8.
  EXPECT_EQ((*getCapability(full, cursorAddress<Text>()))(Point{3, 7}), U"\x1b[4;8H");
  EXPECT_EQ(items((*getCapability(full, cursorAddress<TermOutput>()))(Point{0, 0})), "{1:\x1b[1;1H}");
  EXPECT_EQ((*getCapability(full, columnAddress<Text>()))(9), U"\x1b[10G");
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x1b escape.
  EXPECT_EQ(getCapability(full, newline<Text>()), Text(U"\x1b"
                                                       U"E"));
  EXPECT_EQ(getCapability(old, newline<Text>()), Text(U"\r\n"));  // cr then ind
  EXPECT_EQ(getCapability(lf, newline<Text>()), std::nullopt);    // ind without cr
  EXPECT_EQ(getCapability(full, termColumns()), 80);
  EXPECT_EQ(getCapability(old, termColumns()), std::nullopt);
  EXPECT_EQ(getCapability(old, autoRightMargin()), false);
  EXPECT_EQ(getCapability(full, wraparoundGlitch()), true);
  EXPECT_EQ(items(*getCapability(full, newline<TermOutput>())),
            "{1:\x1b"
            "E}");
}

TEST(EditAndKeys, Lookups) {
  const Terminal full = term(U"tc-full");
  // The argument is the number of lines affected; it travels as the command's count and does not
  // appear in its text.
  EXPECT_EQ(items((*getCapability(full, clearScreen()))(24)), "{24:\x1b[H\x1b[2J$<1>}");
  EXPECT_EQ(getCapability(full, clearEOL<Text>()), Text(U"\x1b[K"));
  EXPECT_EQ(getCapability(full, keyHome()), std::nullopt);  // padded
  EXPECT_EQ(getCapability(full, keyUp()), Text(U"\x1bOA"));
  EXPECT_EQ(getCapability(full, functionKey(12)), Text(U"\x1b[24~"));
  EXPECT_EQ(getCapability(full, functionKey(-1)), std::nullopt);
  EXPECT_EQ(getCapability(full, keyBackspace()), Text(U"\x7f"));
}

TEST(ColorTable, BothNumberingsAndBrackets) {
  const Terminal full = term(U"tc-full"), old = term(U"tc-old"), lf = term(U"tc-lf");
  const auto fg = *getCapability(full, setForegroundColor<Text>());
  EXPECT_EQ(fg(Color::Blue), U"\x1b[34m");
  EXPECT_EQ(fg(Color::ColorNumber(100)), U"\x1b[3100m");
  // Only "setf", padded: refused as text, used as output with the second numbering.
  EXPECT_EQ(getCapability(old, setForegroundColor<Text>()), std::nullopt);
  // This numbering exchanges red and blue: Blue, 4 in the other one, is sent as 1, and Red as 4.
  // Yellow below turns from 3 into 6 the same way.
  const auto oldFg = *getCapability(old, setForegroundColor<TermOutput>());
  EXPECT_EQ(items(oldFg(Color::Blue)), "{1:\x1b[31m$<1>}");
  EXPECT_EQ(items(oldFg(Color::Red)), "{1:\x1b[34m$<1>}");
  EXPECT_EQ((*getCapability(old, setBackgroundColor<Text>()))(Color::Yellow), U"\x1b[46m");
  EXPECT_EQ((*getCapability(full, withForegroundColor<Text>()))(Color::Red, U"x"), U"\x1b[31mx\x1b[39;49m");
  EXPECT_EQ(getCapability(lf, withForegroundColor<Text>()), std::nullopt);
  EXPECT_EQ(getCapability(full, termColors()), 8);

  EXPECT_LT(Color::White, Color::ColorNumber(0));
  EXPECT_LT(Color::ColorNumber(-5), Color::ColorNumber(2));
  EXPECT_EQ(base::show(Color::ColorNumber(-1)), "ColorNumber (-1)");
  EXPECT_EQ(base::showPrec(11, Color::ColorNumber(3)), "(ColorNumber 3)");
  EXPECT_EQ(base::showPrec(11, Color::Cyan), "Cyan");
}

TEST(EffectsTable, SgrOrSingleModes) {
  const Terminal full = term(U"tc-full"), old = term(U"tc-old"), lf = term(U"tc-lf");
  Attributes boldDim;
  boldDim.boldAttr = boldDim.dimAttr = true;
  Attributes standout;
  standout.standoutAttr = true;
  // One sequence carries the whole state: it starts with 0 and adds a parameter for each attribute
  // set, so the defaults still send a reset.
  const auto sgr = *getCapability(full, setAttributes<Text>());
  EXPECT_EQ(sgr(defaultAttributes), U"\x1b[0m");
  EXPECT_EQ(sgr(boldDim), U"\x1b[0;1;2m");
  EXPECT_EQ(sgr(standout), U"\x1b[0;7m");
  // Here each attribute set contributes a sequence of its own, joined in order; the defaults
  // contribute none and give an empty text.
  const auto modes = *getCapability(old, setAttributes<Text>());
  EXPECT_EQ(modes(defaultAttributes), U"");
  EXPECT_EQ(modes(boldDim), U"\x1b[1m\x1b[2m");
  // Present but empty, which is not the same as absent: withAttributes below still works and
  // closes with nothing.
  EXPECT_EQ(getCapability(old, allAttributesOff<Text>()), Text());
  EXPECT_EQ((*getCapability(old, withAttributes<Text>()))(standout, U"s"), U"\x1b[7ms");
  EXPECT_EQ((*getCapability(full, withBold<Text>()))(U"b"), U"\x1b[1mb\x1b[m");
  EXPECT_EQ(getCapability(lf, withBold<Text>()), std::nullopt);
  EXPECT_EQ((*getCapability(full, withUnderline<Text>()))(U"u"), U"\x1b[4mu\x1b[24m");
  EXPECT_EQ(getCapability(old, withStandout<Text>()), std::nullopt);  // no rmso
  EXPECT_EQ(items(*getCapability(full, visualBell())), "{1:\x1b[?5h$<1>\x1b[?5l}");
  EXPECT_FALSE(getCapability(lf, visualBell()).has_value());
  EXPECT_EQ(getCapability(lf, bell<Text>()), Text(U"\a"));
}

}  // namespace
