// One vocabulary for state: a reference, a transactional variable and a derived variable.
#include <iostream>

#include "mutcell/mutcell.hpp"

int main() {
  auto counter = rt::newIORef(0);
  mutcell::modify(counter, [](int x) { return x + 1; });
  // Runs on the already incremented value: (0 + 1) * 10 = 10.
  mutcell::modifyStrict(counter, [](int x) { return x * 10; });

  auto balance = rt::newTVarIO(100);
  mutcell::modify(balance, [](int x) { return x - 30; });

  auto cell = rt::newIORef(5);
  // The first function applies on writing, the second on reading: setting 10 stores 9 in cell, and
  // getting returns 9 + 1 = 10. They must be inverses for a get to return what was set.
  auto plusOne = mutcell::mapMutcell(
      [](int n) { return n - 1; }, [](int o) { return o + 1; },
      mutcell::makeMutcell<int>([cell] { return cell.read(); }, [cell](const int& x) { cell.write(x); }));
  mutcell::set(plusOne, 10);
  std::cout << mutcell::get(counter) << ' ' << mutcell::get(balance) << ' ' << mutcell::get(plusOne) << ' '
            << mutcell::get(cell) << '\n';
}
// Output:
// 10 70 10 9
