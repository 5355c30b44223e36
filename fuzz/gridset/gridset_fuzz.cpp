// Random column layouts (widths at the int64_t extremes), styles, headers and Unicode cells:
// rendering never crashes, and the text is the lines joined by line feeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "gridset/gridset.hpp"

namespace {

using S = base::String;
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A cursor over the fuzz input. Once the bytes run out each read gives 0, so counts taken from it
// become 0 and the loops that build the table end. Reads consume bytes in order, so adding or
// moving one changes the table that a saved input produces.
struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // A width that may be negative or extreme; never one that forces a column 2^63 wide.
  std::int64_t width() {
    // kMax is left out on purpose, because these values also serve as minimum widths. A byte of 14
    // picks index 4, which is width 0.
    static constexpr std::int64_t kWidths[] = {kMin, kMin + 1, -7, -1, 0, 1, 2, 3, 5, 12};
    return kWidths[byte() % std::size(kWidths)];
  }
  // An upper limit may be kMax because it caps a column without widening it. A multiple of 8,
  // including the 0 of an exhausted input, gives kMax; otherwise a second byte is read for the
  // width.
  std::int64_t bound() { return byte() % 8 == 0 ? kMax : width(); }
  S cell() {
    std::string utf8;
    // Takes zero to five raw bytes, which need not be valid UTF-8 or end on a character boundary.
    for (std::size_t len = byte() % 6; len > 0; --len) utf8.push_back(static_cast<char>(byte()));
    return base::Text(utf8).unpack();
  }
};

gridset::ColSpec colSpec(Input& in) {
  using namespace gridset;
  LenSpec ls;
  switch (in.byte() % 5) {
    case 0:
      ls = expand();
      break;
    case 1:
      ls = fixed(in.width());
      break;
    case 2:
      ls = expandUntil(in.bound());
      break;
    case 3:
      // Takes width() and not bound(), so the extreme kMax never reaches this case.
      ls = fixedUntil(in.width());
      break;
    default:
      ls = expandBetween(in.width(), in.bound());
      break;
  }
  const Position<H> ps[] = {left, center, right};
  const AlignSpec as = in.byte() % 2 ? dotAlign() : noAlign();
  const CutMark cms[] = {ellipsisCutMark(), noCutMark(), doubleCutMark(U"<<", U">>>")};
  return column(ls, ps[in.byte() % 3], as, cms[in.byte() % 3]);
}

const gridset::TableStyle<gridset::LineStyle, gridset::LineStyle>& style(std::uint8_t b) {
  using namespace gridset;
  switch (b % 6) {
    case 0:
      return asciiS();
    case 1:
      return asciiRoundS();
    case 2:
      return unicodeS();
    case 3:
      return unicodeBoldHeaderS();
    case 4:
      return unicodeBoldStripedS();
    default:
      return asciiDoubleS();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gridset;
  Input in{data, size};
  std::vector<ColSpec> specs;
  // The column count, the cells in each row and the numbers of titles and labels are drawn
  // independently, so rows and headers may be shorter or longer than the column list.
  for (std::size_t k = in.byte() % 4; k > 0; --k) specs.push_back(colSpec(in));
  std::vector<RowGroup<S>> groups;
  for (std::size_t g = in.byte() % 4; g > 0; --g) {
    std::vector<std::vector<S>> rows;
    for (std::size_t r = in.byte() % 3; r > 0; --r) {
      std::vector<S> row;
      for (std::size_t c = in.byte() % 4; c > 0; --c) row.push_back(in.cell());
      rows.push_back(std::move(row));
    }
    groups.push_back(rowsG<S>(std::move(rows)));
  }
  const LineStyle seps[] = {NoLine, SingleLine, DoubleLine, HeavyDashLine};
  std::vector<S> titles, labels;
  for (std::size_t k = in.byte() % 4; k > 0; --k) titles.push_back(in.cell());
  for (std::size_t k = in.byte() % 4; k > 0; --k) labels.push_back(in.cell());
  // The separator byte is read in both branches, so either choice consumes two bytes here. The
  // titles were read earlier and are ignored when the first byte is even.
  const auto colHeader =
      in.byte() % 2 ? titlesH<LineStyle, S>(seps[in.byte() % 4], titles) : noneSepH<LineStyle, S>(seps[in.byte() % 4]);
  const auto rowHeader =
      in.byte() % 2 ? titlesH<LineStyle, S>(seps[in.byte() % 4], labels) : noneSepH<LineStyle, S>(seps[in.byte() % 4]);
  const auto spec = fullTableS(ColSpecs(specs), style(in.byte()), rowHeader, colHeader, groups);
  const S text = tableString(spec);
  S joined;
  const auto lines = tableLines(spec);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line feed goes between lines only: two lines get one, and a table with no lines must
    // give an empty string.
    if (i > 0) joined.push_back(U'\n');
    joined += lines[i];
  }
  if (text != joined) std::abort();
  (void)gridString(specs, std::vector<std::vector<S>>{{in.cell(), in.cell()}, {in.cell()}});
  return 0;
}
