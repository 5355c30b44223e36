/*
 * Lifts small base computations into each supported computation type and compares the result with
 * what the base gives alone. Plain types must hand the computation back as it was, and transformer
 * stacks may add only their unchanged state, empty output or success wrapper. The tests that count
 * runs use Counted, whose counter shows that building a lifted value runs nothing and that each
 * later run performs the action once. Table membership and slot order are checked at compile time,
 * so a break there stops the build instead of failing a test.
 */
#include "monadroot/monad/base.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
#include "rt/ioref.hpp"

namespace {

using base::Unit;
using monadroot::liftBase;
using rt::IO;
using rt::IOF;

// An action that counts its runs and yields 7.
struct Counted {
  // Copies of the reference reach the same cell, so the count read here includes runs made through
  // copies of the action.
  rt::IORef<int> runs{0};
  IO<int> action() const {
    // The closure holds its own handle instead of `this`, so an action does not depend on the
    // Counted object staying alive.
    auto r = runs;
    return IO<int>([r] {
      // The lambda returns the new count paired with a result for the caller; nothing needs that
      // result, so it is Unit.
      r.atomicModify([](int n) { return std::pair(n + 1, Unit{}); });
      return 7;
    });
  }
};

TEST(LiftBase, PlainComputationsAreTheirOwnBase) {
  EXPECT_EQ(liftBase<base::OptionalF>(std::optional<int>(3)), std::optional<int>(3));
  EXPECT_EQ(liftBase<base::OptionalF>(std::optional<int>()), std::nullopt);
  EXPECT_EQ(liftBase<base::VectorF>(std::vector<int>{1, 2}), (std::vector<int>{1, 2}));
  EXPECT_EQ(liftBase<base::IdentityF>(base::Identity<int>{4}).runIdentity, 4);
  base::Either<std::string, int> e = base::Left(std::string("no"));
  EXPECT_EQ(*liftBase<base::EitherF<std::string>>(e).leftIf(), "no");
  // The base tag is worked out from the argument's type, so the lambda is first stored as a
  // std::function, the form that goes with FunctionF<int>.
  std::function<int(int)> twice = [](int x) { return 2 * x; };
  EXPECT_EQ(liftBase<base::FunctionF<int>>(twice)(5), 10);
  // Strict and lazy ST have separate table entries, so each mode is lifted and run on its own.
  EXPECT_EQ(
      base::runST(liftBase<base::BasicSTF<base::StrictSTMode, struct S1>>(base::ST<struct S1, int>([] { return 1; }))),
      1);
  EXPECT_EQ(base::runST(
                liftBase<base::BasicSTF<base::LazySTMode, struct S2>>(base::LazyST<struct S2, int>([] { return 2; }))),
            2);
  auto tv = rt::newTVarIO(9);
  EXPECT_EQ(rt::atomically(liftBase<rt::STMF>(rt::STM<int>([tv] { return rt::readTVar(tv); }))), 9);

  Counted c;
  IO<int> lifted = liftBase<IOF>(c.action());
  EXPECT_EQ(c.runs.read(), 0) << "lifting runs nothing";
  EXPECT_EQ(lifted(), 7);
  EXPECT_EQ(c.runs.read(), 1);
}

TEST(LiftBase, InstancesHoldForEveryLevel) {
  static_assert(monadroot::IsMonadBase<IOF, IOF>);
  static_assert(monadroot::IsMonadBase<IOF, base::MaybeTF<IOF>>);
  static_assert(monadroot::IsMonadBase<IOF, base::StateTF<int, base::ReaderTF<int, IOF>>>);
  static_assert(monadroot::IsMonadBase<IOF, base::ContTF<int, IOF>>);
  static_assert(monadroot::IsMonadBase<IOF, base::CPSWriterTF<std::string, IOF>>);
  static_assert(monadroot::IsMonadBase<IOF, base::AccumTF<std::string, IOF>>);
  static_assert(monadroot::IsMonadBase<IOF, base::SelectTF<bool, IOF>>);
  static_assert(monadroot::IsMonadBase<IOF, base::RWSTF<int, std::string, int, IOF>>);
  static_assert(monadroot::IsMonadBase<IOF, base::CPSRWSTF<int, std::string, int, IOF>>);
  // No entry matches this pair, so the table stays incomplete and the concept gives false instead
  // of a compile error.
  static_assert(!monadroot::IsMonadBase<rt::STMF, IOF>);
  using MB = monadroot::MonadBase<IOF, base::ExceptTF<int, IOF>>;
  // Odd slots describe the base and even slots the lifted type; using two different types here
  // would expose a swapped order.
  static_assert(std::is_same_v<monadroot::Slot<MB, 1>, base::Applicative<IOF>>);
  static_assert(std::is_same_v<monadroot::Slot<MB, 2>, base::Applicative<base::ExceptTF<int, IOF>>>);
  static_assert(std::is_same_v<monadroot::Slot<MB, 3>, base::Monad<IOF>>);
  static_assert(std::is_same_v<monadroot::Slot<MB, 4>, base::Monad<base::ExceptTF<int, IOF>>>);
}

// Each level adds only its neutral context; the action runs exactly once.
TEST(LiftBase, EachTransformerAddsItsNeutralContext) {
  Counted c;
  auto io = c.action();

  // The call unwinds from the outside in: StateTF asks for ReaderTF's instance, which asks for
  // IOF's own. The action then comes back through ReaderTF's `lift` and last through StateTF's.
  auto st = liftBase<base::StateTF<int, base::ReaderTF<std::string, IOF>>>(io);
  EXPECT_EQ(c.runs.read(), 0);
  // The state 41 goes in and comes out untouched beside the action's 7, and the environment is
  // ignored.
  std::pair<int, int> sr = st.runStateT(41).runReaderT("env")();
  EXPECT_EQ(sr, std::pair(7, 41));
  EXPECT_EQ(c.runs.read(), 1);

  auto strict = liftBase<base::StrictStateTF<int, IOF>>(io);
  EXPECT_EQ(strict.runStateT(3)(), std::pair(7, 3));

  auto ex = liftBase<base::ExceptTF<std::string, IOF>>(io).runExceptT();
  ASSERT_NE(ex.rightIf(), nullptr);
  EXPECT_EQ(*ex.rightIf(), 7);

  EXPECT_EQ(liftBase<base::MaybeTF<IOF>>(io).runMaybeT(), std::optional<int>(7));
  EXPECT_EQ(liftBase<base::IdentityTF<IOF>>(io).runIdentityT(), 7);
  using W = std::string;
  const std::pair<int, W> silent(7, W());
  EXPECT_EQ((liftBase<base::WriterTF<W, IOF>>(io).runWriterT()), silent);
  EXPECT_EQ((liftBase<base::StrictWriterTF<W, IOF>>(io).runWriterT()), silent);
  const std::pair<int, W> soFar(7, W("so far"));
  // This writer is run from a starting output, so the neutral result is that same "so far" and not
  // an empty string.
  EXPECT_EQ((liftBase<base::CPSWriterTF<W, IOF>>(io).unWriterT("so far")()), soFar);

  using Triple = std::tuple<int, int, W>;
  EXPECT_EQ((liftBase<base::RWSTF<char, W, int, IOF>>(io).runRWST('r', 4)()), Triple(7, 4, W()));
  EXPECT_EQ((liftBase<base::StrictRWSTF<char, W, int, IOF>>(io).runRWST('r', 4)()), Triple(7, 4, W()));
  EXPECT_EQ((liftBase<base::CPSRWSTF<char, W, int, IOF>>(io).unRWST('r', 4, "so far")()), Triple(7, 4, W("so far")));
  // The accumulator's result holds only what the computation added, so "earlier" does not appear
  // in it.
  EXPECT_EQ((liftBase<base::AccumTF<W, IOF>>(io).runAccumT("earlier")()), silent);
  int ranked = 0;
  EXPECT_EQ((liftBase<base::SelectTF<bool, IOF>>(io).runSelectT([&ranked](const int&) {
              ++ranked;
              return IO<bool>([] { return true; });
            })()),
            7);
  EXPECT_EQ(ranked, 0) << "a lifted selection ignores its ranking";

  int calls = 0;
  // A lifted action hands its 7 to the continuation once, and the continuation's 7 * 10 becomes
  // the final result.
  auto k = liftBase<base::ContTF<int, IOF>>(io).runContT([&calls](const int& x) {
    ++calls;
    return IO<int>([x] { return x * 10; });
  });
  EXPECT_EQ(k(), 70);
  EXPECT_EQ(calls, 1);
  // One run comes from the state-over-reader stack and thirteen from the single-layer stacks after
  // it. Adding or removing a run above changes this total.
  EXPECT_EQ(c.runs.read(), 14) << "one run for each run above";
}

TEST(LiftBase, AFailureOfTheBasePassesThroughUnchanged) {
  IO<int> boom([]() -> int { throw std::runtime_error("base failed"); });
  auto ex = liftBase<base::ExceptTF<std::string, base::MaybeTF<IOF>>>(boom);
  // The exception leaves through both layers as a C++ exception; neither turns it into a Left or
  // an empty optional.
  EXPECT_THROW(ex.runExceptT.runMaybeT(), std::runtime_error);
  // The failure of a base that has failure values stays that value, not the transformer's.
  auto nothing = liftBase<base::ExceptTF<std::string, base::OptionalF>>(std::optional<int>());
  // The empty optional sits outside the Either: there is no Left, because the base stopped before
  // ExceptTF had a value to wrap.
  EXPECT_EQ(nothing.runExceptT, std::nullopt);
}

// Lifting composes with the transformers' own monads: a lifted action inside a do-block.
TEST(LiftBase, RunsInsideATransformerComputation) {
  using M = base::StateTF<int, base::ReaderTF<int, IOF>>;
  std::vector<std::string> log;
  auto say = [&log](std::string s) {
    return IO<Unit>([&log, s] {
      log.push_back(s);
      return Unit{};
    });
  };
  // Starting from 5, `get` yields 5, the lifted action logs "state 5", and `put` stores 6. `then`
  // drops the Unit of the log action but keeps its effect in order.
  auto prog = base::Monad<M>::bind(base::get<M, int>(), [&](const int& s) {
    return base::Monad<M>::then(liftBase<M>(say("state " + std::to_string(s))), base::put<M>(s + 1));
  });
  auto out = prog.runStateT(5).runReaderT(0)();
  EXPECT_EQ(out.second, 6);
  EXPECT_EQ(log, std::vector<std::string>{"state 5"});

  auto viaLiftIO = base::liftIO<M>(say("through liftIO"));
  // The size is still 1 because `viaLiftIO` has been built but not run; its message appears only
  // after the next line.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(viaLiftIO.runStateT(3).runReaderT(0)().second, 3);
  EXPECT_EQ(log.back(), "through liftIO");
}

}  // namespace
