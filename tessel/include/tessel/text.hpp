#pragma once
// Parsers over strict text, and running one over a file.
#include "tessel/frontend.hpp"

namespace tessel::text {
template <class A>
using Parser = Tessel<base::Text, Unit, A>;

template <class A>
Either<ParseError, A> parseFromFile(const Parser<A>& p, const std::string& path) {
  return detail::runFile<base::Text, A>(p, path, detail::readFileText(path));
}
}  // namespace tessel::text
