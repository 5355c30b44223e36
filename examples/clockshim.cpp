// Bidirectional formats: one definition shows a time of day and reads it back. clockshim/format.hpp
// is Format and its combinators; clockshim/clockshim.hpp adds the number formats and the time
// types' formats.
#include <iostream>
#include <string>

#include "clockshim/format.hpp"

namespace {
std::string narrow(const std::u32string& s) { return std::string(s.begin(), s.end()); }
}  // namespace

int main() {
  using clockshim::Format;
  const Format<int> hour = clockshim::casesFormat<int>({{0, U"midnight"}, {12, U"noon"}});
  const auto at = clockshim::thenRight(clockshim::literalFormat(U"at "), hour);
  std::cout << narrow(clockshim::formatShow(at, 12)) << '\n';
  const auto read = clockshim::formatParseM(at, U"at midnight");
  std::cout << (read.isRight() ? read.right() : -1) << '\n';
  std::cout << clockshim::formatParseM(at, U"at noon!").left() << '\n';
}
// Output:
// at noon
// 0
// no parse of "at noon!"
