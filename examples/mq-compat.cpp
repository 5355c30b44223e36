// A Q computation run in another Quote monad: fresh names work, anything else is refused when run.
#include <iostream>

#include "mq-compat/mq-compat.hpp"

int main() {
  using namespace base::syntax;
  const Q<ExpP> tuple = base::Applicative<QF>::liftA2(
      [](const Name& a, const Name& b) {
        return ExpP::make(Exp{TupE{{varE(a), varE(b)}}});
      },
      newName<QF>("x"), newName<QF>("y"));
  // Q itself serves as the other monad here: the names come from its own newName.
  std::cout << base::show(mq_compat::unsafeQToQuote<QF>(tuple).run()) << '\n';
  const Q<base::Unit> reporting = report(false, "hello");
  const Q<base::Unit> converted = mq_compat::unsafeQToQuote<QF>(reporting);  // nothing raised yet
  try {
    converted.run();
  } catch (const base::ErrorCall& e) {
    std::cout << e.what() << '\n';
  }
  const auto code = mq_compat::expToSplice<QF>(TExp<int>{varE(mkName("n"))});
  std::cout << base::show(mq_compat::unTypeSplice(code).run()) << '\n';
}
// Output:
// TupE [Just (VarE x_1),Just (VarE y_2)]
// `unsafeQToQuote` does not support code that uses qReport
// VarE n
