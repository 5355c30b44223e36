// Representable functors and adjunctions: a complex number as a table indexed by bool, a store
// over it that swaps the two parts, and a reader indexed by the shape of an environment pair.
#include <functional>
#include <iostream>
#include <string>
#include <utility>

#include "adjunctions/adjunctions.hpp"

int main() {
  namespace rep = adjunctions::functor::rep;
  namespace adj = adjunctions::functor::adjunction;
  // Complex is indexed by bool: false reads the real part, true the imaginary one.
  const auto z = rep::tabulate<base::ComplexF>([](bool im) { return im ? 4 : 3; });
  const auto squares = rep::liftR2([](int a, int b) { return a * b; }, z, z);
  std::cout << "squares: " << squares.realPart << ' ' << squares.imagPart << '\n';

  // A store over Complex: every position reads the other one.
  using Store = adjunctions::StoreT<base::ComplexF, base::IdentityF, int>;
  const Store s = adjunctions::store<base::ComplexF>([](bool im) { return im ? 4 : 3; }, false);
  const auto swapped = comonad::extend([](const Store& w) { return comonad::peeks([](bool k) { return !k; }, w); }, s);
  std::cout << "swapped: " << comonad::extract(swapped) << ' ' << comonad::peek(true, swapped) << '\n';

  // Pairs with an environment are left adjoint to functions from it: a function is read at the
  // environment of a pair, and the pair's other component is never looked at.
  using P = base::PairF<std::string>;
  using R = base::FunctionF<std::string>;
  const std::function<std::string(std::string)> greet = [](std::string who) { return "hello, " + who; };
  std::cout << adj::indexAdjunction<P, R>(greet, std::pair<std::string, int>("ada", 0)) << '\n';
  const auto [x, shape] = adj::splitL<P, R>(std::pair<std::string, int>("env", 42));
  std::cout << "element " << x << " in shape (" << shape.first << ", ())\n";
}
// Output:
// squares: 9 16
// swapped: 4 3
// hello, ada
// element 42 in shape (env, ())
