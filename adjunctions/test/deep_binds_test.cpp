// Long left-nested chains of binds run, and are freed, without a stack frame per bind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "adjunctions/monad/representable/state.hpp"
#include "adjunctions/monad/trans/adjoint.hpp"

namespace {

constexpr int kBindsDeep = 1000000;

using G = base::FunctionF<int>;
using I = base::IdentityF;
namespace stt = adjunctions::monad::representable::state;
namespace ma = adjunctions::monad::trans::adjoint;
using SF = stt::StateTF<G, I>;
using BindsP = base::PairF<int>;
using AT = ma::AdjointTF<BindsP, G, I>;
using Adj = ma::AdjointT<BindsP, G, I, base::Unit>;

auto stateInc() {
  return stt::modify<G, I>([](int s) { return s + 1; });
}
Adj adjInc() {
  return Adj{[](int s) { return base::Identity<std::pair<int, base::Unit>>{{s + 1, base::unit}}; }};
}

// ((inc >> inc) >> inc) ... n times, then run from `start`.
int stateChain(int n, int start) {
  auto m = stateInc();
  for (int i = 1; i < n; ++i) m = base::Monad<SF>::then(m, stateInc());
  return stt::execState(m, start);
}
int adjointChain(int n, int start) {
  Adj m = adjInc();
  for (int i = 1; i < n; ++i) m = base::Monad<AT>::then(m, adjInc());
  return m.runAdjointT(start).runIdentity.first;
}

TEST(DeepBinds, LeftNestedChainsRunFromALoop) {
  struct Case {
    const char* name;
    int (*chain)(int, int);
    int n;
  };
  const Case cases[] = {
      {"state, one bind", stateChain, 1},
      {"state, 10^6 binds", stateChain, kBindsDeep},
      {"adjoint, one bind", adjointChain, 1},
      {"adjoint, 10^6 binds", adjointChain, kBindsDeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.chain(c.n, 5), c.n + 5);
  }
}

// A chain extended twice keeps both extensions and itself; dropping one leaves the others whole.
TEST(DeepBinds, SharedPrefixesStayIndependent) {
  auto prefix = stateInc();
  for (int i = 1; i < 1000; ++i) prefix = base::Monad<SF>::then(prefix, stateInc());
  auto tagged = base::Monad<SF>::bind(prefix, [](base::Unit) {
    return stt::state<G, I>([](int s) { return std::make_pair(std::to_string(s), s * 2); });
  });
  {
    auto doubled = base::Monad<SF>::then(prefix, stt::modify<G, I>([](int s) { return s * 2; }));
    EXPECT_EQ(stt::execState(doubled, 0), 2000);
  }
  EXPECT_EQ(stt::runState(tagged)(1), std::make_pair(std::string("1001"), 2002));
  EXPECT_EQ(stt::execState(prefix, 0), 1000);
  // Results of every type pass between the links, and a chain runs again from another state.
  auto shown = base::fmap([](const std::string& t) { return t.size(); }, tagged);
  EXPECT_EQ(stt::runState(shown)(0), std::make_pair(std::size_t{4}, 2000));
  EXPECT_EQ(stt::runState(shown)(-1000), std::make_pair(std::size_t{1}, 0));
}

}  // namespace
