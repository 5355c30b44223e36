#pragma once
// Parsers over chunked text, and running one over a file.
#include "tessel/frontend.hpp"

namespace tessel::text::lazy {
template <class A>
using Parser = Tessel<base::LazyText, Unit, A>;

template <class A>
Either<ParseError, A> parseFromFile(const Parser<A>& p, const std::string& path) {
  return detail::runFile<base::LazyText, A>(p, path, base::LazyText::fromStrict(detail::readFileText(path)));
}
}  // namespace tessel::text::lazy
