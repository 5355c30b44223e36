#pragma once
// The style vocabulary shared in shape by the two tutorial renderers (each has its own types).
#include <string>

#include "base/text.hpp"

namespace lineform::render::tutorials::detail {
inline std::string colorCode(int c) { return c == 0 ? "#f00" : c == 1 ? "#0f0" : "#00f"; }
/// Opening and closing tags of a style: 0 bold, 1 italics, 2 colour, 3 paragraph, 4 headline.
inline std::pair<std::string, std::string> tags(int style, int color) {
  switch (style) {
    case 0:
      return {"<strong>", "</strong>"};
    case 1:
      return {"<em>", "</em>"};
    case 2:
      return {"<span style=\"color: " + colorCode(color) + "\">", "</span>"};
    case 3:
      return {"<p>", "</p>"};
    default:
      return {"<h1>", "</h1>"};
  }
}
}  // namespace lineform::render::tutorials::detail
