// The transformers over the identity and optional computations: what each level threads through
// a chain of binds, and where a failure stops it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/st.hpp"
#include "base/trans/accum.hpp"
#include "base/trans/cont.hpp"
#include "base/trans/except.hpp"
#include "base/trans/identity.hpp"
#include "base/trans/maybe.hpp"
#include "base/trans/reader.hpp"
#include "base/trans/rws.hpp"
#include "base/trans/select.hpp"
#include "base/trans/state.hpp"
#include "base/trans/writer.hpp"
#include "base/traversable.hpp"

namespace {

using base::Identity;
using base::IdentityF;
using base::Monad;
using base::Unit;
using Log = std::string;

// Checked when compiling: each transformer, applied to the identity functor, must meet the monad
// concept, so a broken instance stops the build before any test runs.
static_assert(base::IsMonad<base::IdentityTF<IdentityF>>);
static_assert(base::IsMonad<base::MaybeTF<IdentityF>>);
static_assert(base::IsMonad<base::ExceptTF<int, IdentityF>>);
static_assert(base::IsMonad<base::ReaderTF<int, IdentityF>>);
static_assert(base::IsMonad<base::StateTF<int, IdentityF>>);
static_assert(base::IsMonad<base::StrictStateTF<int, IdentityF>>);
static_assert(base::IsMonad<base::WriterTF<Log, IdentityF>>);
static_assert(base::IsMonad<base::StrictWriterTF<Log, IdentityF>>);
static_assert(base::IsMonad<base::CPSWriterTF<Log, IdentityF>>);
static_assert(base::IsMonad<base::RWSTF<int, Log, int, IdentityF>>);
static_assert(base::IsMonad<base::StrictRWSTF<int, Log, int, IdentityF>>);
static_assert(base::IsMonad<base::CPSRWSTF<int, Log, int, IdentityF>>);
static_assert(base::IsMonad<base::AccumTF<Log, IdentityF>>);
static_assert(base::IsMonad<base::SelectTF<bool, IdentityF>>);
static_assert(base::IsMonad<base::ContTF<int, IdentityF>>);
// The tag only tells one state thread's type from another's, so an incomplete struct declared on
// the spot is enough.
static_assert(base::IsMonad<base::BasicSTF<base::StrictSTMode, struct StTag>>);
static_assert(base::IsMonad<base::BasicSTF<base::LazySTMode, struct StTag>>);

// A failure ends the chain: the step after it never runs.
TEST(Transformers, AFailureStopsTheChain) {
  // Shared by both failing chains below and checked once after them, so a step run by either one
  // fails the test.
  int after = 0;
  using MT = base::MaybeTF<IdentityF>;
  // The optional sits inside the identity computation, so the outer layer succeeds and the bind
  // has to look inside it to find that there is no value.
  base::MaybeT<IdentityF, int> none{Identity<std::optional<int>>{std::nullopt}};
  auto m = Monad<MT>::bind(none, [&after](const int& x) {
    ++after;
    return base::pure<MT>(x + 1);
  });
  EXPECT_EQ(m.runMaybeT.runIdentity, std::nullopt);

  using ET = base::ExceptTF<std::string, IdentityF>;
  base::ExceptT<std::string, IdentityF, int> bad{Identity<base::Either<std::string, int>>{base::Left(Log("bad"))}};
  auto e = Monad<ET>::bind(bad, [&after](const int& x) {
    ++after;
    return base::pure<ET>(x + 1);
  });
  // The error must come through the bind unchanged, although the skipped step could have changed
  // the value's type.
  EXPECT_EQ(*e.runExceptT.runIdentity.leftIf(), "bad");
  EXPECT_EQ(after, 0);

  // The same step on a success does run, which shows that the chains above stopped because of the
  // failure.
  auto good = Monad<ET>::bind(base::pure<ET>(1), [](const int& x) { return base::pure<ET>(x + 1); });
  EXPECT_EQ(*good.runExceptT.runIdentity.rightIf(), 2);
}

TEST(Transformers, StateAndEnvironmentThreadThroughBinds) {
  using ST = base::StateTF<int, base::ReaderTF<int, IdentityF>>;
  // State is layered over the environment. From state 4, get yields 4, put stores 40, and the
  // lifted ask reads 99 from the layer beneath without touching the state. The result pair is
  // value first, then final state: (99, 40).
  auto step = Monad<ST>::bind(base::get<ST, int>(), [](const int& s) {
    return Monad<ST>::then(base::put<ST>(s * 10), base::lift<ST>(base::ask<IdentityF, int>()));
  });
  auto out = step.runStateT(4).runReaderT(99).runIdentity;
  EXPECT_EQ(out, std::pair(99, 40));
  // get yields 5 and pure yields 1, and the function takes them in that order, giving 4. Neither
  // step writes, so the state is still 5.
  auto both = base::liftA2([](int a, int b) { return a - b; }, base::get<ST, int>(), base::pure<ST>(1));
  EXPECT_EQ(both.runStateT(5).runReaderT(0).runIdentity, std::pair(4, 5));
}

// The output of a chain is the outputs of its steps, in order, in every writer form.
TEST(Transformers, OutputsCombineInOrder) {
  using WT = base::WriterTF<Log, IdentityF>;
  auto w = Monad<WT>::then(base::tell<WT>(Log("a")), Monad<WT>::then(base::tell<WT>(Log("b")), base::pure<WT>(3)));
  EXPECT_EQ(w.runWriterT.runIdentity, std::pair(3, Log("ab")));

  using CW = base::CPSWriterTF<Log, IdentityF>;
  // In this form a step receives the output so far and must return it with its own part added;
  // returning only s would lose what came before. s is captured by value because the step runs
  // after say has returned.
  auto say = [](Log s) {
    return base::CPSWriterT<Log, IdentityF, Unit>{[s](const Log& w) {
      return Identity<std::pair<Unit, Log>>{{Unit{}, w + s}};
    }};
  };
  auto c = Monad<CW>::then(say("a"), say("b"));
  EXPECT_EQ(base::runWriterT(c).runIdentity.second, "ab");

  using RT = base::RWSTF<int, Log, int, IdentityF>;
  // Each tick returns environment plus state, raises the state by one and logs the old state.
  base::RWST<int, Log, int, IdentityF, int> tick{[](const int& r, const int& s) {
    return Identity<std::tuple<int, int, Log>>{{r + s, s + 1, std::to_string(s)}};
  }};
  auto rws = Monad<RT>::then(tick, tick);
  // From environment 100 and state 1, the first tick gives 101, state 2 and "1"; the second gives
  // 102, state 3 and "2". then drops the first value but keeps its state and output.
  EXPECT_EQ(rws.runRWST(100, 1).runIdentity, std::tuple(102, 3, Log("12")));

  using CR = base::CPSRWSTF<int, Log, int, IdentityF>;
  // The same step as tick, except that the output so far comes in as w and has to be passed on
  // with the new part at its end.
  base::CPSRWST<int, Log, int, IdentityF, int> ctick{[](const int& r, const int& s, const Log& w) {
    return Identity<std::tuple<int, int, Log>>{{r + s, s + 1, w + std::to_string(s)}};
  }};
  EXPECT_EQ(base::runRWST(Monad<CR>::then(ctick, ctick), 100, 1).runIdentity, std::tuple(102, 3, Log("12")));
}

// An accumulating step sees everything added before it and reports only what it adds.
TEST(Transformers, AccumulationIsSeenByLaterSteps) {
  using AT = base::AccumTF<Log, IdentityF>;
  auto addSeen = base::AccumT<Log, IdentityF, Log>{[](const Log& seen) {
    return Identity<std::pair<Log, Log>>{{seen, Log("x")}};
  }};
  auto twice = Monad<AT>::then(addSeen, addSeen);
  // The first step sees "start:" and the second "start:x", which is the value kept. The output is
  // the two additions, "xx", without the starting text.
  EXPECT_EQ(twice.runAccumT("start:").runIdentity, std::pair(Log("start:x"), Log("xx")));
}

// A selection ranks each candidate by the rest of the computation.
TEST(Transformers, SelectionRanksWithTheRestOfTheComputation) {
  using SF = base::SelectTF<bool, IdentityF>;
  using Rank = std::function<Identity<bool>(const int&)>;
  // Tries 1, 2 and 3 in turn and takes the first one that ranks true, or 0 if none does.
  base::SelectT<bool, IdentityF, int> pick{[](const Rank& rank) {
    for (int c : {1, 2, 3})
      if (rank(c).runIdentity) return Identity<int>{c};
    return Identity<int>{0};
  }};
  auto doubled = Monad<SF>::bind(pick, [](const int& x) { return base::pure<SF>(x * 2); });
  // The test on y is applied after the doubling, so pick ranks 1 by 2 >= 4 and 2 by 4 >= 4. It
  // settles on 2, which the bind then doubles to 4.
  auto chosen = doubled.runSelectT([](const int& y) { return Identity<bool>{y >= 4}; });
  EXPECT_EQ(chosen.runIdentity, 4);
}

TEST(Transformers, ContinuationIsCalledWithEachResult) {
  using CT = base::ContTF<int, IdentityF>;
  auto m = Monad<CT>::bind(base::pure<CT>(20), [](const int& x) { return base::pure<CT>(x + 1); });
  EXPECT_EQ(base::evalContT(m).runIdentity, 21);
  int calls = 0;
  // The continuation gets 21, the result of the whole chain, and not the intermediate 20; 21 * 2
  // is 42. The count shows that it runs once.
  auto r = m.runContT([&calls](const int& x) {
    ++calls;
    return Identity<int>{x * 2};
  });
  EXPECT_EQ(r.runIdentity, 42);
  EXPECT_EQ(calls, 1);
}

// Generic code runs a transformer over a list, effects in order.
TEST(Transformers, TraverseRunsEffectsInOrder) {
  using WT = base::WriterTF<Log, IdentityF>;
  // Logs the element and returns its square, so the order of effects and the order of results can
  // be checked apart.
  auto each = [](const int& x) { return Monad<WT>::then(base::tell<WT>(std::to_string(x)), base::pure<WT>(x * x)); };
  auto out = base::traverse(each, std::vector<int>{1, 2, 3}).runWriterT.runIdentity;
  EXPECT_EQ(out, std::pair(std::vector<int>{1, 4, 9}, Log("123")));
}

TEST(Transformers, STRunsItsStepsInOrder) {
  std::vector<int> order;
  base::ST<struct T1, int> first([&order] {
    order.push_back(1);
    return 1;
  });
  auto both = Monad<base::BasicSTF<base::StrictSTMode, struct T1>>::bind(first, [&order](const int& x) {
    // x is copied into the inner step, which runs after this function has returned and could not
    // rely on a reference to the argument. order is captured by reference and has to outlive the
    // run.
    return base::ST<struct T1, int>([&order, x] {
      order.push_back(2);
      return x + 1;
    });
  });
  // Building and binding the steps must run neither of them; only runST does.
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(base::runST(both), 2);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
