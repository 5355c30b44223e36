// Asynchronous actions: wait for one, race two, run a list concurrently, and cancel.
#include <iostream>

#include "async/async.hpp"

int main() {
  using namespace async;
  Async<int> h = async::async([] { return 6 * 7; });
  std::cout << "waited: " << wait(h) << '\n';

  base::Either<std::string, int> winner = race([] { return std::string("quick"); },
                                               [] {
                                                 rt::threadDelay(10'000'000);
                                                 return 0;
                                               });
  std::cout << "race: " << winner.left() << '\n';

  std::vector<int> squares = mapConcurrently([](int x) { return x * x; }, std::vector<int>{1, 2, 3, 4});
  std::cout << "squares: " << base::show(squares) << '\n';

  Async<int> slow = async::async([] {
    rt::threadDelay(10'000'000);
    return 0;
  });
  cancel(slow);
  std::cout << "cancelled: " << base::show(poll(slow)->left()) << '\n';
}
// Output:
// waited: 42
// race: quick
// squares: [1,4,9,16]
// cancelled: AsyncCancelled
