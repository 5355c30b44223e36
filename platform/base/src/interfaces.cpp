// Compiled parts of the interface headers (functor.hpp ... monoid.hpp): the error raising,
// kept out of line so that the exception type is thrown from one place.
#include "base/exception.hpp"
#include "base/semigroup.hpp"

namespace base::detail {

void raiseErrorCall(const char* message) { throw ErrorCall(message); }

}  // namespace base::detail
