// The work scheduler: jobs on four free workers, results in scheduling order, and an early end.
#include <iostream>

#include "scheduler/scheduler.hpp"

int main() {
  using namespace scheduler;
  std::vector<int> squares = withScheduler<int>(ParN(4), [](Scheduler<int>& s) {
    for (int i = 1; i <= 5; ++i) scheduleWork(s, [i] { return i * i; });
  });
  std::cout << "squares: " << base::show(squares) << '\n';

  std::vector<int> early = withScheduler<int>(ParN(2), [](Scheduler<int>& s) {
    scheduleWork(s, [] { return 1; });
    terminateWith(s, 42);
  });
  std::cout << "early: " << early.at(0) << '\n';

  std::vector<int> doubled = traverseConcurrently(
      ParN(3), [](int x) { return 2 * x; }, std::vector<int>{1, 2, 3, 4});
  std::cout << "doubled on " << base::show(ParN(3)) << ": " << base::show(doubled) << '\n';
}
// Output:
// squares: [1,4,9,16,25]
// early: 42
// doubled on ParN 3: [2,4,6,8]
