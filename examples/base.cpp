// The kernel: arbitrary-precision integers and UTF-8 text.
#include <iostream>

#include "base/integer.hpp"
#include "base/show.hpp"
#include "base/text.hpp"

int main() {
  const base::Integer big = base::pow(base::Integer(2), 100);
  const base::Text word = base::Text("grüne").toUpper();
  std::cout << base::show(big) << '\n' << word.utf8() << " has " << word.length() << " letters\n";
}
// Output:
// 1267650600228229401496703205376
// GRÜNE has 5 letters
