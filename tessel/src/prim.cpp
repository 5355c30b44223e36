#include "tessel/prim.hpp"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace tessel {

namespace detail {
void manyErrThrow() {
  base::error(
      "Text.ParserCombinators.Tessel.Prim.many: combinator 'many' is applied to a parser that accepts an empty "
      "string.");
}
void fixReleased() { base::error("tessel.fix: a recursive parser was run after its definition was released"); }

const StackBounds& stackBoundsOfThisThread() noexcept {
  thread_local const StackBounds bounds = [] {
    StackBounds b;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
    void* addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr != nullptr) {
      // Room kept for the calls between two recursive steps and for what runs after the
      // refusal (unwinding, the caller's handler).
      const std::size_t reserve = std::min<std::size_t>(size / 4, std::size_t{256} << 10);
      b.low = static_cast<const char*>(addr);
      b.floor = b.low + reserve;
    }
    pthread_attr_destroy(&attr);
    return b;
  }();
  return bounds;
}

void deepRecursion(std::size_t depth) {
  base::error("tessel.fix: input nested too deep for the stack (" + std::to_string(depth) + " levels of recursion)");
}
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
