/*
 * Measures and cuts text by display width rather than by number of characters. Measuring carries a
 * state from one character to the next, while cutting walks in from one end and subtracts the
 * width of each character by itself. When a cut falls inside a wide character, the whole character
 * goes and spaces fill the positions that should remain. The string and Text versions follow the
 * same rules.
 */
#include <optional>

#include "base/unicode.hpp"
#include "gridset/wide_string.hpp"

namespace gridset {

namespace detail {

namespace {
struct Measure {
  base::DisplayWidthState st;
  bool first = true;
  // The state depends on what came before, so characters must be fed in text order and a separate
  // stretch needs a new Measure.
  void step(char32_t c) noexcept {
    st = base::displayWidthStep(first, st.a, st.b, st.c, c);
    first = false;
  }
  std::int64_t width() const noexcept { return wadd(st.a, st.c); }
};

/// Where a left cut of n columns ends: the characters removed and the spaces that stand for
/// the part of a character cut through. Chars is any forward range of code points.
struct LeftCut {
  std::size_t removed = 0;
  std::int64_t spaces = 0;
};
template <class Chars>
LeftCut leftCut(bool dropZeroWidth, std::int64_t budget, const Chars& cs) {
  LeftCut cut;
  for (char32_t c : cs) {
    // A negative budget removes nothing, not even leading zero-width characters.
    if (budget < 0) break;
    const std::int64_t w = charDisplayWidth(c);
    // Reaching zero does not end the loop, because zero-width characters may still follow the last
    // one removed.
    if (budget == 0) {
      // Marks left over at the new left end go with the character they belonged to.
      if (!dropZeroWidth || w != 0) break;
      ++cut.removed;
      continue;
    }
    ++cut.removed;
    if (w <= budget) {
      budget -= w;
    } else {
      // With a budget of 1 and a character of width 2, the character is removed and 2 - 1 = 1
      // space takes its place.
      cut.spaces = w - budget;
      budget = 0;  // what follows is cut with nothing left
    }
  }
  return cut;
}
}  // namespace

std::int64_t displayWidth(std::u32string_view s) noexcept {
  Measure m;
  for (char32_t c : s) m.step(c);
  return m.width();
}

std::int64_t displayWidth(const base::Text& t) noexcept {
  Measure m;
  for (char32_t c : t) m.step(c);
  return m.width();
}

std::int64_t charDisplayWidth(char32_t c) noexcept {
  const auto st = base::displayWidthStep(false, 0, 32, 0, c);
  return wadd(st.a, st.c);
}

// Cuts n positions from the right; n of zero or less returns s unchanged. Cutting 3 from "a" and
// two characters of width 2 removes both and appends one space, leaving width 2 of the original 5.
base::String dropRightWide(std::int64_t n, std::u32string_view s) {
  std::size_t end = s.size();
  std::int64_t spaces = 0;
  while (n > 0 && end > 0) {
    const std::int64_t w = charDisplayWidth(s[end - 1]);
    --end;
    if (w <= n) {
      n -= w;
    } else {
      spaces = w - n;
      break;
    }
  }
  base::String out(s.substr(0, end));
  out.append(static_cast<std::size_t>(spaces), U' ');
  return out;
}

namespace {
// The first character that satisfies p is counted on neither side; later matches count towards the
// right. Without a match, left holds the width of the whole text and the right is nullopt.
template <class Str>
AlignInfo measureWideImpl(const std::function<bool(char32_t)>& p, const Str& s) {
  Measure left, right;
  bool found = false;
  for (char32_t c : s) {
    if (found)
      right.step(c);
    else if (p(c))
      found = true;
    else
      left.step(c);
  }
  return AlignInfo{left.width(), found ? std::optional<std::int64_t>(right.width()) : std::nullopt};
}
}  // namespace

AlignInfo measureWide(const std::function<bool(char32_t)>& p, std::u32string_view s) { return measureWideImpl(p, s); }
AlignInfo measureWide(const std::function<bool(char32_t)>& p, const base::Text& t) { return measureWideImpl(p, t); }

}  // namespace detail

base::String dropWide(bool dropZeroWidth, std::int64_t n, std::u32string_view s) {
  const auto cut = detail::leftCut(dropZeroWidth, n, s);
  base::String out(static_cast<std::size_t>(cut.spaces), U' ');
  out.append(s.substr(cut.removed));
  return out;
}

base::Text dropLeftWideT(std::int64_t n, const base::Text& t) {
  const auto cut = detail::leftCut(true, n, t);
  if (cut.removed == 0) return t;
  // drop counts characters, so it takes cut.removed and not the width n.
  const base::Text rest = t.drop(cut.removed);
  if (cut.spaces == 0) return rest;
  return base::Text::replicate(static_cast<std::size_t>(cut.spaces), base::Text::singleton(U' ')) + rest;
}

base::Text dropRightWideT(std::int64_t n, const base::Text& t) {
  base::Text rest = t;
  while (n > 0) {
    auto last = rest.unsnoc();
    // Text narrower than n runs out here, and the result is empty.
    if (!last) break;
    const std::int64_t w = detail::charDisplayWidth(last->second);
    rest = std::move(last->first);
    if (w <= n) {
      n -= w;
    } else {
      return rest + base::Text::replicate(static_cast<std::size_t>(w - n), base::Text::singleton(U' '));
    }
  }
  return rest;
}

GRIDSET_DETAIL_WIDE_GRIDS()

}  // namespace gridset
