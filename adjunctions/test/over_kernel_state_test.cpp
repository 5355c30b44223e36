// The representable transformers stacked on the kernel's own state transformer: the inner state
// threads through every bind of the outer one.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "adjunctions/monad/representable/reader.hpp"
#include "adjunctions/monad/representable/state.hpp"
#include "base/identity.hpp"
#include "base/trans/state.hpp"

namespace {

namespace rd = adjunctions::monad::representable::reader;
namespace stt = adjunctions::monad::representable::state;
using I = base::IdentityF;
using Inner = base::StateTF<std::string, I>;
template <class A>
using InnerSt = base::StateT<std::string, I, A>;

// The inner step: appends c to the inner state and gives its new length.
InnerSt<int> append(char c) {
  return {[c](const std::string& s) {
    std::string t = s + c;
    return base::Identity<std::pair<int, std::string>>{{static_cast<int>(t.size()), t}};
  }};
}

// Outer state: a counter indexed by the function functor; inner state: a log string.
TEST(OverKernelState, BothStatesThreadThroughTheOuterBinds) {
  using G = base::FunctionF<int>;
  using T = stt::StateTF<G, Inner>;
  auto step = [](char c) {
    return base::Monad<T>::bind(stt::lift<G, Inner>(append(c)),
                                [](int len) { return stt::modify<G, Inner>([len](int n) { return n * 10 + len; }); });
  };
  auto prog = base::Monad<T>::then(step('a'), base::Monad<T>::then(step('b'), stt::get<G, Inner>()));
  auto out = stt::runStateT(prog)(0).runStateT("").runIdentity;
  // Outer result and state, then the inner log.
  EXPECT_EQ(out.first, std::make_pair(12, 12));
  EXPECT_EQ(out.second, "ab");
}

// The reader's positions each run their own inner computation from the state they are given.
TEST(OverKernelState, ReaderPositionsRunTheInnerStateApart) {
  using Cx = base::ComplexF;
  using T = rd::ReaderTF<Cx, Inner>;
  auto x = base::Monad<T>::bind(rd::ask<Cx, Inner>(),
                                [](bool imag) { return base::MonadTrans<T>::lift(append(imag ? 'i' : 'r')); });
  auto twice = base::Monad<T>::then(x, x);
  struct Case {
    bool at;
    int len;
    const char* log;
  };
  for (const Case& c : {Case{false, 4, "..rr"}, Case{true, 4, "..ii"}}) {
    SCOPED_TRACE(c.log);
    auto out = rd::runReaderT(twice)(c.at).runStateT("..").runIdentity;
    EXPECT_EQ(out.first, c.len);
    EXPECT_EQ(out.second, c.log);
  }
}

}  // namespace
