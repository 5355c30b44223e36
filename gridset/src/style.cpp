/*
 * Turns a spec, which gives one line style for each edge of a table, into the strings and
 * functions that draw its lines and joins. tableStyleFromSpec does the work with three drawing
 * functions, and its thin wrappers choose the Unicode, ASCII or rounded ASCII set. Pieces the spec
 * settles are bound to their styles there, while pieces that depend on a column or row separator
 * stay functions of that separator's style. The ready-made styles below are each built on first
 * call and returned by reference to the same object afterwards.
 */
#include "gridset/style.hpp"

namespace gridset {

TableStyle<LineStyle, LineStyle> tableStyleFromSpec(LineFn h, LineFn v, JoinFn j, const TableStyleSpec& s) {
  // The lambdas capture the drawing function and the line style by value, so the finished style
  // does not refer back to s.
  const auto H = [h](LineStyle x) { return StyleString([h, x] { return h(x); }); };
  const auto V = [v](LineStyle x) { return StyleString([v, x] { return v(x); }); };
  // Joins take their four arms in the order left, right, up, down, with NoLine for an arm that is
  // absent. Swapping two arguments still compiles but draws the wrong corner.
  const auto J = [j](LineStyle l, LineStyle r, LineStyle u, LineStyle d) {
    return StyleString([j, l, r, u, d] { return j(l, r, u, d); });
  };
  TableStyle<LineStyle, LineStyle> t;
  t.headerSepH = H(s.headerSep);
  // The left end of the header separator: nothing to the left, the separator to the right, the
  // header's left edge above and the body's left edge below.
  t.headerSepLC = J(NoLine, s.headerSep, s.headerLeft, s.groupLeft);
  t.headerSepRC = J(s.headerSep, NoLine, s.headerRight, s.groupRight);
  // The styles of the column separators are not in the spec: a is the one above the line and b the
  // one below, given when the line is drawn.
  t.headerSepC = [j, sep = s.headerSep](LineStyle a, LineStyle b) { return j(sep, sep, a, b); };
  t.headerTopH = H(s.headerTop);
  t.headerTopL = J(NoLine, s.headerTop, NoLine, s.headerLeft);
  t.headerTopR = J(s.headerTop, NoLine, NoLine, s.headerRight);
  t.headerTopC = [j, top = s.headerTop](LineStyle a) { return j(top, top, NoLine, a); };
  t.headerL = V(s.headerLeft);
  t.headerR = V(s.headerRight);
  t.headerC = [v](LineStyle a) { return v(a); };
  t.rowHeaderSepV = V(s.rowHeaderSep);
  t.rowHeaderSepTC = J(s.rowHeaderTop, s.groupTop, NoLine, s.rowHeaderSep);
  t.rowHeaderSepBC = J(s.rowHeaderBottom, s.groupBottom, s.rowHeaderSep, NoLine);
  // Here the arguments are the horizontal arms, a to the left and b to the right, since the
  // vertical line through the join is the fixed one.
  t.rowHeaderSepC = [j, sep = s.rowHeaderSep](LineStyle a, LineStyle b) { return j(a, b, sep, sep); };
  t.rowHeaderLeftV = V(s.rowHeaderLeft);
  t.rowHeaderLeftT = J(NoLine, s.rowHeaderTop, NoLine, s.rowHeaderLeft);
  t.rowHeaderLeftB = J(NoLine, s.rowHeaderBottom, s.rowHeaderLeft, NoLine);
  t.rowHeaderLeftC = [j, l = s.rowHeaderLeft](LineStyle a) { return j(NoLine, a, l, l); };
  t.rowHeaderT = H(s.rowHeaderTop);
  t.rowHeaderB = H(s.rowHeaderBottom);
  t.rowHeaderC = [h](LineStyle a) { return h(a); };
  t.bothHeadersTL = J(NoLine, s.bothHeadersTop, NoLine, s.bothHeadersLeft);
  t.bothHeadersTR = J(s.bothHeadersTop, s.headerTop, NoLine, s.bothHeadersRight);
  t.bothHeadersBL = J(NoLine, s.bothHeadersBottom, s.bothHeadersLeft, s.rowHeaderLeft);
  // Four edges meet at this corner, one from each region: the corner block's bottom and right, the
  // header separator and the row header separator.
  t.bothHeadersBR = J(s.bothHeadersBottom, s.headerSep, s.bothHeadersRight, s.rowHeaderSep);
  t.bothHeadersL = V(s.bothHeadersLeft);
  t.bothHeadersR = V(s.bothHeadersRight);
  t.bothHeadersT = H(s.bothHeadersTop);
  t.bothHeadersB = H(s.bothHeadersBottom);
  t.groupL = V(s.groupLeft);
  t.groupR = V(s.groupRight);
  t.groupC = [v](LineStyle a) { return v(a); };
  t.groupSepH = [h](LineStyle a) { return h(a); };
  // A full crossing: a is the horizontal style on both sides and b the vertical style above and
  // below, so SingleLine and DoubleLine give j(SingleLine, SingleLine, DoubleLine, DoubleLine).
  t.groupSepC = [j](LineStyle a, LineStyle b) { return j(a, a, b, b); };
  t.groupSepLC = [j, l = s.groupLeft](LineStyle a) { return j(NoLine, a, l, l); };
  t.groupSepRC = [j, r = s.groupRight](LineStyle a) { return j(a, NoLine, r, r); };
  t.groupTopC = [j, top = s.groupTop](LineStyle a) { return j(top, top, NoLine, a); };
  t.groupTopL = J(NoLine, s.groupTop, NoLine, s.groupLeft);
  t.groupTopR = J(s.groupTop, NoLine, NoLine, s.groupRight);
  t.groupTopH = H(s.groupTop);
  t.groupBottomC = [j, b = s.groupBottom](LineStyle a) { return j(b, b, a, NoLine); };
  t.groupBottomL = J(NoLine, s.groupBottom, s.groupLeft, NoLine);
  t.groupBottomR = J(s.groupBottom, NoLine, s.groupRight, NoLine);
  t.groupBottomH = H(s.groupBottom);
  return t;
}

TableStyle<LineStyle, LineStyle> unicodeTableStyleFromSpec(const TableStyleSpec& spec) {
  return tableStyleFromSpec(unicodeHorizontal, unicodeVertical, unicodeJoinString4, spec);
}
TableStyle<LineStyle, LineStyle> asciiTableStyleFromSpec(const TableStyleSpec& spec) {
  return tableStyleFromSpec(asciiHorizontal, asciiVertical, asciiJoinString4, spec);
}
TableStyle<LineStyle, LineStyle> roundedAsciiTableStyleFromSpec(const TableStyleSpec& spec) {
  return tableStyleFromSpec(asciiHorizontal, asciiVertical, roundedAsciiJoinString4, spec);
}

TableStyleSpec simpleTableStyleSpec(LineStyle header, LineStyle body) noexcept {
  // The values are positional: the first twelve fields take the header style and the last four the
  // body style. Reordering the fields of TableStyleSpec would change the result without an error.
  return TableStyleSpec{header, header, header, header, header, header, header, header,
                        header, header, header, header, body,   body,   body,   body};
}

// Sets the four edges that meet where the headers and the body touch, so the line under the
// headers and the line beside the row header each keep one style along their whole length. The
// spec is taken by value, so the caller's own stays as it was.
TableStyleSpec setTableStyleSpecSeparator(LineStyle sep, TableStyleSpec spec) noexcept {
  spec.headerSep = sep;
  spec.rowHeaderSep = sep;
  spec.bothHeadersBottom = sep;
  spec.bothHeadersRight = sep;
  return spec;
}

namespace {
using Style = TableStyle<LineStyle, LineStyle>;
TableStyleSpec all(LineStyle x) noexcept { return simpleTableStyleSpec(x, x); }
}  // namespace

const Style& asciiS() {
  // A function-local static is initialised once, on the first call, even when several threads
  // arrive together.
  static const Style s = asciiTableStyleFromSpec(all(SingleLine));
  return s;
}
const Style& asciiRoundS() {
  static const Style s = roundedAsciiTableStyleFromSpec(all(SingleLine));
  return s;
}
const Style& asciiDoubleS() {
  static const Style s = asciiTableStyleFromSpec(simpleTableStyleSpec(DoubleLine, SingleLine));
  return s;
}
const Style& unicodeS() {
  static const Style s = unicodeTableStyleFromSpec(setTableStyleSpecSeparator(DoubleLine, all(SingleLine)));
  return s;
}
const Style& unicodeRoundS() {
  // Calling unicodeS() here makes sure that style exists before it is copied, whatever the order
  // in which callers ask for the two.
  static const Style s = withRoundCorners(unicodeS());
  return s;
}
const Style& unicodeBoldS() {
  static const Style s = unicodeTableStyleFromSpec(all(HeavyLine));
  return s;
}
const Style& unicodeBoldStripedS() {
  static const Style s = [] {
    Style t = unicodeBoldS();
    // The horizontal style is ignored, so the column line runs straight through a row separator
    // instead of forming a crossing with it.
    t.groupSepC = [](LineStyle, LineStyle b) { return unicodeVertical(b); };
    // The outer edges likewise run on unbroken, with the heavy vertical bar whatever style the
    // separator has.
    t.groupSepLC = [](LineStyle) { return base::String(U"\u2503"); };
    t.groupSepRC = [](LineStyle) { return base::String(U"\u2503"); };
    return t;
  }();
  return s;
}
const Style& unicodeDoubleFrameS() {
  static const Style s = unicodeTableStyleFromSpec(all(DoubleLine));
  return s;
}
const Style& unicodeBoldHeaderS() {
  static const Style s = [] {
    // Leaves a line style unchanged, for the places where makeLineBold is not to apply.
    const auto id = [](LineStyle x) { return x; };
    return inheritStyleHeaderGroup<LineStyle, LineStyle>(
        makeLineBold, id, makeLineBold, id, unicodeTableStyleFromSpec(simpleTableStyleSpec(HeavyLine, SingleLine)));
  }();
  return s;
}

// The styles every caller over plain separators uses are compiled once.
template TableStyle<LineStyle, LineStyle>::TableStyle(const TableStyle<LineStyle, LineStyle>&);
// An explicit instantiation definition may appear only once in the program for the same types.
template TableStyle<LineStyle, LineStyle>::~TableStyle();
template TableStyle<LineStyle, LineStyle> withoutBorders(TableStyle<LineStyle, LineStyle>);
template TableStyle<LineStyle, LineStyle> withRoundCorners(TableStyle<LineStyle, LineStyle>);

}  // namespace gridset
