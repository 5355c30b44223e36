#pragma once
// Parsers over code-point strings, and running one over a file. The namespace is `string_`
// because `tessel::string` is the string parser.
#include "tessel/frontend.hpp"

namespace tessel::string_ {
template <class A>
using Parser = tessel::Parser<A>;

// The decoded contents live until the run ends; a result must not keep views into them.
template <class A>
Either<ParseError, A> parseFromFile(const Parser<A>& p, const std::string& path) {
  const std::u32string contents = detail::readFileText(path).unpack();
  return detail::runFile<std::u32string_view, A>(p, path, contents);
}
}  // namespace tessel::string_
