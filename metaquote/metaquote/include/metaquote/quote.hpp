#pragma once
// Quasi-quoters that read their input from a file named in the quotation.
#include "base/export.hpp"
#include "base/syntax.hpp"

namespace metaquote {

/// A quasi-quoter of the same four slots whose functions treat the quotation text as a file name:
/// each reads the file as UTF-8 text, then registers it as a dependency, then runs the given
/// quoter's function of the same slot on the contents. A file that cannot be read, or that is not
/// UTF-8, raises base::IOError before anything is registered.
FAMILY_EXPORT base::syntax::QuasiQuoter quoteFile(base::syntax::QuasiQuoter quoter);

}  // namespace metaquote
