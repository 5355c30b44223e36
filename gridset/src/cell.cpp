/*
 * Works out how far a cell must be padded, cut and marked to fit its column, and measures strings
 * around an alignment character. A measurement holds the width before that character and, if it
 * was found, the width after it; combineAI merges two of them. For a column of fixed width,
 * alignFixed places view and cell on one axis of positions, determineCuts compares the two ranges,
 * and applyCutInfo turns the outcome into adjustments. Positive adjustments add spaces, negative
 * ones remove characters.
 */
#include <algorithm>
#include <limits>

#include "gridset/cell.hpp"
#include "gridset/detail/arith.hpp"
#include "gridset/detail/cell_core.hpp"

namespace gridset {
namespace detail {
namespace {

// The alignment character takes one column of its own, hence the extra one; where it is absent,
// nothing stands to the right.
std::int64_t room(const AlignInfo& a) { return a.rightWidth ? succ(*a.rightWidth) : 0; }
std::int64_t nonNeg(std::int64_t x) noexcept { return x < 0 ? 0 : x; }

}  // namespace

Mod trimPrime(PosCase p, std::int64_t lm, std::int64_t rm, std::int64_t n, std::int64_t len) noexcept {
  switch (p) {
    case PosCase::Start:
      // The cut goes rm beyond the excess to make room for the mark: len 10, n 6 and rm 1 remove 5
      // characters, and the 5 kept plus the mark give 6.
      return {0, wsub(wsub(n, len), rm), 0, std::min(rm, n)};
    case PosCase::End:
      return {wsub(wsub(n, len), lm), 0, std::min(lm, n), 0};
    case PosCase::Center:
      break;
  }
  // An odd excess character comes off the left: len 10, n 5 and marks of 1 give s 5, q 2 and m 1,
  // so 4 go on the left and 3 on the right, leaving 3 between the two marks.
  const std::int64_t s = wsub(len, n), q = floorHalf(s), m = modTwo(s);
  if (q == 0 && m == 1) return {wneg(wadd(lm, 1)), 0, n, 0};
  // The marks don't both fit, so the text is dropped whole and n is shared between them: 3 becomes
  // 1 on the left and 2 on the right.
  if (n < wadd(lm, rm)) return {wneg(len), 0, floorHalf(n), wadd(floorHalf(n), modTwo(n))};
  return {wneg(wadd(wadd(lm, q), m)), wneg(wadd(rm, q)), lm, rm};
}

Mod trim(PosCase p, std::int64_t lm, std::int64_t rm, std::int64_t n, std::int64_t len) noexcept {
  return n < len ? trimPrime(p, lm, rm, n, len) : Mod{};
}

Mod trimOrPad(PosCase p, std::int64_t lm, std::int64_t rm, std::int64_t n, std::int64_t len) noexcept {
  if (len < n) return pad(p, n, len);
  if (len == n) return {};
  return trimPrime(p, lm, rm, n, len);
}

Mod align(const AlignInfo& column, const AlignInfo& cell) {
  // Column (3, 2) and a cell of width 1 without the alignment character give 2 spaces left and 3
  // right, together the full 6. Clamping at zero means that a cell wider than its column is not
  // cut here.
  return {nonNeg(wsub(column.leftWidth, cell.leftWidth)), nonNeg(wsub(room(column), room(cell))), 0, 0};
}

// The column must have a rightWidth, as it is read without a test. For column (3, 2), n 4 and End,
// the view is [2, 6); a cell (1, 1) covers [2, 5), so nothing is cut and one space fills the
// right.
Mod alignFixed(PosCase p, std::int64_t lm, std::int64_t rm, std::int64_t n, const AlignInfo& column,
               const AlignInfo& cell) {
  const std::int64_t l = column.leftWidth, r = *column.rightWidth;
  const auto [vs, ve] = viewRange(Position<H>{p}, n, l, r);
  const auto [cs, ce] = cellRange(l, cell);
  return applyCutInfo(determineCuts(vs, ve, cs, ce), lm, rm, n, wsub(ce, cs));
}

Mod applyCutInfo(const CutInfo& ci, std::int64_t lm, std::int64_t rm, std::int64_t n, std::int64_t b) noexcept {
  // The cell starts beyond the view's right end, so the whole of b is removed and the view shows
  // spaces followed by the right mark.
  if (std::holds_alternative<MarkRightCI>(ci)) return {nonNeg(wsub(n, rm)), wneg(b), 0, std::min(rm, n)};
  if (std::holds_alternative<MarkLeftCI>(ci)) return {wneg(b), nonNeg(wsub(n, lm)), std::min(lm, n), 0};
  const auto& [la, ra] = std::get<SidesCI>(ci);
  const CutCA* lc = std::get_if<CutCA>(&la);
  const CutCA* rc = std::get_if<CutCA>(&ra);
  if (lc && rc) return {wneg(wadd(lc->k, lm)), wneg(wadd(rc->k, rm)), floorHalf(n), wadd(floorHalf(n), modTwo(n))};
  // When the cut and its mark need more than the cell holds, the shortfall comes out of the
  // padding opposite: b 3, k 2 and lm 2 with FillCA 4 leave 3 spaces beside the 2 mark characters,
  // the 5 columns wanted.
  if (lc) return {wneg(wadd(lc->k, lm)), numSpacesAfterCut(ra, b, wadd(lc->k, lm)), n, 0};
  if (rc) return {numSpacesAfterCut(la, b, wadd(rc->k, rm)), wneg(wadd(rc->k, rm)), 0, n};
  return {surplusSpace(la), surplusSpace(ra), 0, 0};
}

AlignInfo measureAlignmentView(const AlignInfo& inner, std::int64_t l, std::int64_t r) noexcept {
  const std::int64_t a = inner.leftWidth;
  if (!inner.rightWidth) return {nonNeg(wadd(wadd(a, l), r)), std::nullopt};
  const std::int64_t b = *inner.rightWidth;
  // A negative sum means the alignment character itself was cut off, so the remainder counts as
  // plain width: (2, 3) with l -3 and r 0 gives 2 + 1 + 3 - 3 = 3.
  if (wadd(a, l) < 0 || wadd(b, r) < 0) return {nonNeg(wadd(wadd(wadd(wadd(a, 1), b), l), r)), std::nullopt};
  return {wadd(a, l), wadd(b, r)};
}

std::pair<std::int64_t, std::int64_t> redistributeAdjustment(std::int64_t wl, std::int64_t wr, std::int64_t l,
                                                             std::int64_t r) {
  const std::int64_t t = wadd(l, r);
  // Rounding down here and giving the right side the rest keeps the sum at t: -5 shared 1 to 1
  // becomes -3 and -2. The weights must not add up to zero, or floorDiv throws.
  const std::int64_t nl = floorDiv(wmul(t, wl), wadd(wl, wr));
  return {nl, wsub(t, nl)};
}

AlignInfo measureString(const std::function<bool(char32_t)>& p, std::u32string_view s) {
  const auto n = static_cast<std::int64_t>(s.size());
  for (std::int64_t i = 0; i < n; ++i)
    if (p(s[static_cast<std::size_t>(i)])) return {i, n - i - 1};
  return {n, std::nullopt};
}

std::int64_t utf8Length(std::string_view s) noexcept {
  std::size_t n = 0;
  if (base::validateUtf8Count(s, n)) return static_cast<std::int64_t>(n);
  // Each maximal ill-formed part counts once, as its decoding does.
  n = 0;
  for (const char *p = s.data(), *end = p + s.size(); p < end; ++n) p += base::decodeUtf8Char(p, end).length;
  return static_cast<std::int64_t>(n);
}

AlignInfo measureUtf8(const std::function<bool(char32_t)>& p, std::string_view s) {
  const std::int64_t n = utf8Length(s);
  std::int64_t i = 0;
  for (const char *q = s.data(), *end = q + s.size(); q < end; ++i) {
    const base::Utf8Decoded d = base::decodeUtf8Char(q, end);
    if (p(d.codePoint)) return {i, n - i - 1};
    q += d.length;
  }
  return {n, std::nullopt};
}

// Steps over continuation bytes from both ends, so a multi-byte character is dropped whole;
// cutting more than there is gives an empty view. The result points into s and must not outlive
// its bytes.
std::string_view utf8Slice(std::string_view s, std::uint64_t lc, std::uint64_t rc) noexcept {
  const auto cont = [](char c) { return base::isUtf8Continuation(static_cast<unsigned char>(c)); };
  std::size_t b = 0, e = s.size();
  for (; lc > 0 && b < e; --lc)
    for (++b; b < e && cont(s[b]);) ++b;
  for (; rc > 0 && e > b; --rc)
    for (--e; e > b && cont(s[e]);) --e;
  return s.substr(b, e - b);
}

std::string repairedUtf8(std::string_view s) {
  std::string out;
  base::repairUtf8(s, out);
  return out;
}

AlignInfo measureText(const std::function<bool(char32_t)>& p, const base::Text& t) {
  const auto n = static_cast<std::int64_t>(t.length());
  std::int64_t i = 0;
  for (char32_t c : t) {
    if (p(c)) return {i, n - i - 1};
    ++i;
  }
  return {n, std::nullopt};
}

void showPosition(bool horizontal, PosCase p, std::string& out) {
  switch (p) {
    case PosCase::Start:
      out.append(horizontal ? "left" : "top");
      return;
    case PosCase::Center:
      out.append("center");
      return;
    case PosCase::End:
      out.append(horizontal ? "right" : "bottom");
      return;
  }
}

void showCutMark(int d, const CutMark& cm, std::string& out) {
  base::showParen(out, d >= 11, [&] {
    out.append("CutMark {leftMark = ");
    base::showStringLiteral(cm.leftMark, out);
    out.append(", rightMark = ");
    base::showStringLiteral(cm.rightMark, out);
    out.push_back('}');
  });
}

}  // namespace detail

std::pair<base::String, base::String> splitAtOcc(const OccSpec& os, std::u32string_view s) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!os.pred(s[i])) continue;
    // Occurrences count from zero and the match opens the second part: "1.2.3" split at occurrence
    // 1 of the dot gives "1.2" and ".3".
    if (count == os.occurrence) return {base::String(s.substr(0, i)), base::String(s.substr(i))};
    ++count;
  }
  return {base::String(s), base::String()};
}

