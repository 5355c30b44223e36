/*
 * Renders a parse error as short text for test comparisons: its stored messages in their stored
 * order, each led by a kind letter, and its position.
 */
#include "support.hpp"

namespace tessel_test {

std::string msgs(const ParseError& e) {
  std::string out;
  for (const auto& m : e.rawMessages()) {
    if (!out.empty()) out += "|";
    out += "SUEM"[static_cast<int>(m.kind())];
    out += ":";
    out += base::toUtf8(m.text());
  }
  return out;
}

std::string at(const ParseError& e) { return std::to_string(e.pos().line()) + ":" + std::to_string(e.pos().column()); }

#define TESSEL_TEST_DEFINE_OUTCOME(A) TESSEL_TEST_OUTCOME(, A)
TESSEL_TEST_COMMON_RESULTS(TESSEL_TEST_DEFINE_OUTCOME)

}  // namespace tessel_test
