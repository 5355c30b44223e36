#pragma once
// Parsers over chunked byte strings, and running one over a file.
#include "tessel/frontend.hpp"

namespace tessel::bytestring::lazy {
template <class A>
using Parser = Tessel<base::LazyByteString, Unit, A>;

template <class A>
Either<ParseError, A> parseFromFile(const Parser<A>& p, const std::string& path) {
  return detail::runFile<base::LazyByteString, A>(p, path,
                                                  base::LazyByteString::fromStrict(detail::readFileBytes(path)));
}
}  // namespace tessel::bytestring::lazy
