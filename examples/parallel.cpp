// Evaluation strategies: how far a value is evaluated, here or in a spark.
#include <iostream>

#include "parallel/parallel.hpp"

int main() {
  using namespace parallel::strategies;
  using base::Lazy;
  int runs = 0;
  Lazy<int> x([&runs] { return ++runs, 6 * 7; });

  Lazy<int> untouched = using_(x, r0S<int>());
  std::cout << "after r0: " << runs << " runs\n";

  Lazy<int> evaluated = using_(x, rseqS<int>());
  std::cout << "after rseq: " << runs << " run, value " << evaluated.force() << '\n';

  Lazy<int> sparked = using_(Lazy<int>([] { return 2 + 3; }), rparS<int>());
  std::cout << "sparked value: " << sparked.force() << '\n';
  std::cout << "same value: " << (untouched.force() == evaluated.force()) << '\n';

  // A rolling window over an endless list: each cell reached sparks the element 4 places ahead.
  using Squares = List<int>;
  Lazy<Squares> squares([] {
    return Squares::generate([](std::size_t i) { return Lazy<int>([i] { return static_cast<int>(i * i); }); });
  });
  Squares window = using_(squares, parBuffer(4, rseqS<int>())).force();
  std::cout << "first squares:";
  for (const Lazy<int>& s : window.take(5)) std::cout << ' ' << s.force();
  std::cout << '\n';
}
// Output:
// after r0: 0 runs
// after rseq: 1 run, value 42
// sparked value: 5
// same value: 1
// first squares: 0 1 4 9 16
