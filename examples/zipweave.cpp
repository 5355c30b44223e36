// Aligning keeps every position of either list; zipping keeps the ones both have.
#include <iostream>

#include "zipweave/zipweave.hpp"

int main() {
  const auto xs = base::LazyList<int>::of({1, 2, 3});
  const auto ys = base::LazyList<char>::of({'a', 'b'});
  std::cout << base::show(zipweave::align(xs, ys)) << '\n';
  std::cout << base::show(zipweave::zip(xs, ys)) << '\n';
  const auto padded = zipweave::lpadZip(base::LazyList<int>::of({1}), base::LazyList<char>::of({'a', 'b', 'c'}));
  std::cout << base::show(padded) << '\n';
}
// Output:
// [These 1 'a',These 2 'b',This 3]
// [(1,'a'),(2,'b')]
// [(Just 1,'a'),(Nothing,'b'),(Nothing,'c')]
