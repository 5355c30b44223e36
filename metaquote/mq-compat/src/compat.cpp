// The compatibility error, raised from one place, and the reading of Q computations into Q.
#include "mq-compat/compat.hpp"

#include "base/exception.hpp"

namespace mq_compat {

void unsupported(const std::string& operation) {
  base::errorAt("`unsafeQToQuote` does not support code that uses " + operation, "Language.Lambda.MQ.Syntax.Compat");
}

base::syntax::detail::QNodeP detail::namesInQ(const base::syntax::detail::QNodeP& q) {
  // namesIn<QF> gives a Q of an any holding the result as q's node holds it: unwrapping that any
  // is the any_cast<A> and re-erasure of the typed conversion, done without knowing A.
  return base::syntax::detail::bindNode(namesIn<QF>(q).node(), [](const std::any& r) {
    return base::syntax::detail::pureNode(std::any_cast<const std::any&>(r));
  });
}

}  // namespace mq_compat
