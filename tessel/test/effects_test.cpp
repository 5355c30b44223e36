/*
 * Checks how parsers run on top of an effect type: counted state, a readable environment, thrown
 * faults and early escape through callCC. Small effect structs supply the operations, go runs a
 * parser over one of them from position 1:1 with user state 7, and okOf unpacks a successful
 * reply. The counter and environment live in static cells outside the parser state, so they carry
 * over from one go call to the next within a test, and the fixture resets them before each test.
 * The cases look at the value, the consumption flag, the remaining input and what the effect
 * itself saw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support.hpp"

using namespace tessel_test;

namespace {

// Underlying computations whose effects live in per-thread cells, reset by each fixture.
struct Counter {
  using state_type = int;
  static inline thread_local int cell = 0;
  static int get() { return cell; }
  static void put(int s) { cell = s; }
};

struct Env {
  using env_type = std::string;
  static inline thread_local std::string cell;
  static std::string ask() { return cell; }
  template <class F, class R>
  static auto local(F& f, R&& run) {
    // The old value is copied first because f receives it and the cell is overwritten straight
    // after. If f throws, the assignment has not happened and there is nothing to put back.
    const std::string saved = cell;
    cell = f(saved);
    struct Restore {
      std::string s;
      ~Restore() { cell = s; }
    } restore{saved};
    // The guard's destructor runs after the result has been built, and also when run throws, so
    // the cell is restored on both ways out.
    return run();
  }
};

struct Fault {
  std::string what;
};
struct Failing {
  using error_type = Fault;
  [[noreturn]] static void throwError(Fault e) { throw e; }
  // Both returns must deduce the same type, so the handler has to yield exactly what run yields. A
  // Fault is caught here; other exceptions pass through.
  template <class R, class H>
  static auto catchError(R&& run, H&& handler) {
    try {
      return run();
    } catch (Fault& e) {
      return handler(e);
    }
  }
};

template <class M, class A>
using UserP = TesselT<In, int, M, A>;
using FailingChar = UserP<Failing, char32_t>;

// The default user state of 7 is a marker: tests compare against it to show that an effect left
// the parser's own user state alone.
template <class M, class A>
Consumed<Reply<In, int, A>> go(const UserP<M, A>& p, In input, int user = 7) {
  return runTesselT(p, State<In, int>{input, initialPos(U""), user});
}
// Throws std::bad_variant_access if the reply is an error, which fails the test. The reference
// points into c, so with a temporary argument it must be used within the same full expression.
template <class A>
const Ok<In, int, A>& okOf(const Consumed<Reply<In, int, A>>& c) {
  return std::get<0>(c.reply);
}

template <class M>
auto charM(char32_t c) {
  return char_<In, int, M>(c);
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    Counter::cell = 0;
    Env::cell = "base";
  }
};

TEST_F(Effects, LiftedActionThenParserCarriesTheParsersOutcome) {
  int runs = 0;
  // The lifted action runs once per run of the parser, not when p is built, so runs goes from 0 to
  // 1 here and to 2 on the second go.
  auto p = apRight(lift<In, int, Counter>([&] { return ++runs; }), charM<Counter>(U'a'));
  auto c = go(p, U"ab");
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(c.isConsumed);
  EXPECT_EQ(okOf(c).value, U'a');
  // The action has already run when the character is refused, yet the failure counts as empty: a
  // lifted action consumes no input.
  auto bad = go(p, U"x");
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(bad.isConsumed);
  EXPECT_EQ(msgs(std::get<1>(bad.reply).error), "E:\"a\"|S:\"x\"");
}

TEST_F(Effects, StateReadsAndWritesOnlyTheUnderlyingState) {
  // The cell goes 5, then 5 * 3 = 15; state then yields 15 + 1 = 16 as the value and stores 15 - 1
  // = 14.
  auto p = apRight(put<In, int, Counter>(5),
                   apRight(modify<In, int, Counter>([](int s) { return s * 3; }), state<In, int, Counter>([](int s) {
                             return std::pair{s + 1, s - 1};
                           })));
  auto c = go(p, U"rest");
  EXPECT_FALSE(c.isConsumed);
  EXPECT_EQ(okOf(c).value, 16);
  EXPECT_EQ(okOf(c).state.stateUser, 7);
  EXPECT_EQ(okOf(c).state.stateInput, U"rest");
  EXPECT_FALSE(okOf(c).error.hasMessages());
  EXPECT_EQ(Counter::cell, 14);
  // These are fresh runs, but the cell still holds 14 because it is reset per test, not per run.
  EXPECT_EQ(okOf(go(get<In, int, Counter>(), U"")).value, 14);
  EXPECT_EQ(okOf(go(gets<In, int, Counter>([](int s) { return s / 2; }), U"")).value, 7);
}

TEST_F(Effects, LocalChangesTheEnvironmentOnlyForItsParser) {
  auto seen = [](std::string tag) {
    return reader<In, int, Env>([tag](const std::string& e) { return tag + "=" + e; });
  };
  auto inner = apLeft(seen("in"), charM<Env>(U'a'));
  // The inner parser sees "base" changed to "base+", while the reader after it sees "base" again,
  // which gives "in=base+ after=base".
  auto p = liftA2([](std::string a, std::string b) { return a + " " + b; },
                  local([](const std::string& e) { return e + "+"; }, inner), seen("after"));
  auto c = go(p, U"ab");
  EXPECT_TRUE(c.isConsumed);
  EXPECT_EQ(okOf(c).value, "in=base+ after=base");
  EXPECT_EQ(okOf(c).state.stateInput, U"b");
  EXPECT_EQ(okOf(go(ask<In, int, Env>(), U"")).value, "base");
  // A parse failure inside keeps its consumption and error, and the environment comes back.
  auto failing =
      local([](const std::string&) { return std::string("x"); }, apRight(charM<Env>(U'a'), charM<Env>(U'b')));
  auto f = go(failing, U"ac");
  EXPECT_TRUE(f.isConsumed);
  EXPECT_EQ(msgs(std::get<1>(f.reply).error), "E:\"b\"|S:\"c\"");
  EXPECT_EQ(Env::cell, "base");
}

TEST_F(Effects, CatchErrorRestartsTheHandlerFromTheStartState) {
  // The fault is raised after 'a' has been taken, so the test can tell whether the handler resumes
  // there or at the beginning.
  auto raiseAfterA = apRight(charM<Failing>(U'a'), throwError<In, int, Failing, char32_t>(Fault{"boom"}));
  std::string caught;
  auto p = catchError(raiseAfterA, [&](Fault e) {
    caught = e.what;
    // Taking 'a' a second time works only from the start state. Resuming after the first 'a' would
    // meet 'b' and fail.
    return apRight(charM<Failing>(U'a'), charM<Failing>(U'b'));
  });
  auto c = go(p, U"ab");
  EXPECT_EQ(caught, "boom");
  EXPECT_TRUE(c.isConsumed);
  EXPECT_EQ(okOf(c).value, U'b');
  EXPECT_EQ(okOf(c).state.stateInput, U"");
}

TEST_F(Effects, CatchErrorLeavesParseFailuresAndLaterErrorsAlone) {
  int handled = 0;
  // Counting the calls shows that parse failures do not reach the handler; they are replies, not
  // thrown Faults.
  auto handler = [&](Fault) {
    ++handled;
    return charM<Failing>(U'z');
  };
  struct Case {
    const char* name;
    FailingChar parser;
    const char32_t* input;
    bool consumed;
    std::string messages;
  };
  const Case cases[] = {
      {"empty failure", catchError(charM<Failing>(U'a'), handler), U"x", false, "E:\"a\"|S:\"x\""},
      {"consumed failure", catchError(apRight(charM<Failing>(U'a'), charM<Failing>(U'b')), handler), U"ax", true,
       "E:\"b\"|S:\"x\""},
  };
  for (const auto& k : cases) {
    auto c = go(k.parser, k.input);
    EXPECT_EQ(c.isConsumed, k.consumed) << k.name;
    // Stops the test before std::get<1> below is applied to a successful reply.
    ASSERT_EQ(c.reply.index(), 1u) << k.name;
    EXPECT_EQ(msgs(std::get<1>(c.reply).error), k.messages) << k.name;
  }
  EXPECT_EQ(handled, 0);
  // The throw sits outside the catchError, which has already finished with 'a', so the Fault
  // travels out of go to the caller.
  auto later =
      apRight(catchError(charM<Failing>(U'a'), handler), throwError<In, int, Failing, char32_t>(Fault{"late"}));
  try {
    go(later, U"a");
    ADD_FAILURE() << "the late error was swallowed";
  } catch (const Fault& e) {
    EXPECT_EQ(e.what, "late");
  }
  EXPECT_EQ(handled, 0);
}

TEST_F(Effects, ThrowErrorInAnAlternativeSkipsTheOtherBranch) {
  bool triedRight = false;
  // This branch would succeed on "a", so skipping it can only come from the thrown Fault and not
  // from a parse failure.
  auto right = apRight(lift<In, int, Failing>([&] {
                         triedRight = true;
                         return unit;
                       }),
                       charM<Failing>(U'a'));
  auto p = parserPlus(throwError<In, int, Failing, char32_t>(Fault{"left"}), right);
  EXPECT_THROW(go(p, U"a"), Fault);
  EXPECT_FALSE(triedRight);
}

TEST_F(Effects, CallCCEscapesAsAnEmptySuccessAtTheStateReached) {
  using E = EscapeFn<In, int, Identity, char32_t>;
  // After 'a' and 'b' the escape ends the whole body with '!', so the parser for 'z', which would
  // fail on 'c', does not run. The state has advanced to column 3, yet the reply is marked as not
  // consumed.
  auto p = callCC<In, int, Identity, char32_t>([](E esc) {
    return apRight(apRight(charM<Identity>(U'a'), charM<Identity>(U'b')), apRight(esc(U'!'), charM<Identity>(U'z')));
  });
  auto c = go(p, U"abc");
  EXPECT_FALSE(c.isConsumed);
  EXPECT_EQ(okOf(c).value, U'!');
  EXPECT_EQ(okOf(c).state.stateInput, U"c");
  EXPECT_EQ(okOf(c).state.statePos.column(), 3);
  EXPECT_FALSE(okOf(c).error.hasMessages());
  EXPECT_EQ(at(okOf(c).error), "1:3");
}

TEST_F(Effects, CallCCWithoutEscapeGivesTheBodysOutcome) {
  using E = EscapeFn<In, int, Identity, char32_t>;
  auto plain = callCC<In, int, Identity, char32_t>([](E) { return charM<Identity>(U'a'); });
  auto c = go(plain, U"ab");
  EXPECT_TRUE(c.isConsumed);
  EXPECT_EQ(okOf(c).value, U'a');
  auto f = go(plain, U"b");
  EXPECT_FALSE(f.isConsumed);
  EXPECT_EQ(msgs(std::get<1>(f.reply).error), "E:\"a\"|S:\"b\"");
}

TEST_F(Effects, NestedCallCCEscapesReachTheirOwnScope) {
  using E = EscapeFn<In, int, Identity, int>;
  auto p = callCC<In, int, Identity, int>([](E outer) {
    // The inner scope leaves through the outer escape. Had it ended just the inner callCC, the
    // following parserReturn would have made the result 2 instead of 1.
    auto inner = callCC<In, int, Identity, int>([outer](E) { return outer.operator()<int>(1); });
    return apRight(inner, parserReturn<In, int, Identity>(2));
  });
  EXPECT_EQ(okOf(go(p, U"")).value, 1);
  // Here the inner escape ends its own scope with 3, which apRight drops; the body goes on past 4
  // and leaves with 5. A result of 3 would mean that the inner escape went too far.
  auto q = callCC<In, int, Identity, int>([](E outer) {
    auto inner = callCC<In, int, Identity, int>([](E mine) { return mine.operator()<int>(3); });
    return apRight(inner, apRight(parserReturn<In, int, Identity>(4), outer.operator()<int>(5)));
  });
  EXPECT_EQ(okOf(go(q, U"")).value, 5);
}

}  // namespace