AlignInfo combineAI(const AlignInfo& a, const AlignInfo& b) noexcept {
  std::optional<std::int64_t> r = a.rightWidth;
  // A cell without the alignment character counts wholly as left width, so (5, none) and (2, 2)
  // combine to (5, 2), which is 8 wide.
  if (b.rightWidth) r = r ? std::max(*r, *b.rightWidth) : b.rightWidth;
  return {std::max(a.leftWidth, b.leftWidth), r};
}

std::int64_t widthAI(const AlignInfo& m) noexcept {
  return m.rightWidth ? detail::wadd(detail::wadd(m.leftWidth, *m.rightWidth), 1) : m.leftWidth;
}

std::string showAI(const AlignInfo& m) {
  std::string out = "AlignInfo " + std::to_string(m.leftWidth) + " ";
  base::showsPrec(11, m.rightWidth, out);
  return out;
}

CutAction determineCutAction(std::int64_t x, std::int64_t y) noexcept {
  if (x < y) return CutCA{detail::wsub(y, x)};
  if (x == y) return NoneCA{};
  return FillCA{detail::wsub(x, y)};
}

CutInfo determineCuts(std::int64_t vs, std::int64_t ve, std::int64_t cs, std::int64_t ce) noexcept {
  // The ranges are half open, so a cell that starts exactly at ve is already outside the view.
  if (cs >= ve) return MarkRightCI{};
  if (vs >= ce) return MarkLeftCI{};
  // The arguments swap roles between the sides so that x < y means, on both, that the cell sticks
  // out of the view.
  return SidesCI{determineCutAction(cs, vs), determineCutAction(ve, ce)};
}

