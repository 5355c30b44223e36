/*
 * Checks how exceptions of different kinds are wrapped in rt::SomeException, recovered by type,
 * caught and turned into text. toException puts a value into the wrapper and fromException takes
 * it out again if the requested type fits, with asynchronous types passing through one more layer
 * on the way. The catching functions are tried with the runtime's own exceptions and with foreign
 * ones such as a thrown int. The remaining checks compare the texts from show, showPrec and
 * displayException, which may differ for one and the same exception.
 */
#include "rt/exception.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/lazy.hpp"
#include "base/show.hpp"

namespace {

// Has no base class and no text of its own, so catchAll can say nothing specific about it.
struct Custom {
  int n;
};

TEST(Exceptions, FromExceptionMatchesTheExactTypeOnly) {
  rt::SomeException call = rt::toException(base::ErrorCall("boom"));
  EXPECT_EQ(rt::fromException<base::ErrorCall>(call)->message(), "boom");
  EXPECT_FALSE(rt::fromException<base::Exception>(call));  // no base-class match
  EXPECT_FALSE(rt::fromException<rt::ThreadKilled>(call));
  EXPECT_EQ(rt::displayException(call), "boom");
}

TEST(Exceptions, AsyncTypesTravelInTheirOwnLayer) {
  rt::SomeException killed = rt::toException(rt::ThreadKilled());
  // The outer object is the asynchronous layer itself; the lookups below show that fromException
  // finds both this layer and the ThreadKilled inside it.
  EXPECT_TRUE(killed.exactly<rt::SomeAsyncException>());
  EXPECT_TRUE(rt::fromException<rt::ThreadKilled>(killed));
  EXPECT_TRUE(rt::fromException<rt::SomeAsyncException>(killed));
  EXPECT_FALSE(rt::fromException<rt::UserInterrupt>(killed));
  // the bare object, without the layer, is not recognised
  EXPECT_FALSE(rt::fromException<rt::ThreadKilled>(rt::SomeException::wrap(rt::ThreadKilled())));
  EXPECT_EQ(rt::displayException(killed), "thread killed");
  EXPECT_EQ(rt::displayException(rt::toException(rt::UserInterrupt())), "user interrupt");
  // what a throwIO raises is a base::AsyncException
  EXPECT_THROW(rt::throwIO(rt::ThreadKilled()), base::AsyncException);
}

// The first force counts runs to 1 and throws; the second must run the closure again, count to 2
// and give 7. Had the exception been kept as the result, the second force would throw and runs
// would stay at 1.
TEST(Exceptions, LazyIsResetByAnAsyncException) {
  int runs = 0;
  base::Lazy<int> x([&] {
    if (++runs == 1) rt::throwIO(rt::ThreadKilled());
    return 7;
  });
  EXPECT_THROW(x.force(), base::AsyncException);
  EXPECT_EQ(x.force(), 7);
  EXPECT_EQ(runs, 2);
}

TEST(Exceptions, CatchAllWrapsForeignExceptions) {
  struct Case {
    std::function<void()> raise;
    std::string text;
  };
  std::vector<Case> cases = {
      {[] { throw std::runtime_error("foreign"); }, "foreign"},
      {[] { throw 42; }, "unknown exception"},
      {[] { throw Custom{1}; }, "unknown exception"},
      {[] { base::error("plain"); }, "plain"},
      {[] { rt::throwIO(rt::toException(rt::ExitFailure(3))); }, "ExitFailure 3"},
  };
  for (const auto& c : cases) {
    // A case that raises nothing yields "none", which matches no expected text, so it fails
    // instead of passing unnoticed.
    std::string seen = rt::catchAll(
        [&] {
          c.raise();
          return std::string("none");
        },
        [](const rt::SomeException& e) { return rt::displayException(e); });
    EXPECT_EQ(seen, c.text);
  }
  auto r = rt::tryAll([] { throw 42; });
  // Stops the test here if there is no left value, since the lines below read it.
  ASSERT_TRUE(r.isLeft());
  // object() has to be cast to the type that was thrown; the cast itself checks nothing, so it
  // must stay in step with the throw above.
  EXPECT_EQ(*static_cast<const int*>(r.left().object()), 42);
  EXPECT_EQ(rt::tryAll([] { return 5; }).right(), 5);
  // rethrowing keeps the very object
  EXPECT_THROW(r.left().rethrow(), int);
}

TEST(Exceptions, CatchExceptionPassesOthersOn) {
  int got =
      rt::catchException<base::ErrorCall>([]() -> int { base::error("e"); }, [](const base::ErrorCall&) { return 1; });
  EXPECT_EQ(got, 1);
  // An int does not match ErrorCall, so it leaves the call as a plain int, not wrapped in
  // SomeException.
  EXPECT_THROW(rt::catchException<base::ErrorCall>([] { throw 3; }, [](const base::ErrorCall&) {}), int);
  // a handler for async exceptions in general catches ThreadKilled
  bool caught = rt::catchException<rt::SomeAsyncException>(
      [] {
        rt::throwIO(rt::ThreadKilled());
        return false;
      },
      [](const rt::SomeAsyncException&) { return true; });
  EXPECT_TRUE(caught);
}

TEST(Exceptions, ExitCodeTexts) {
  EXPECT_EQ(base::show(rt::ExitSuccess()), "ExitSuccess");
  EXPECT_EQ(base::showPrec(11, rt::ExitSuccess()), "ExitSuccess");
  // At precedence 11 a constructor with an argument gets parentheses, while ExitSuccess, having
  // none, stays bare. The negative number below has its own parentheses even at the outermost
  // level.
  EXPECT_EQ(base::showPrec(11, rt::ExitFailure(2)), "(ExitFailure 2)");
  EXPECT_EQ(base::show(rt::ExitFailure(-1)), "ExitFailure (-1)");
  EXPECT_EQ(rt::displayException(rt::toException(rt::ExitFailure(2))), "ExitFailure 2");
  rt::SomeException wrapped = rt::toException(rt::ExitFailure(2));
  // The wrapper hands the precedence on to what it holds, so the parentheses appear here too.
  EXPECT_EQ(base::showPrec(11, wrapped), "(ExitFailure 2)");
  EXPECT_EQ(rt::fromException<rt::ExitCode>(wrapped)->code(), 2);
}

// A type whose top-level text is not its text form.
struct OwnDisplay : base::Exception {
  OwnDisplay() : base::Exception("OwnDisplay") {}
  std::string displayException() const { return "OwnDisplay: the long text"; }
};

TEST(Exceptions, DisplayedThroughSomeExceptionAsDirectly) {
  struct Case {
    const char* name;
    rt::SomeException general;
    std::string direct;
  };
  // Each row pairs a wrapped exception with the text taken from an unwrapped one of the same
  // value, so a wrapper that alters or loses the text shows up as a difference.
  const Case cases[] = {
      {"own display", rt::toException(OwnDisplay()), OwnDisplay().displayException()},
      {"own display, wrapped as asynchronous", rt::asyncExceptionToException(OwnDisplay()),
       OwnDisplay().displayException()},
      {"ThreadKilled", rt::toException(rt::ThreadKilled()), rt::ThreadKilled().what()},
      {"UserInterrupt", rt::toException(rt::UserInterrupt()), rt::UserInterrupt().what()},
      {"BlockedIndefinitelyOnMVar", rt::toException(rt::BlockedIndefinitelyOnMVar()),
       rt::BlockedIndefinitelyOnMVar().what()},
      {"BlockedIndefinitelyOnSTM", rt::toException(rt::BlockedIndefinitelyOnSTM()),
       rt::BlockedIndefinitelyOnSTM().what()},
      {"ExitSuccess", rt::toException(rt::ExitSuccess()), base::show(rt::ExitSuccess())},
      {"ExitFailure -2", rt::toException(rt::ExitFailure(-2)), base::show(rt::ExitFailure(-2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rt::displayException(c.general), c.direct);
    EXPECT_EQ(c.general.displayException(), c.direct);
  }
  // Raised and caught as anything, once wrapped: the same text.
  try {
    rt::throwIO(OwnDisplay());
  } catch (...) {
    // current() takes the exception being handled, so it has to be called inside the catch block.
    EXPECT_EQ(rt::SomeException::current().displayException(), "OwnDisplay: the long text");
  }
  // The text form stays the short one.
  EXPECT_EQ(base::show(rt::toException(OwnDisplay())), "OwnDisplay");
}

}  // namespace
