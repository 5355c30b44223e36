#pragma once
// The private terminfo database of the tests, and reading outputs back as text.
#include <cstdlib>
#include <string>

#include "base/utf8.hpp"
#include "termcraft/base.hpp"

namespace termcraft_test {

/// Points the library at the fixtures alone; the size variables would otherwise leak in.
inline void useFixtures() {
  static const bool done = [] {
    ::setenv("TERMINFO", TERMCRAFT_TEST_TERMINFO, 1);
    ::unsetenv("TERMINFO_DIRS");
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    return true;
  }();
  (void)done;
}

inline termcraft::Terminal term(const char32_t* name) {
  useFixtures();
  return termcraft::setupTerm(name);
}

/// The items of an output as readable text: capability texts in braces with their count.
inline std::string items(const termcraft::TermOutput& o) {
  std::string out;
  for (const auto& it : o.items()) {
    if (const auto* c = std::get_if<termcraft::TOCmd>(&it))
      out += "{" + std::to_string(c->linesAffected) + ":" + base::toUtf8(c->text) + "}";
    else
      out += base::toUtf8(std::get<termcraft::TOStr>(it).text);
  }
  return out;
}

}  // namespace termcraft_test
