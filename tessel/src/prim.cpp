#include "tessel/prim.hpp"

namespace tessel {

namespace detail {
void manyErrThrow() {
  base::error(
      "Text.ParserCombinators.Tessel.Prim.many: combinator 'many' is applied to a parser that accepts an empty "
      "string.");
}
void fixReleased() { base::error("tessel.fix: a recursive parser was run after its definition was released"); }
}  // namespace detail

ParseError setExpectErrors(const ParseError& e, const std::vector<std::u32string>& ls) {
  if (ls.empty()) return setErrorMessage(Expect(std::u32string()), e);
  ParseError r = setErrorMessage(Expect(ls.front()), e);
  for (std::size_t i = ls.size(); i-- > 1;) r = addErrorMessage(Expect(ls[i]), r);
  return r;
}

std::vector<Message> expectMessages(const std::vector<std::u32string>& ls) {
  std::vector<Message> ms;
  if (ls.empty()) {
    ms.push_back(Expect(std::u32string()));
    return ms;
  }
  for (std::size_t i = 1; i < ls.size(); ++i) ms.push_back(Expect(ls[i]));
  ms.push_back(Expect(ls.front()));
  return ms;
}

}  // namespace tessel
