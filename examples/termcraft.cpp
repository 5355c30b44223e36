// Terminal capabilities: cursor addressing and colours of xterm-256color, as the bytes they send.
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/utf8.hpp"
#include "termcraft/termcraft.hpp"

int main() {
  const termcraft::Terminal t = termcraft::setupTerm(U"xterm-256color");
  using S = termcraft::TermString;
  auto visible = [](const S& s) {
    std::string out = base::toUtf8(s);
    for (std::size_t at; (at = out.find('\x1b')) != std::string::npos;) out.replace(at, 1, "^[");
    return out;
  };
  const auto cup = termcraft::getCapability(t, termcraft::cursorAddress<S>());
  const auto fg = termcraft::getCapability(t, termcraft::setForegroundColor<S>());
  std::cout << "columns: " << termcraft::getCapability(t, termcraft::termColumns()).value_or(0) << '\n'
            << "cursor to row 3, column 7: " << visible((*cup)(termcraft::Point{3, 7})) << '\n'
            << "blue text: " << visible((*fg)(termcraft::Color::Blue)) << '\n';
}
// Output:
// columns: 80
// cursor to row 3, column 7: ^[[4;8H
// blue text: ^[[34m
