/*
 * Checks the state transformer built on a representable functor, here functions from int, so that
 * a computation takes a starting state and gives an inner computation of (result, new state)
 * pairs. Bind hands the state left by one step to the next. The tests vary the inner monad:
 * Identity for plain state, vector for several outcomes that each carry their own state, a
 * continuation monad, a reader and a free monad. The MonadFree specialisation for vectors in the
 * middle serves the wrapping tests after it.
 */
#include "adjunctions/monad/representable/state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adjunctions/monad/representable/reader.hpp"
#include "base/free.hpp"
#include "base/identity.hpp"
#include "base/monad_free.hpp"
#include "base/trans/cont.hpp"

namespace {

namespace stt = adjunctions::monad::representable::state;
using I = base::IdentityF;
using G = base::FunctionF<int>;
using SF = stt::StateTF<G, I>;
template <class A>
using St = stt::StateT<G, I, A>;

static_assert(base::IsMonad<SF>);
static_assert(base::IsBind<SF>);
static_assert(base::IsMonadState<SF>);

TEST(RepState, GetPutReturnBind) {
  auto g = stt::get<G, I>();
  EXPECT_EQ(stt::runStateT(g)(4).runIdentity, std::make_pair(4, 4));
  auto putThenGet = base::Monad<SF>::then(stt::put<G, I>(9), stt::get<G, I>());
  EXPECT_EQ(stt::runState(putThenGet)(1), std::make_pair(9, 9));
  EXPECT_EQ(stt::runState(base::Monad<SF>::return_(std::string("a")))(3), std::make_pair(std::string("a"), 3));
  // The state x leaves starts k's computation.
  auto x = stt::state<G, I>([](int s) { return std::make_pair(s * 10, s + 1); });
  // From 5, x gives 50 and leaves 6; k then runs with r = 50 and s = 6, so the result is 50 + 6 =
  // 56 and the state 6 * 2 = 12.
  auto b = base::Monad<SF>::bind(
      x, [](int r) { return stt::state<G, I>([r](int s) { return std::make_pair(r + s, s * 2); }); });
  EXPECT_EQ(stt::runState(b)(5), std::make_pair(56, 12));
  EXPECT_EQ(stt::evalState(b, 5), 56);
  EXPECT_EQ(stt::execState(b, 5), 12);
  auto viaDefault = base::MonadStateDefaults<SF>::state([](int s) { return std::make_pair(s * 10, s + 1); });
  EXPECT_EQ(stt::runState(viaDefault)(5), std::make_pair(50, 6));
  auto bf = base::Bind<SF>::bindF(x, [](int r) { return base::Monad<SF>::return_(r); });
  EXPECT_EQ(stt::runState(bf)(2), std::make_pair(20, 3));
  // The function's step runs first: from 1 it captures s = 1 and leaves 101. Then get gives 101,
  // so the result is 101 - 1 = 100 with the state still 101.
  auto ap =
      base::Applicative<SF>::ap(stt::state<G, I>([](int s) {
                                  return std::make_pair(std::function<int(int)>([s](int v) { return v - s; }), s + 100);
                                }),
                                stt::get<G, I>());
  EXPECT_EQ(stt::runState(ap)(1), std::make_pair(100, 101));
  EXPECT_EQ(stt::runState(base::fmap([](int v) { return v + 1; }, x))(2), std::make_pair(21, 3));
}

TEST(RepState, EvalExecMapLift) {
  using V = base::VectorF;
  using GV = stt::StateTF<G, V>;
  // One start gives two outcomes, each with its own state; evalStateT keeps the results of both,
  // execStateT the states 7 and 8.
  auto two = stt::stateT<G, V>([](int s) { return std::vector<std::pair<char, int>>{{'a', s}, {'b', s + 1}}; });
  EXPECT_EQ(stt::evalStateT(two, 7), (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(stt::execStateT(two, 7), (std::vector<int>{7, 8}));
  auto l = stt::lift<G, V>(std::vector<int>{1, 2});
  EXPECT_EQ(stt::runStateT(l)(5), (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
  auto lb = stt::liftB<G, V>(std::vector<int>{3});
  EXPECT_EQ(stt::runStateT(lb)(6), (std::vector<std::pair<int, int>>{{3, 6}}));
  // The mapping receives the whole inner list of pairs, not one pair at a time, so it can drop
  // outcomes as well as alter them.
  auto m = stt::mapStateT<V>(
      [](const std::vector<std::pair<char, int>>&) { return std::vector<std::pair<char, int>>{}; }, two);
  EXPECT_TRUE(stt::runStateT(m)(0).empty());
  auto ms = stt::mapState([](const std::pair<int, int>& p) { return std::make_pair(p.first * 2, p.second); },
                          stt::get<G, I>());
  EXPECT_EQ(stt::runState(ms)(4), std::make_pair(8, 4));
  static_assert(base::IsMonad<GV>);
}

// An escape taken after put s2, entered at s1: liftCallCC ends in s1, liftCallCCPrime in s2.
TEST(RepState, CallCCLiftings) {
  using P = std::pair<int, int>;
  using C = base::ContTF<P, I>;
  using GC = stt::StateTF<G, C>;
  using K = std::function<base::Identity<P>(const P&)>;
  // callCC of the inner continuation monad, at result pairs (int, state).
  auto callCC = [](auto body) {
    // Here k is the continuation at the point of the call. The escape c(p) ignores the
    // continuation it is later given and calls k(p), which abandons whatever was to follow; a body
    // that returns normally reaches the same k.
    return base::ContT<P, I, P>{[body](const K& k) {
      auto c = [k](const P& p) { return base::ContT<P, I, P>{[k, p](const K&) { return k(p); }}; };
      return body(c).runContT(k);
    }};
  };
  // Started at state 1 by run, this puts 2 and then escapes with 1. The result would be 99 if the
  // escape let the program go on.
  auto program = [](auto escape) {
    return base::Monad<GC>::then(stt::put<G, C>(2), base::Monad<GC>::then(escape(1), base::Monad<GC>::return_(99)));
  };
  auto run = [](const stt::StateT<G, C, int>& st) {
    return stt::runStateT(st)(1).runContT([](const P& p) { return base::Identity<P>{p}; }).runIdentity;
  };
  EXPECT_EQ(run(stt::liftCallCC<G, C>(callCC, program)), std::make_pair(1, 1));
  EXPECT_EQ(run(stt::liftCallCCPrime<G, C>(callCC, program)), std::make_pair(1, 2));
  // The instance's callCC is the second lifting over the inner callCC.
  static_assert(base::IsMonadCont<GC>);
  EXPECT_EQ(run(base::MonadCont<GC>::callCC<int>(program)), std::make_pair(1, 2));
}

// Over a reader: the environment reaches every step, local changes it for its body alone, and
// the state flows through local.
TEST(RepState, ReadsTheInnerEnvironment) {
  namespace rd = adjunctions::monad::representable::reader;
  using E = base::FunctionF<std::string>;
  using RM = rd::ReaderTF<E, I>;
  using GR = stt::StateTF<G, RM>;
  using MR = base::MonadReader<GR>;
  static_assert(base::IsMonadReader<GR>);
  auto run = [](const auto& st, int s, const std::string& env) {
    return rd::runReaderT(stt::runStateT(st)(s))(env).runIdentity;
  };
  auto addLen = base::Monad<GR>::bind(MR::ask(), [](const std::string& e) {
    return stt::modify<G, RM>([n = static_cast<int>(e.size())](int s) { return s + n; });
  });
  EXPECT_EQ(run(addLen, 1, "abc"), std::make_pair(base::unit, 4));
  // Inside local the environment is "abc!!", five characters, so the state 1 becomes 6.
  auto shouted = MR::local([](const std::string& e) { return e + "!!"; }, addLen);
  EXPECT_EQ(run(shouted, 1, "abc"), std::make_pair(base::unit, 6));
  // local's change ends with its body: the ask after it sees the outer environment.
  auto after = base::Monad<GR>::then(shouted, MR::reader([](const std::string& e) { return e; }));
  // The state keeps what the local body added, 0 + 4 for "ab!!", while the environment is back to
  // "ab".
  EXPECT_EQ(run(after, 0, "ab"), std::make_pair(std::string("ab"), 4));
}

}  // namespace

// A list whose layers are lists: wrapping concatenates, one branch after another.
template <>
struct base::MonadFree<base::VectorF> {
  using monad_table = Monad<VectorF>;
  using layer_tag = VectorF;
  // The specialisation belongs to base, so the unnamed namespace is closed around it, and it must
  // be declared before any use that would instantiate it. An empty layer gives an empty list.
  template <class A>
  static std::vector<A> wrap(const std::vector<std::vector<A>>& layer) {
    std::vector<A> out;
    for (const auto& xs : layer) out.insert(out.end(), xs.begin(), xs.end());
    return out;
  }
};

namespace {

// Every branch of a wrapped layer starts from the state at the wrap; liftB pairs without return.
TEST(RepState, WrapsLayersAndLiftsBinds) {
  using V = base::VectorF;
  using GV = stt::StateTF<G, V>;
  static_assert(base::IsMonadFree<GV>);
  using St = stt::StateT<G, V, char>;
  auto branch = [](char c, int step) {
    return stt::stateT<G, V>([c, step](int s) { return std::vector<std::pair<char, int>>{{c, s + step}}; });
  };
  auto layer = std::vector<St>{branch('a', 1), branch('b', 10)};
  // The doubling runs before the wrap, so both branches start from 6: a ends at 7 and b at 16. Had
  // b continued from a's state, it would end at 17.
  auto prog = base::Monad<GV>::then(stt::modify<G, V>([](int s) { return s * 2; }), base::MonadFree<GV>::wrap(layer));
  EXPECT_EQ(stt::runStateT(prog)(3), (std::vector<std::pair<char, int>>{{'a', 7}, {'b', 16}}));
  EXPECT_TRUE(stt::runStateT(base::MonadFree<GV>::wrap(std::vector<St>{}))(3).empty());
  auto lb = base::BindTrans<SF>::liftB(base::Identity<int>{4});
  EXPECT_EQ(stt::runState(lb)(9), std::make_pair(4, 9));
}

// Over the free monad of lists: both branches of the wrapped layer start from the state at the wrap.
TEST(RepState, WrapsLayersOfTheFreeMonad) {
  using V = base::VectorF;
  using FV = base::FreeF<V>;
  using GF = stt::StateTF<G, FV>;
  static_assert(base::IsMonadFree<GF>);
  using P = std::pair<char, int>;
  using St = stt::StateT<G, FV, char>;
  auto branch = [](char c, int step) {
    return stt::stateT<G, FV>([c, step](int s) { return base::Free<V, P>::pure({c, s + step}); });
  };
  auto prog = base::Monad<GF>::then(stt::modify<G, FV>([](int s) { return s * 2; }),
                                    base::MonadFree<GF>::wrap(std::vector<St>{branch('a', 1), branch('b', 10)}));
  auto out = stt::runStateT(prog)(3);
  // Free keeps the layer instead of flattening it, so the two branches can be looked at one by
  // one. The size is asserted first because the lines after it index both entries.
  ASSERT_EQ(out.layer().size(), 2u);
  EXPECT_EQ(out.layer()[0].pureValue(), P('a', 7));
  EXPECT_EQ(out.layer()[1].pureValue(), P('b', 16));
}

}  // namespace
