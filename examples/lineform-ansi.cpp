// ANSI styles: a red message with a bold word inside, rendered with SGR escapes (ESC shown as ^[).
#include <iostream>
#include <string>

#include "lineform-ansi/lineform-ansi.hpp"
#include "lineform/lineform.hpp"

int main() {
  using namespace lineform_ansi;
  using Doc = lineform::Doc<AnsiStyle>;
  const Doc disk(lineform::pretty(base::Text("disk ")));
  const Doc full(lineform::pretty(base::Text("full")));
  const Doc doc =
      lineform::annotate(color(Color::Red), disk + lineform::annotate(base::mappend(bold, underlined), full));
  std::string text(renderStrict(lineform::layoutPretty(lineform::defaultLayoutOptions(), doc)).utf8());
  for (std::size_t at; (at = text.find('\x1b')) != std::string::npos;) text.replace(at, 1, "^[");
  std::cout << text << '\n';
}
// Output:
// ^[[0;91mdisk ^[[0;91;1;4mfull^[[0;91m^[[0m
