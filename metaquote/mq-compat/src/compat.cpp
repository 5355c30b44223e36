// The compatibility error, raised from one place.
#include "mq-compat/compat.hpp"

#include "base/exception.hpp"

namespace mq_compat {

void unsupported(const std::string& operation) {
  base::errorAt("`unsafeQToQuote` does not support code that uses " + operation, "Language.Lambda.MQ.Syntax.Compat");
}

}  // namespace mq_compat
