#pragma once
// Reading a file for the front ends; failures raise base::IOError with the operation, the path
// and the cause.
#include <string>

#include "base/bytestring.hpp"
#include "base/export.hpp"
#include "base/text.hpp"
#include "tessel/detail/byte_streams.hpp"
#include "tessel/instances.hpp"
#include "tessel/prim.hpp"

namespace tessel {
TESSEL_CHAR_INSTANCES(extern, base::ByteString)
TESSEL_CHAR_INSTANCES(extern, base::Text)
}  // namespace tessel

namespace tessel::detail {
// The file's bytes, read whole; the file is closed also when reading fails.
FAMILY_EXPORT base::ByteString readFileBytes(const std::string& path);
// The file decoded as UTF-8 text (the default encoding); undecodable text raises an I/O error.
FAMILY_EXPORT base::Text readFileText(const std::string& path);

template <class S, class A>
Either<ParseError, A> runFile(const Tessel<S, Unit, A>& p, const std::string& path, S input) {
  return runP(p, unit, SourceNameArg(path), std::move(input));
}
}  // namespace tessel::detail
