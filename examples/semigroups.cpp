// Generic semigroups: combine records field by field.
#include <iostream>
#include <vector>

#include "semigroups/semigroups.hpp"

struct Stats {
  std::vector<int> seen;
  base::Sum<int> total;
  base::Max<int> largest;
};
BASE_GENERIC_RECORD(Stats, "Stats", seen, total, largest)

int main() {
  const Stats a{{3, 4}, {7}, {4}}, b{{10}, {10}, {10}};
  const Stats both = semigroups::gmappend(a, b);
  std::cout << both.seen.size() << " seen, total " << both.total.getSum << ", largest " << both.largest.getMax << '\n';
}
// Output:
// 3 seen, total 17, largest 10
