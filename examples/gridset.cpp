// A table with a column header, a number column aligned at the decimal point and a fixed column
// that cuts what does not fit; then a grid of wide characters, measured in terminal columns.
#include <iostream>
#include <string>
#include <vector>

#include "gridset/gridset.hpp"

int main() {
  using namespace gridset;
  using S = std::string;  // UTF-8 cells draw into UTF-8; base::String cells into code points
  const std::vector<ColSpec> specs = {fixedLeftCol(7), numCol()};
  const auto header = titlesH<LineStyle, S>(SingleLine, {"fruit", "kg"});
  const std::vector<RowGroup<S>> body = {rowsG<S>({{"apple", "1.5"}, {"kiwi", "12.25"}}), rowG<S>({"watermelon", "3"})};
  std::cout << tableString(columnHeaderTableS(specs, unicodeS(), header, body)) << '\n';
  const std::vector<std::vector<WideString>> cities = {{WideString("東京"), WideString("13.96")},
                                                       {WideString("Zürich"), WideString("0.42")}};
  std::cout << gridStringB<std::string>({defColSpec(), numCol()}, cities) << '\n';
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
