/*
 * Runs the two adjoint transformers over the pair and function adjunction and checks their results
 * on small values. The monad side works over a vector, so a run from a starting int yields a list
 * of new states with results. The comonad side holds a position beside a function of positions,
 * here inside Identity. Both tests end with a round trip through adjoint and runAdjoint.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adjunctions/comonad/trans/adjoint.hpp"
#include "adjunctions/monad/trans/adjoint.hpp"

namespace {

namespace ma = adjunctions::monad::trans::adjoint;
namespace ca = adjunctions::comonad::trans::adjoint;
using AdjS = int;
using AdjP = base::PairF<AdjS>;
using AdjR = base::FunctionF<AdjS>;
using V = base::VectorF;
using MT = ma::AdjointTF<AdjP, AdjR, V>;
template <class A>
using AdjSt = ma::AdjointT<AdjP, AdjR, V, A>;

static_assert(base::IsMonad<MT>);

// Over the pair against the function the monad transformer is a state transformer.
TEST(AdjointMonad, IsAStateTransformer) {
  auto p = base::Applicative<MT>::pure('x');
  EXPECT_EQ(p.runAdjointT(3), (std::vector<std::pair<AdjS, char>>{{3, 'x'}}));
  AdjSt<int> tick{[](AdjS s) { return std::vector<std::pair<AdjS, int>>{{s + 1, s}, {s + 10, -s}}; }};
  auto b = base::Monad<MT>::bind(tick, [](int y) {
    return AdjSt<int>{[y](AdjS s) { return std::vector<std::pair<AdjS, int>>{{s * 2, y}}; }};
  });
  // From state 1, tick yields (2, 1) and (11, -1). The continuation runs once per branch from that
  // branch's own new state, doubling it and keeping the value, which gives (4, 1) and (22, -1) in
  // order.
  EXPECT_EQ(b.runAdjointT(1), (std::vector<std::pair<AdjS, int>>{{4, 1}, {22, -1}}));
  auto m = base::fmap([](int y) { return y + 100; }, tick);
  EXPECT_EQ(m.runAdjointT(0), (std::vector<std::pair<AdjS, int>>{{1, 100}, {10, 100}}));
  auto l = base::MonadTrans<MT>::lift(std::vector<char>{'a', 'b'});
  EXPECT_EQ(l.runAdjointT(5), (std::vector<std::pair<AdjS, char>>{{5, 'a'}, {5, 'b'}}));
  auto back = ma::runAdjoint(
      ma::adjoint<AdjP, AdjR>(std::function<std::pair<AdjS, int>(AdjS)>([](AdjS s) { return std::make_pair(s, 7); })));
  EXPECT_EQ(back(2), std::make_pair(2, 7));
}

// Over the pair against the function the comonad transformer is a store transformer.
TEST(AdjointComonad, IsAStoreTransformer) {
  using W = base::IdentityF;
  using T = ca::AdjointT<AdjP, AdjR, W, std::string>;
  using Fn = std::function<std::string(AdjS)>;
  T t{{4, base::Identity<Fn>{[](AdjS s) { return "at" + std::to_string(s); }}}};
  EXPECT_EQ(comonad::extract(t), "at4");
  EXPECT_EQ(comonad::lower(t), base::Identity<std::string>{"at4"});
  auto e = comonad::extend([](const T& x) { return comonad::extract(x) + "!"; }, t);
  EXPECT_EQ(e.runAdjointT.first, 4);
  EXPECT_EQ(e.runAdjointT.second.runIdentity(9), "at9!");
  auto ed =
      base::Extend<ca::AdjointTF<AdjP, AdjR, W>>::extended([](const T& x) { return comonad::extract(x).size(); }, t);
  // The function is re-run at the position asked for: position 10 reads "at10", four characters,
  // whereas the held position 4 would read "at4" and give three.
  EXPECT_EQ(ed.runAdjointT.second.runIdentity(10), 4u);
  auto m = base::fmap([](const std::string& s) { return s.size(); }, t);
  EXPECT_EQ(comonad::extract(m), 3u);
  auto back = ca::runAdjoint(ca::adjoint<AdjP, AdjR>(std::pair<AdjS, Fn>(1, [](AdjS s) { return std::to_string(s); })));
  EXPECT_EQ(back.second(6), "6");
}

}  // namespace
