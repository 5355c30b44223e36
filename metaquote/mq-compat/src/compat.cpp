// The compatibility error, raised from one place, and the reading of Q computations into Q.
#include "mq-compat/compat.hpp"

#include "base/exception.hpp"

namespace mq_compat {

void unsupported(const std::string& operation) {
  base::errorAt("`unsafeQToQuote` does not support code that uses " + operation, "Language.Lambda.MQ.Syntax.Compat");
}

template FAMILY_EXPORT App<QF, std::any> detail::namesIn<QF>(base::syntax::detail::QNodeP n,
                                                             std::shared_ptr<const detail::PendingConts> after);

}  // namespace mq_compat
