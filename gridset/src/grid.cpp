/*
 * Defines ready-made column specs and holds the library's compiled copies of the common grids.
 */
#include "gridset/grid.hpp"

#include "base/exception.hpp"

namespace gridset {

AlignSpec dotAlign() { return charAlign(U'.'); }
ColSpec fixedCol(std::int64_t n, Position<H> p) { return ColSpec{Fixed{n}, p, NoAlign{}, ellipsisCutMark()}; }
ColSpec fixedLeftCol(std::int64_t n) { return fixedCol(n, left); }
const ColSpec& numCol() {
  // Built on the first call; later calls return the same object.
  static const ColSpec c{Expand{}, right, dotAlign(), ellipsisCutMark()};
  return c;
}

GRIDSET_DETAIL_GRIDS()

namespace detail {
void altLinesNoFunctions() { throw base::ErrorCall("altLines: empty list of functions"); }
}  // namespace detail

}  // namespace gridset