std::int64_t surplusSpace(const CutAction& a) noexcept {
  if (const auto* f = std::get_if<FillCA>(&a)) return f->k;
  if (const auto* c = std::get_if<CutCA>(&a)) return detail::wneg(c->k);
  return 0;
}

std::int64_t numSpacesAfterCut(const CutAction& a, std::int64_t x, std::int64_t y) noexcept {
  return detail::wadd(surplusSpace(a), std::min<std::int64_t>(0, detail::wsub(x, y)));
}

std::pair<std::int64_t, std::int64_t> viewRange(Position<H> p, std::int64_t n, std::int64_t l,
                                                std::int64_t r) noexcept {
  using detail::wadd, detail::wsub;
  const std::int64_t area = wadd(wadd(l, r), 1);
  switch (p.value) {
    case PosCase::Start:
      return {0, n};
    case PosCase::Center: {
      // An odd surplus moves the view one further right: area 7 and n 4 give x 3, s 2 and the
      // range [2, 6).
      const std::int64_t x = wsub(area, n), s = wadd(detail::floorHalf(x), detail::modTwo(x));
      return {s, wadd(s, n)};
    }
    case PosCase::End:
      break;
  }
  return {wsub(area, n), area};
}

std::pair<std::int64_t, std::int64_t> cellRange(std::int64_t p, const AlignInfo& ci) {
  const std::int64_t start = detail::wsub(p, ci.leftWidth);
  return {start, detail::wadd(detail::wadd(start, ci.leftWidth), detail::room(ci))};
}

}  // namespace gridset

namespace {
void showK(const char* con, std::int64_t k, int d, std::string& out) { base::showCon(out, d, con, k); }
void showAction(int d, const gridset::CutAction& a, std::string& out) {
  if (const auto* f = std::get_if<gridset::FillCA>(&a))
    showK("FillCA", f->k, d, out);
  else if (const auto* c = std::get_if<gridset::CutCA>(&a))
    showK("CutCA", c->k, d, out);
  else
    out.append("NoneCA");
}
}  // namespace

void base::Show<gridset::CutAction>::showsPrec(int d, const gridset::CutAction& a, std::string& out) {
  showAction(d, a, out);
}

void base::Show<gridset::CutInfo>::showsPrec(int d, const gridset::CutInfo& ci, std::string& out) {
  if (std::holds_alternative<gridset::MarkLeftCI>(ci)) {
    out.append("MarkLeftCI");
  } else if (std::holds_alternative<gridset::MarkRightCI>(ci)) {
    out.append("MarkRightCI");
  } else {
    const auto& s = std::get<gridset::SidesCI>(ci);
    base::showParen(out, d >= 11, [&] {
      out.append("SidesCI ");
      showAction(11, s.left, out);
      out.push_back(' ');
      showAction(11, s.right, out);
    });
  }
}
