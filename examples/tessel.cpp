// Parser combinators: a comma-separated list of numbers, summed; and the error for bad input.
#include <iostream>
#include <string>

#include "base/show.hpp"
#include "tessel/tessel.hpp"

int main() {
  using namespace tessel;
  const auto number = fmap([](std::u32string ds) { return std::stol(base::toUtf8(ds)); }, many1(digit()));
  const auto numbers = apLeft(sepBy(number, char_(U',')), eof());
  for (const char32_t* input : {U"12,7,30", U"12,x"}) {
    const auto r = parse(numbers, "input", input);
    if (r.isRight()) {
      long sum = 0;
      for (long n : r.right()) sum += n;
      std::cout << "sum " << sum << '\n';
    } else {
      std::cout << base::show(r.left()) << '\n';
    }
  }
}
// Output:
// sum 49
// "input" (line 1, column 4):
// unexpected "x"
// expecting digit
