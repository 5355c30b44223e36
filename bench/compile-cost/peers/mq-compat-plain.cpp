// The task of examples/mq-compat.cpp without mq-compat: the same computations run directly in
// the kernel's Q, which needs no conversion (and so refuses nothing).
#include <iostream>

#include "base/show.hpp"
#include "base/syntax.hpp"

int main() {
  using namespace base::syntax;
  const Q<ExpP> tuple = base::Applicative<QF>::liftA2(
      [](const Name& a, const Name& b) {
        return ExpP::make(Exp{TupE{{varE(a), varE(b)}}});
      },
      newName<QF>("x"), newName<QF>("y"));
  std::cout << base::show(tuple.run()) << '\n';
  const TExp<int> code{varE(mkName("n"))};
  std::cout << base::show(code.unType) << '\n';
}
// Output:
// TupE [Just (VarE x_1),Just (VarE y_2)]
// VarE n
