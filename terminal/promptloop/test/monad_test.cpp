/*
 * Checks the line operations in two monads, LedlineTF itself and a state layer over it. Programs
 * are built as values with bind, fmap and liftA2, and read or write nothing until runLedlineT runs
 * them on scripted input. A stateful program first gets its starting state from runStateT, which
 * yields a console action returning both a result and the final state.
 */
#include "promptloop/monad.hpp"

#include <gtest/gtest.h>

#include "base/trans/state.hpp"

namespace {

using namespace promptloop;
using St = base::StateTF<int, LedlineTF>;

static_assert(MonadLedline<LedlineTF>);
static_assert(MonadLedline<St>);
// A monad without a console underneath must be refused at compile time.
static_assert(!MonadLedline<base::IdentityF>);

TEST(MonadLedline, StatePassingReadsWithoutTouchingTheState) {
  // put 5, read a line, add the line's length to the state, write it.
  const auto prog = base::Monad<St>::bind(base::put<St, int>(5), [](const base::Unit&) {
    return base::Monad<St>::bind(getInputLine<St>("? "), [](const std::optional<std::string>& l) {
      return base::Monad<St>::bind(base::get<St, int>(), [l](const int& s) {
        return base::Monad<St>::bind(outputStrLn<St>(std::to_string(s)), [l, s](const base::Unit&) {
          return base::put<St, int>(s + static_cast<int>(l.value_or("").size()));
        });
      });
    });
  });
  auto t = std::make_shared<ledline::Transcript>();
  const auto [result, state] =
      runLedlineT(ledline::scripted({ledline::line("abc")}, t), ledline::Settings{}, prog.runStateT(0));
  // The starting 0 is replaced by 5, and "abc" adds 3.
  EXPECT_EQ(state, 8);
  // The prompt, the echoed line, then the state as it was before the addition.
  EXPECT_EQ(t->output, "? abc\n5\n");

  // The lifted read alone: its result, the state as it was.
  const auto [line, s] =
      runLedlineT(ledline::scripted({ledline::line("x")}, t), ledline::Settings{}, getInputLine<St>("").runStateT(42));
  EXPECT_EQ(line, std::optional<std::string>("x"));
  EXPECT_EQ(s, 42);
}

TEST(MonadLedline, LedlineTSequencing) {
  using M = base::Monad<LedlineTF>;
  // Yields the line's length, or 99 at end of input, which the empty script below triggers.
  const LedlineT<int> prog = M::bind(getInputLine<LedlineTF>("a"), [](const std::optional<std::string>& l) {
    return base::Functor<LedlineTF>::fmap([n = l ? l->size() : 99](const base::Unit&) { return static_cast<int>(n); },
                                          outputStr<LedlineTF>(""));
  });
  auto t = std::make_shared<ledline::Transcript>();
  EXPECT_EQ(runLedlineT(ledline::scripted({ledline::line("four")}, t), ledline::Settings{}, prog), 4);
  EXPECT_EQ(runLedlineT(ledline::scripted({}, t), ledline::Settings{}, prog), 99);
  // '7' becomes 7, and 1 * 10 + 7 = 17; swapped arguments would give 71.
  const LedlineT<int> sum = base::Applicative<LedlineTF>::liftA2(
      [](int a, int b) { return a * 10 + b; }, base::Applicative<LedlineTF>::pure(1),
      base::Functor<LedlineTF>::fmap(
          [](const std::optional<char32_t>& c) { return c ? static_cast<int>(*c - U'0') : -1; },
          getInputChar<LedlineTF>("")));
  EXPECT_EQ(runLedlineT(ledline::scripted({ledline::line("7")}, t), ledline::Settings{}, sum), 17);
}

}  // namespace
