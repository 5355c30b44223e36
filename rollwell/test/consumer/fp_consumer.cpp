// A user's program built with flags that fuse multiply-adds; its draws must match the library's.
#include <cstdio>

#include "draws.hpp"

int main() {
  std::fputs(rollwell_consumer::drawsAsBits().c_str(), stdout);
  return 0;
}
