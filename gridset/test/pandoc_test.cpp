/*
 * Checks pipe tables line by line: an optional title line, the line of dashes and colons that
 * marks the alignment, then the rows. The cases vary the column positions, the header and the
 * shape of the rows, and the helper turns the lines into UTF-8 for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridset/pandoc.hpp"
#include "support.hpp"

namespace {
using namespace gridset;
using gridset_test::utf8;
using S = base::String;
using Rows = std::vector<std::vector<S>>;

std::vector<std::string> pipe(const std::vector<ColSpec>& specs, const HeaderSpec<PandocSeparator, S>& h,
                              const Rows& rows) {
  std::vector<std::string> out;
  for (const auto& l : pandocPipeTableLines(specs, h, rows)) out.push_back(utf8(l));
  return out;
}

// Helpers keep the cases short; col builds an expanding column that differs only in its position.
TEST(PipeTables, Shapes) {
  const auto col = [](Position<H> p) { return column(expand(), p, noAlign(), ellipsisCutMark()); };
  const auto none = noneH<PandocSeparator, S>();
  const auto titles = [](std::vector<S> ts) { return titlesH<PandocSeparator, S>({}, ts); };
  struct Case {
    const char* what;
    std::vector<ColSpec> specs;
    HeaderSpec<PandocSeparator, S> header;
    Rows rows;
    std::vector<std::string> lines;
  };
  // Marker cells need room for their colons, so "a" is padded to 2. Without rows no columns are
  // laid out, and a given title is lost, leaving "|". A title widens its column, "title" to 5, and
  // surplus cells are dropped. At fixed width 0 the cell is cut to nothing, yet the marker keeps
  // one colon.
  const std::vector<Case> cases = {
      {"two columns",
       {col(left), col(right)},
       none,
       {{U"ab", U"cd"}, {U"ef", U"gh"}},
       {"|:-|-:|", "|ab|cd|", "|ef|gh|"}},
      {"no rows, header", {col(left)}, titles({U"t"}), {}, {"|", "|"}},
      {"no rows", {col(left)}, none, {}, {"|"}},
      {"short row", {col(left), col(center)}, none, {{U"a", U"b"}, {U"c"}, {}}, {"|:-|::|", "|a |b |", "|c |", "|"}},
      {"header widens",
       {col(center), col(right)},
       titles({U"title", U"x"}),
       {{U"a", U"b"}, {U"c", U"d", U"e"}},
       {"|title|x |", "|:---:|-:|", "|  a  | b|", "|  c  | d|"}},
      {"fixed 0", {column(fixed(0), left, noAlign(), noCutMark())}, none, {{U"abc"}}, {"|:|", "||"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pipe(c.specs, c.header, c.rows), c.lines) << c.what;
}

}  // namespace
