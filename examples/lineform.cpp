// Documents: the same list laid out on a wide page and on a narrow one.
#include <iostream>
#include <vector>

#include "lineform/lineform.hpp"

int main() {
  const lineform::Doc<> doc = lineform::pretty(std::vector<int>{100, 200, 300, 400});
  for (int width : {80, 12}) {
    const auto laidOut = lineform::layoutPretty(lineform::LayoutOptions{lineform::AvailablePerLine{width, 1.0}}, doc);
    std::cout << lineform::render::text::renderStrict(laidOut).utf8() << '\n';
  }
}
// Output:
// [100, 200, 300, 400]
// [ 100
// , 200
// , 300
// , 400 ]
