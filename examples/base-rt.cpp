// The runtime: threads that meet in an MVar, and a counter changed in transactions.
#include <iostream>

#include "rt/mvar.hpp"
#include "rt/stm.hpp"
#include "rt/thread.hpp"

int main() {
  auto total = rt::newTVarIO(0);
  auto done = rt::newEmptyMVar<int>();
  for (int i = 1; i <= 4; ++i)
    rt::forkIO([=] {
      rt::atomically([&] { rt::writeTVar(total, rt::readTVar(total) + i); });
      rt::putMVar(done, i);
    });
  for (int i = 0; i < 4; ++i) rt::takeMVar(done);
  std::cout << "total " << rt::atomically([&] { return rt::readTVar(total); }) << '\n';
}
// Output:
// total 10
