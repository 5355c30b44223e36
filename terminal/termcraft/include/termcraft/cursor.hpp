/*
 * Builds terminal capabilities for reading margins and size and for moving the cursor; a result
 * comes out only when a capability is run on a Terminal. The parameter S picks the form of the
 * output, TermString or TermOutput. Plain lookups of one terminfo name come first, and moveRule
 * then joins a single-step lookup and a counted one into a function of the count. moveUp,
 * moveDown, moveLeft and moveRight apply that rule, with moveDown taking its single step from
 * downStep, which filters "cud1". Absolute addressing and line changes stand apart from the rule.
 */
#pragma once
// Geometry, margins and cursor motion, with the fallbacks between single-step and counted moves.
#include <cstdint>
#include <functional>

#include "base/export.hpp"
#include "termcraft/base.hpp"

namespace termcraft {

/// A screen position, passed to the address capability unchanged.
struct Point {
  // Terminfo counts both from 0 at the top left; a description for a terminal that counts from 1
  // adds the one itself with %i.
  std::int64_t row;
  std::int64_t col;
  friend bool operator==(const Point&, const Point&) = default;
};

/// A string capability taking one count.
template <class S>
using CountedCap = Capability<std::function<S(std::int64_t)>>;

inline Capability<int> termLines() { return tiGetNum(U"lines"); }
inline Capability<int> termColumns() { return tiGetNum(U"cols"); }
// Set when writing in the last column carries the cursor on to the next line, so column arithmetic
// after a full line depends on it.
inline Capability<bool> autoRightMargin() { return tiGetFlag(U"am"); }
// Set when "cub1" in column 0 goes to the last column of the line above, so a move left is then
// not confined to its line.
inline Capability<bool> autoLeftMargin() { return tiGetFlag(U"bw"); }
// Qualifies "am": after the last column is written, a newline may be ignored or the wrap held back
// until the next character.
inline Capability<bool> wraparoundGlitch() { return tiGetFlag(U"xenl"); }

template <TermStr S>
Capability<S> cursorUp1() {
  return tiGetOutput1<S>(U"cuu1");
}
// The unfiltered lookup. On many descriptions this is a line feed, so moveDown goes through
// downStep instead.
template <TermStr S>
Capability<S> cursorDown1() {
  return tiGetOutput1<S>(U"cud1");
}
template <TermStr S>
Capability<S> cursorLeft1() {
  return tiGetOutput1<S>(U"cub1");
}
template <TermStr S>
Capability<S> cursorRight1() {
  return tiGetOutput1<S>(U"cuf1");
}
// The count fills the first parameter of the string: with "ESC[%p1%dA", 5 gives "ESC[5A".
template <TermStr S>
CountedCap<S> cursorUp() {
  return tiGetOutput1<std::function<S(std::int64_t)>>(U"cuu");
}
template <TermStr S>
CountedCap<S> cursorDown() {
  return tiGetOutput1<std::function<S(std::int64_t)>>(U"cud");
}
template <TermStr S>
CountedCap<S> cursorLeft() {
  return tiGetOutput1<std::function<S(std::int64_t)>>(U"cub");
}
template <TermStr S>
CountedCap<S> cursorRight() {
  return tiGetOutput1<std::function<S(std::int64_t)>>(U"cuf");
}

/// The move rule: with both, 0 is nothing, 1 the single step and any other count the counted
/// form; with the counted form alone, always it; with the single step alone, n steps.
template <TermStr S>
CountedCap<S> moveRule(const Capability<S>& one, const CountedCap<S>& counted) {
  using Fn = std::function<S(std::int64_t)>;
  // Both lookups happen once, when the rule is run on a terminal; the function it returns holds
  // copies and does no lookup per move.
  return CountedCap<S>([one, counted](const Terminal& t) -> std::optional<Fn> {
    std::optional<S> s1 = one.run(t);
    std::optional<Fn> sn = counted.run(t);
    if (s1 && sn)
      return Fn([s1 = *s1, sn = *sn](std::int64_t n) {
        // The counted string is not used for 0, since many ANSI terminals read a count of 0 as 1
        // and would move.
        if (n == 0) return base::mempty<S>();
        if (n == 1) return s1;
        // Reached by negative counts too, which go to the counted form unchecked.
        return sn(n);
      });
    // moveDown ends here when downStep refuses "cud1" but "cud" exists: a move by 1 is then the
    // counted string with 1, such as "ESC[1B".
    if (sn) return sn;
    if (s1)
      return Fn([s1 = *s1](std::int64_t n) {
        S acc = base::mempty<S>();
        // A count of 3 with "ESC[A" gives "ESC[A" three times; 0 or a negative count never enters
        // the loop and gives the empty output.
        for (std::int64_t i = 0; i < n; ++i) acc = base::mappend(acc, s1);
        return acc;
      });
    return std::nullopt;
  });
}

/// "cud1" as a move down, refused when it is padded or a bare line feed (which would also
/// return the carriage on many terminals).
template <TermStr S>
Capability<S> downStep() {
  // Works on the raw text first, because both tests concern what the description holds, whatever S
  // is. Only a string that passes is looked up again in the form S needs. Refusal makes the
  // capability absent, which moveRule treats just like a missing "cud1".
  return termcraft::bind(detail::tiGetRawStr(U"cud1"), [](const TermString& raw) {
    if (strHasPadding(raw)) return termcraft::empty<S>();
    return termcraft::bind(detail::tParmRaw(raw), [](const Expander& e) {
      // Compared after expansion with no parameters, so the test sees the text that would be sent.
      // Only a lone line feed is refused; a longer string that contains one passes.
      if (e({}) == U"\n") return termcraft::empty<S>();
      return tiGetOutput1<S>(U"cud1");
    });
  });
}

// With "ESC[A" and "ESC[%p1%dA", the counts 0, 1 and 5 give nothing, "ESC[A" and "ESC[5A".
template <TermStr S>
CountedCap<S> moveUp() {
  return moveRule(cursorUp1<S>(), cursorUp<S>());
}
// Uses downStep, not cursorDown1: a line feed that also returned the carriage would lose the
// column. Absent when "cud1" is refused or missing and there is no "cud".
template <TermStr S>
CountedCap<S> moveDown() {
  return moveRule(downStep<S>(), cursorDown<S>());
}
template <TermStr S>
CountedCap<S> moveLeft() {
  return moveRule(cursorLeft1<S>(), cursorLeft<S>());
}
template <TermStr S>
CountedCap<S> moveRight() {
  return moveRule(cursorRight1<S>(), cursorRight<S>());
}

template <TermStr S>
Capability<S> cursorHome() {
  return tiGetOutput1<S>(U"home");
}
// Goes to the first column of the last line.
template <TermStr S>
Capability<S> cursorToLL() {
  return tiGetOutput1<S>(U"ll");
}
template <TermStr S>
Capability<S> carriageReturn() {
  return tiGetOutput1<S>(U"cr");
}
// Scrolls the text up one line; terminfo defines it for a cursor on the bottom line.
template <TermStr S>
Capability<S> scrollForward() {
  return tiGetOutput1<S>(U"ind");
}
// The opposite of scrollForward: text moves down one line, with the cursor on the top line.
template <TermStr S>
Capability<S> scrollReverse() {
  return tiGetOutput1<S>(U"ri");
}
/// "nel"; else "cr" then "ind"; else "cr" then "cud1".
template <TermStr S>
Capability<S> newline() {
  auto cat = [](const S& a, const S& b) { return base::mappend(a, b); };
  // Both fallbacks need "cr", so without "nel" and "cr" there is no newline. "cud1" is taken
  // directly here, not through downStep: the carriage is already back, so a line feed that returns
  // it again changes nothing.
  return termcraft::alt(tiGetOutput1<S>(U"nel"),
                        termcraft::liftA2(cat, tiGetOutput1<S>(U"cr"),
                                          termcraft::alt(tiGetOutput1<S>(U"ind"), tiGetOutput1<S>(U"cud1"))));
}
/// "cup" with the row, then the column.
template <TermStr S>
Capability<std::function<S(Point)>> cursorAddress() {
  using Cup = std::function<std::function<S(std::int64_t)>(std::int64_t)>;
  // The looked-up function takes its parameters one at a time; this wraps it to take a Point. The
  // row must go first, as "cup" has it as parameter 1: Point{4, 9} with "ESC[%i%p1%d;%p2%dH" gives
  // "ESC[5;10H".
  return termcraft::fmap([](const Cup& f) { return std::function<S(Point)>([f](Point p) { return f(p.row)(p.col); }); },
                         tiGetOutput1<Cup>(U"cup"));
}
// Moves within the current line to a column counted from 0, as in Point.
template <TermStr S>
CountedCap<S> columnAddress() {
  return tiGetOutput1<std::function<S(std::int64_t)>>(U"hpa");
}
// Changes the row and keeps the column; rows count from 0.
template <TermStr S>
CountedCap<S> rowAddress() {
  return tiGetOutput1<std::function<S(std::int64_t)>>(U"vpa");
}

// Instantiated once in the library for the two output string types.
extern template FAMILY_EXPORT Capability<TermString> cursorUp1<TermString>();
// Each line here needs a matching instantiation in the library, or users of the template can fail
// to link. After a change to a template body the library must be rebuilt too, as callers use its
// copy.
extern template FAMILY_EXPORT Capability<TermString> cursorDown1<TermString>();
extern template FAMILY_EXPORT Capability<TermString> cursorLeft1<TermString>();
extern template FAMILY_EXPORT Capability<TermString> cursorRight1<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> cursorUp<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> cursorDown<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> cursorLeft<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> cursorRight<TermString>();
extern template FAMILY_EXPORT Capability<TermString> downStep<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> moveUp<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> moveDown<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> moveLeft<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> moveRight<TermString>();
extern template FAMILY_EXPORT Capability<TermString> cursorHome<TermString>();
extern template FAMILY_EXPORT Capability<TermString> cursorToLL<TermString>();
extern template FAMILY_EXPORT Capability<TermString> carriageReturn<TermString>();
extern template FAMILY_EXPORT Capability<TermString> scrollForward<TermString>();
extern template FAMILY_EXPORT Capability<TermString> scrollReverse<TermString>();
extern template FAMILY_EXPORT Capability<TermString> newline<TermString>();
extern template FAMILY_EXPORT Capability<std::function<TermString(Point)>> cursorAddress<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> columnAddress<TermString>();
extern template FAMILY_EXPORT CountedCap<TermString> rowAddress<TermString>();
// The same templates again for TermOutput; a template added to one list belongs in the other.
extern template FAMILY_EXPORT Capability<TermOutput> cursorUp1<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> cursorDown1<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> cursorLeft1<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> cursorRight1<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> cursorUp<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> cursorDown<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> cursorLeft<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> cursorRight<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> downStep<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> moveUp<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> moveDown<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> moveLeft<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> moveRight<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> cursorHome<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> cursorToLL<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> carriageReturn<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> scrollForward<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> scrollReverse<TermOutput>();
extern template FAMILY_EXPORT Capability<TermOutput> newline<TermOutput>();
extern template FAMILY_EXPORT Capability<std::function<TermOutput(Point)>> cursorAddress<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> columnAddress<TermOutput>();
extern template FAMILY_EXPORT CountedCap<TermOutput> rowAddress<TermOutput>();

}  // namespace termcraft
