#pragma once
// The older module name of tessel/prim.hpp, with pzero, runParser over token lists and try.
#include "tessel/parsercombinators/namespace.hpp"
#include "tessel/prim.hpp"

namespace tessel::parsercombinators {

template <class Tok, class St, class A = Unit>
GenParser<Tok, St, A> pzero() {
  return parserZero<std::span<const Tok>, St, Identity, A>();
}

template <class Tok, class St, class A>
Either<ParseError, A> runParser(const GenParser<Tok, St, A>& p, St u, SourceNameArg name,
                                const std::vector<Tok>& input) {
  return tessel::runParser(p, std::move(u), std::move(name), std::span<const Tok>(input));
}

}  // namespace tessel::parsercombinators
