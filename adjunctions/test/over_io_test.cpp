// The transformers over the runtime's input/output actions: running a transformer gives an action,
// and only running that action performs the effects, once each, in program order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "adjunctions/monad/representable/reader.hpp"
#include "adjunctions/monad/representable/state.hpp"
#include "adjunctions/monad/trans/adjoint.hpp"
#include "adjunctions/monad/trans/conts.hpp"
#include "rt/io.hpp"

namespace {

namespace rd = adjunctions::monad::representable::reader;
namespace stt = adjunctions::monad::representable::state;
namespace ma = adjunctions::monad::trans::adjoint;
namespace ct = adjunctions::monad::trans::conts;
using IOF = rt::IOF;
using G = base::FunctionF<int>;
using Log = std::vector<std::string>;

// An action that records `what` and gives `v`.
template <class A>
rt::IO<A> say(Log* log, std::string what, A v) {
  // The log is held only as a pointer, so it has to outlive the action, while the text and value
  // are copied. The push sits inside the lambda: building the action records nothing, and each run
  // records once more.
  return rt::IO<A>([log, what, v] {
    log->push_back(what);
    return v;
  });
}

TEST(OverIO, ReaderReadsTheIndexAndLiftsActions) {
  using T = rd::ReaderTF<G, IOF>;
  static_assert(base::IsMonad<T>);
  Log log;
  auto prog = base::Monad<T>::bind(base::MonadReader<T>::ask(), [&log](int i) {
    return base::Monad<T>::then(base::liftIO<T>(say(&log, "at " + std::to_string(i), base::unit)),
                                base::Monad<T>::return_(i * 2));
  });
  // The shift by one covers the whole of prog, so starting at 4 the ask gives 5, the log line says
  // 5 and the result is 5 * 2 = 10.
  auto local = base::MonadReader<T>::local([](int i) { return i + 1; }, prog);
  rt::IO<int> act = rd::runReaderT(local)(4);
  EXPECT_TRUE(log.empty());  // nothing runs before the action does
  EXPECT_EQ(act(), 10);
  // A second run repeats the effect instead of reusing the first result, which is why the log
  // holds the same entry twice.
  EXPECT_EQ(act(), 10);
  EXPECT_EQ(log, (Log{"at 5", "at 5"}));
}

TEST(OverIO, StateThreadsTheStateBetweenActions) {
  using T = stt::StateTF<G, IOF>;
  static_assert(base::IsMonadState<T>);
  Log log;
  auto show = [&log](const std::string& tag) {
    return base::Monad<T>::bind(base::MonadState<T>::get(), [&log, tag](int s) {
      return base::liftIO<T>(say(&log, tag + std::to_string(s), base::unit));
    });
  };
  auto prog = show("a");
  // Each turn appends a doubling and then another show to the program built so far. From state 1
  // the shows see 1, 2, 4 and 8, and the last doubling leaves 8 as the final state.
  for (int i = 0; i < 3; ++i)
    prog =
        base::Monad<T>::then(base::Monad<T>::then(prog, stt::modify<G, IOF>([](int s) { return s * 2; })), show("b"));
  rt::IO<std::pair<base::Unit, int>> act = stt::runStateT(prog)(1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(act().second, 8);
  EXPECT_EQ(log, (Log{"a1", "b2", "b4", "b8"}));
}

TEST(OverIO, AdjointStateLiftsActions) {
  using P = base::PairF<int>;
  using T = ma::AdjointTF<P, G, IOF>;
  using A = ma::AdjointT<P, G, IOF, int>;
  Log log;
  // The new state comes first in this pair and the result second, the reverse of runStateT above.
  // From 7 the tick gives (8, 7); the bind passes 7 on as old, and the lifted action gives 700
  // while the state stays 8.
  A tick{[](int s) { return base::Applicative<IOF>::pure(std::make_pair(s + 1, s)); }};
  auto prog = base::Monad<T>::bind(
      tick, [&log](int old) { return base::MonadTrans<T>::lift(say(&log, "was " + std::to_string(old), old * 100)); });
  auto act = prog.runAdjointT(7);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(act(), std::make_pair(8, 700));
  EXPECT_EQ(log, Log{"was 7"});
}

// A lifted action is bound to the continuation in focus; an escape skips the actions after it.
TEST(OverIO, ContsLiftsActionsAndEscapes) {
  using I = base::IdentityF;
  using T = ct::ContsTF<std::string, I, IOF>;
  using C = ct::ContsT<std::string, I, IOF, int>;
  Log log;
  // The first action gives 1, so escape is called with 2 and the bind waiting behind it is dropped
  // together with its action. The value 2 becomes the result of callCC, and the bind in done
  // multiplies it to 20.
  auto prog = ct::callCC<std::string, I, IOF, int>([&log](auto escape) {
    C first = base::MonadTrans<T>::lift(say(&log, "first", 1));
    return base::Monad<T>::bind(first, [&log, escape](int v) {
      return base::Monad<T>::bind(escape(v + 1),
                                  [&log](int) { return base::MonadTrans<T>::lift(say(&log, "never", 0)); });
    });
  });
  auto done =
      base::Monad<T>::bind(prog, [&log](int v) { return base::MonadTrans<T>::lift(say(&log, "then", v * 10)); });
  // The final continuation, which turns the last int into the string the whole computation answers
  // with.
  C::Context end{[](const int& v) { return base::Applicative<IOF>::pure(std::to_string(v)); }};
  rt::IO<std::string> act = done.runContsT(end);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(act(), "20");
  EXPECT_EQ(log, (Log{"first", "then"}));
}

}  // namespace
