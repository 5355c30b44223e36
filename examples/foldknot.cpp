// Recursion schemes: natural numbers as Fix<optional>, built by an unfold and counted by a fold.
#include <iostream>
#include <optional>

#include "foldknot/foldknot.hpp"

int main() {
  using Nat = foldknot::Fix<base::OptionalF>;
  // Unfold: 5 is "one more than 4", ..., 0 is "nothing".
  const Nat five = foldknot::ana<base::OptionalF>(
      [](int n) { return n == 0 ? std::optional<int>() : std::optional<int>(n - 1); }, 5);
  // Fold: count the layers back into an int, doubling each time.
  const int power = foldknot::cata([](const std::optional<int>& r) -> int { return r ? 2 * *r : 1; }, five);
  std::cout << "2^5 = " << power << '\n';
}
// Output:
// 2^5 = 32
