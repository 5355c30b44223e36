// Arbitrary UTF-8 as wide-character cells, cut from either side by every budget up to the width
// plus 2: no crash, and a cut of n columns from a value at least n wide removes characters and
// adds spaces that make exactly n columns, counted with each character's own width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gridset/wide_string.hpp"

namespace {

using gridset::detail::charDisplayWidth;

std::int64_t ownWidths(std::u32string_view s) {
  std::int64_t n = 0;
  for (char32_t c : s) n += charDisplayWidth(c);
  return n;
}

void check(bool ok) {
  if (!ok) std::abort();
}

bool allSpaces(std::u32string_view s) { return s.find_first_not_of(U' ') == std::u32string_view::npos; }

// Columns removed minus spaces added by a left cut: the output is spaces followed by a suffix of
// the input. Where the input's own spaces could be either, counting them as kept changes both
// terms by the same amount.
std::int64_t accountLeft(std::u32string_view in, std::u32string_view out) {
  std::size_t kept = std::min(in.size(), out.size());
  while (kept > 0 && in.substr(in.size() - kept) != out.substr(out.size() - kept)) --kept;
  check(allSpaces(out.substr(0, out.size() - kept)));
  return ownWidths(in.substr(0, in.size() - kept)) - static_cast<std::int64_t>(out.size() - kept);
}
// The same for a right cut: a prefix of the input, then spaces.
std::int64_t accountRight(std::u32string_view in, std::u32string_view out) {
  std::size_t kept = std::min(in.size(), out.size());
  while (kept > 0 && in.substr(0, kept) != out.substr(0, kept)) --kept;
  check(allSpaces(out.substr(kept)));
  return ownWidths(in.substr(kept)) - static_cast<std::int64_t>(out.size() - kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return 0;
  const base::Text text(std::string_view(reinterpret_cast<const char*>(data), size));
  const base::String s = text.unpack();
  const std::int64_t total = ownWidths(s);
  const gridset::WideString ws(s);
  const gridset::WideText wt(text);
  check(gridset::visibleLength(ws) == gridset::visibleLength(wt));
  for (std::int64_t n = -1; n <= total + 2; ++n) {
    const base::String l = gridset::dropWide(true, n, s);
    const base::String r = gridset::detail::dropRightWide(n, s);
    check(gridset::dropLeftWideT(n, text).unpack() == l);
    check(gridset::dropRightWideT(n, text).unpack() == r);
    check(gridset::buildCellView<base::String>(gridset::CellView<gridset::WideString>{ws, -n, 0}) ==
          (n > 0 ? l : base::String(static_cast<std::size_t>(n < 0 ? -n : 0), U' ') + s));
    check(gridset::buildCellView<base::Text>(gridset::CellView<gridset::WideText>{wt, 0, -n}).unpack() ==
          (n > 0 ? r : s + base::String(static_cast<std::size_t>(n < 0 ? -n : 0), U' ')));
    if (n >= 0 && n <= total) {
      // Zero-width characters removed at the end of the budget count nothing either way.
      check(accountLeft(s, l) == n);
      check(accountRight(s, r) == n);
    }
    if (n > total) check(l.empty() && r.empty());
    const std::int64_t half = n / 2;
    (void)gridset::buildCellView<base::String>(gridset::CellView<gridset::WideString>{ws, -half, -(n - half)});
  }
  return 0;
}
