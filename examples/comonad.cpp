// Comonads: a store of squares, smoothed by averaging each position with its neighbours.
#include <iostream>
#include <vector>

#include "comonad/store.hpp"

int main() {
  namespace st = comonad::trans::store;
  using Store = comonad::StoreT<int, base::IdentityF, int>;
  const Store squares = comonad::store([](int i) { return i * i; }, 3);
  const auto smooth = comonad::extend(
      [](const Store& w) {
        return (st::peek(st::pos(w) - 1, w) + comonad::extract(w) + st::peek(st::pos(w) + 1, w)) / 3;
      },
      squares);
  std::cout << "at 3: " << comonad::extract(squares) << ", smoothed from 3 on:";
  for (int v : st::experiment([](int p) { return std::vector<int>{p, p + 1, p + 2}; }, smooth)) std::cout << ' ' << v;
  std::cout << '\n';
}
// Output:
// at 3: 9, smoothed from 3 on: 9 16 25
