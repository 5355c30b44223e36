// A table with a column header, a number column aligned at the decimal point and a fixed column
// that cuts what does not fit; then a grid of wide characters, measured in terminal columns.
#include <iostream>
#include <vector>

#include "gridset/gridset.hpp"

int main() {
  using namespace gridset;
  using S = base::String;
  const std::vector<ColSpec> specs = {fixedLeftCol(7), numCol()};
  const auto header = titlesH<LineStyle, S>(SingleLine, {U"fruit", U"kg"});
  const std::vector<RowGroup<S>> body = {rowsG<S>({{U"apple", U"1.5"}, {U"kiwi", U"12.25"}}),
                                         rowG<S>({U"watermelon", U"3"})};
  std::cout << base::Text(tableString(columnHeaderTableS(specs, unicodeS(), header, body))).toUtf8() << '\n';
  const std::vector<std::vector<WideString>> cities = {{U"東京", U"13.96"}, {U"Zürich", U"0.42"}};
  std::cout << base::Text(gridString({defColSpec(), numCol()}, cities)).toUtf8() << '\n';
}
// Output:
// ┌─────────┬───────┐
// │  fruit  │  kg   │
// ╞═════════╪═══════╡
// │ apple   │  1.5  │
// │ kiwi    │ 12.25 │
// ├─────────┼───────┤
// │ waterm… │  3    │
// └─────────┴───────┘
// 東京   13.96
// Zürich  0.42
