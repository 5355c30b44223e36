#pragma once
// Parsers over strict byte strings (one byte per character), and running one over a file.
#include "tessel/frontend.hpp"

namespace tessel::bytestring {
template <class A>
using Parser = Tessel<base::ByteString, Unit, A>;

template <class A>
Either<ParseError, A> parseFromFile(const Parser<A>& p, const std::string& path) {
  return detail::runFile<base::ByteString, A>(p, path, detail::readFileBytes(path));
}
}  // namespace tessel::bytestring
