/*
 * Follows the handle of a started action through its life: comparing and mapping handles, waiting
 * on one or several, cancelling, linking failures to another thread, and tying a child to a body.
 * ValueGate holds an action open so that the test decides when it ends, and actions that must
 * already have ended are first waited for. The helper raised turns an exception into its text and
 * gives an empty string when nothing was thrown. The two tests that depend on the runtime's own
 * report of a blocked thread run their bodies in a fresh process, where an empty string means
 * success.
 */
#include "async/internal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/hashable.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"
#include "support.hpp"

using namespace async;

namespace {

// An action that blocks until the gate opens.
struct ValueGate {
  // read leaves the value in the cell, so one open releases every action that holds a copy of the
  // gate. The cell then stays full, so each gate is opened once.
  rt::MVar<int> m;
  int operator()() const { return m.read(); }
  void open(int v) const { m.put(v); }
};

using Handles = AsyncTest;

TEST_F(Handles, EqualOrderedAndHashedByThread) {
  ValueGate g;
  auto a = async::async(g);
  auto b = async::async(g);
  auto fa = fmap([](int x) { return x + 1; }, a);
  // Both run the same action, but on two threads, and the thread decides equality.
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a == fa, true);
  EXPECT_EQ(base::hash(a), base::hash(fa));
  // Which of the two handles is smaller is not fixed, so the test asks only that the operator and
  // compareAsyncs agree.
  EXPECT_EQ((a < b), compareAsyncs(a, b) == base::Ordering::LT);
  EXPECT_EQ(compareAsyncs(a, fa), base::Ordering::EQ);
  // One open ends both a and b: fa then gives 1 + 1 = 2, and b's own value is replaced by "x".
  g.open(1);
  EXPECT_EQ(wait(fa), 2);
  EXPECT_EQ(wait(replaceWith(std::string("x"), b)), "x");
}

TEST_F(Handles, MappingAFailureNeverCallsTheFunction) {
  int calls = 0;
  auto h = async::async([]() -> int { throw Boom("e1"); });
  auto m = fmap(
      [&calls](int x) {
        ++calls;
        return x;
      },
      h);
  EXPECT_EQ(raised([&] { wait(m); }), "e1");
  // The failure goes through the mapped handle unchanged, and there was no value to call the
  // function with.
  EXPECT_EQ(calls, 0);
}

TEST(Exceptions, TextsAndRecognition) {
  std::string s;
  // At precedence 11 a form with arguments gets parentheses, as t11 does below; this one has no
  // arguments and stays bare.
  base::Show<AsyncCancelled>::showsPrec(11, AsyncCancelled(), s);
  EXPECT_EQ(s, "AsyncCancelled");
  auto c = rt::toException(AsyncCancelled());
  EXPECT_TRUE(isCancel(c));
  EXPECT_FALSE(isCancel(rt::SomeException::wrap(AsyncCancelled())));  // without the async layer
  auto h = async::async([] { return 0; });
  (void)wait(h);
  // The exception carries a handle of unit type, so the int handle is mapped to one first. It
  // still names the same thread.
  ExceptionInLinkedThread e(replaceWith(base::Unit{}, h), rt::toException(base::ErrorCall("x")));
  std::string t0, t11;
  base::Show<ExceptionInLinkedThread>::showsPrec(0, e, t0);
  base::Show<ExceptionInLinkedThread>::showsPrec(11, e, t11);
  EXPECT_EQ(t0.rfind("ExceptionInLinkedThread ", 0), 0u);
  EXPECT_EQ(t11, "(" + t0 + ")");
  auto le = rt::toException(e);
  // The linked exception is a different type from the cancellation, and neither may be recognised
  // as the other.
  EXPECT_FALSE(isCancel(le));
  EXPECT_TRUE(rt::fromException<ExceptionInLinkedThread>(le).has_value());
  EXPECT_FALSE(rt::fromException<ExceptionInLinkedThread>(c).has_value());
  EXPECT_FALSE(rt::fromException<AsyncCancelled>(le).has_value());
}

using Waiting = AsyncTest;

TEST_F(Waiting, WaitAnyDecidesByListOrder) {
  // The three short actions are waited for before the checks, so their order of ending cannot
  // matter and the list order alone decides.
  ValueGate g;
  auto running = async::async(g);
  auto failed2 = async::async([]() -> int { throw Boom("e2"); });
  auto failed1 = async::async([]() -> int { throw Boom("e1"); });
  auto ok = async::async([] { return 7; });
  (void)waitCatch(failed2);
  (void)waitCatch(failed1);
  (void)waitCatch(ok);
  // The first handle has not ended and is passed over, so the failure behind it is the one raised.
  EXPECT_EQ(raised([&] { waitAny(std::vector{running, failed2}); }), "e2");
  // The failure stands ahead of the value 7 and wins, although both have ended.
  EXPECT_EQ(raised([&] { waitAny(std::vector{failed1, ok}); }), "e1");
  EXPECT_TRUE(waitAnyCatch(std::vector{running, failed2}).first == failed2);
  EXPECT_TRUE(waitAnyCatch(std::vector{failed1, ok}).first == failed1);
  // With no handles there is nothing that could ever end, so the call raises an error instead of
  // blocking.
  EXPECT_EQ(raised([] { waitAny(std::vector<Async<int>>{}); }),
            "waitAnySTM: invalid argument: input list must be non-empty");
  EXPECT_EQ(raised([] { waitAnyCatch(std::vector<Async<int>>{}); }),
            "waitAnyCatchSTM: invalid argument: input list must be non-empty");
  EXPECT_EQ(raised([] { rt::atomically([] { waitAnySTM(std::vector<Async<int>>{}); }); }),
            "waitAnySTM: invalid argument: input list must be non-empty");
  // The waits above must have left the running action alone, so it has no outcome until the gate
  // opens.
  EXPECT_FALSE(poll(running).has_value());
  EXPECT_TRUE(poll(ok)->isRight());
  g.open(3);
  EXPECT_EQ(wait(running), 3);
}

TEST_F(Waiting, EitherAndBoth) {
  ValueGate g;
  auto running = async::async(g);
  auto bad = async::async([]() -> int { throw Boom("r"); });
  auto bad2 = async::async([]() -> int { throw Boom("l"); });
  auto ok = async::async([] { return std::string("s"); });
  (void)waitCatch(bad);
  (void)waitCatch(bad2);
  (void)waitCatch(ok);
  EXPECT_EQ(raised([&] { waitBoth(running, bad); }), "r");  // at once, left still running
  // Both sides have failed, and the left failure is the one raised.
  EXPECT_EQ(raised([&] { waitBoth(bad2, bad); }), "l");
  EXPECT_EQ(waitEither(ok, bad).left(), "s");
  EXPECT_EQ(raised([&] { waitEither(bad2, ok); }), "l");
  waitEither_(running, ok);
  // Right here tells which handle ended, not that it succeeded: the outcome inside is the failure
  // of bad.
  EXPECT_TRUE(waitEitherCatch(running, bad).isRight());
  g.open(1);
  auto both = waitBoth(running, ok);
  EXPECT_EQ(both.first, 1);
  EXPECT_EQ(both.second, "s");
}

TEST_F(Waiting, ComposesWithTheCallersTransaction) {
  auto tv = rt::newTVarIO(0);
  auto h = async::async([] { return 5; });
  // The wait and the write belong to one transaction. If h has not ended, the whole block waits
  // and runs again, so tv cannot be seen with a value before h has one.
  int r = rt::atomically([&] {
    int v = waitSTM(h);
    rt::writeTVar(tv, v);
    return v;
  });
  EXPECT_EQ(r, 5);
  EXPECT_EQ(rt::readTVarIO(tv), 5);
}

TEST_F(Waiting, ABlockedWaitIsMadeOnceMore) {
  // A slot no thread will ever write: the thread runs for ever but the test reports it blocked.
  ValueGate g;
  auto h = async::async(g);
  // raised turns the waiter's exception into an ordinary result, so the text can be read with wait
  // afterwards.
  auto waiter = async::async([&] { return raised([&] { (void)wait(h); }); });
  // Reports until the waiter gives up; one report alone is answered by waiting again.
  int reports = 0;
  while (!poll(waiter)) {
    // A report is counted only when the waiter was blocked and the call said that it was made.
    if (rt::detail::isBlocked(waiter.asyncThreadId()) && rt::debugReportBlocked(waiter.asyncThreadId())) ++reports;
    rt::yield();
  }
  // The first report is absorbed by the repeated wait, so fewer than two would mean that the
  // waiter gave up too early.
  EXPECT_GE(reports, 2);
  EXPECT_EQ(wait(waiter), rt::toException(rt::BlockedIndefinitelyOnSTM()).displayException());
  // Lets the action end before the test returns.
  g.open(0);
  (void)wait(h);
}

TEST_F(Waiting, AWaitOnASlotNobodyWillWriteIsReportedTwiceAndGivesUp) {
  // The fork operation drops the child's body, so the slot is never written and the handle holds
  // its only reference: each wait is reported when it blocks, made once more, and the second
  // report reaches the caller.
  struct Case {
    const char* name;
    std::function<void(const Async<int>& unwritten, const Async<int>& other, const Async<int>& done)> wait;
  };
  const Case cases[] = {
      {"wait", [](const Async<int>& u, const Async<int>&, const Async<int>&) { (void)wait(u); }},
      {"waitCatch", [](const Async<int>& u, const Async<int>&, const Async<int>&) { (void)waitCatch(u); }},
      {"waitBoth", [](const Async<int>& u, const Async<int>&, const Async<int>& d) { (void)waitBoth(u, d); }},
      {"waitEitherCatch",
       [](const Async<int>& u, const Async<int>& o, const Async<int>&) { (void)waitEitherCatch(u, o); }},
      {"cancel", [](const Async<int>& u, const Async<int>&, const Async<int>&) { cancel(u); }},
  };
  const std::string report = rt::toException(rt::BlockedIndefinitelyOnSTM()).displayException();
  // The task is ignored and an empty thread is started instead, so the handle has a real thread id
  // but nothing that would fill its slot.
  auto dropBody = [](rt::detail::Task) { return rt::forkIO([] {}); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The body returns an empty string when the expected report arrived, and otherwise the text it
    // got.
    expectInAFreshProcess([&] {
      auto done = async::async([] { return 1; });
      (void)wait(done);
      // Both handles are temporaries made inside the call, so no variable of this test keeps their
      // slots reachable.
      std::string r =
          raised([&] { c.wait(asyncUsing(dropBody, [] { return 0; }), asyncUsing(dropBody, [] { return 0; }), done); });
      return r == report ? std::string() : "raised: " + r;
    });
  }
  SCOPED_TRACE("end of a scope");
  expectInAFreshProcess([&] {
    // The body returns 1 without waiting. The report comes from the end of the scope, which waits
    // for the child to end.
    std::string r = raised([&] {
      (void)withAsyncUsing(
          dropBody, [] { return 0; }, [](const Async<int>&) { return 1; });
    });
    return r == report ? std::string() : "raised: " + r;
  });
}

TEST_F(Waiting, AnActionBlockedOnACellOnlyItHoldsEndsWithTheReport) {
  expectInAFreshProcess([] {
    // The cell is created inside the action, so no other thread can hold it and put a value in.
    // The exception ends the action and is then raised by the wait on its handle.
    auto h = async::async([] { return rt::newEmptyMVar<int>().take(); });
    std::string r = raised([&] { (void)wait(h); });
    return r == "thread blocked indefinitely in an MVar operation" ? std::string() : "raised: " + r;
  });
}

TEST_F(Handles, ExceptionsDisplayThroughSomeExceptionAsTheirTextForm) {
  Watchdog bound(30);
  auto h = async::async([] { return 0; });
  (void)wait(h);
  const ExceptionInLinkedThread linked(replaceWith(base::Unit{}, h), rt::toException(Boom("x")));
  // Shown directly or through the general exception type, the text has to be the same, for the
  // plain exception and for the one that holds another.
  EXPECT_EQ(rt::displayException(rt::toException(AsyncCancelled())), base::show(AsyncCancelled()));
  EXPECT_EQ(rt::displayException(rt::toException(linked)), base::show(linked));
}

TEST_F(Waiting, AMoveOnlyResultIsMovedOutByTheFirstWait) {
  Watchdog bound(30);
  auto h = async::async([] { return std::make_unique<int>(7); });
  std::unique_ptr<int> p = wait(h);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, 7);
  const std::string taken = "async: the result was moved out by an earlier wait";
  // The second wait raises an error; it does not hand back an empty pointer that the caller might
  // dereference.
  EXPECT_EQ(raised([&] { (void)wait(h); }), taken);
  EXPECT_EQ(raised([&] { (void)waitCatch(h); }), taken);
  // The first of several waiting threads takes it.
  auto g = async::async([] { return std::make_unique<std::string>("x"); });
  // Both threads want the same pointer. Each returns an empty string if it got the pointer, or the
  // text of the error if it came too late.
  auto w1 = async::async([&] { return raised([&] { (void)wait(g); }); });
  auto w2 = async::async([&] { return raised([&] { (void)wait(g); }); });
  std::string r1 = wait(w1), r2 = wait(w2);
  // Either thread may be first, so both orders are accepted, but exactly one of them must have
  // succeeded.
  EXPECT_TRUE((r1.empty() && r2 == taken) || (r2.empty() && r1 == taken)) << r1 << " / " << r2;
  // A failure stays and is raised by every wait.
  auto bad = async::async([]() -> std::unique_ptr<int> { throw Boom("no"); });
  EXPECT_EQ(raised([&] { (void)wait(bad); }), "no");
  EXPECT_EQ(raised([&] { (void)wait(bad); }), "no");
  auto o = waitCatch(async::async([] { return std::make_unique<int>(3); }));
  ASSERT_TRUE(o.isRight());
  // The pointer cannot be copied, so the outcome is turned into an rvalue to move it out.
  EXPECT_EQ(*std::move(o).right(), 3);
}

TEST_F(Waiting, AMoveOnlyResultIsTakenOnlyByTheWaitThatHandsItOver) {
  // `a` has ended with a value that cannot be copied; `b` ends only once the form has returned or
  // blocked, so that a form waiting for both reads `a` and then starts again. Each form either
  // hands a's value over (and a later wait finds it gone) or leaves it for that later wait.
  using P = std::unique_ptr<int>;
  struct Case {
    const char* name;
    // The gate makes b end with 2, and a form that sees another value for b returns -2, which
    // matches neither expected result.
    std::function<int(const Async<P>&, const Async<P>&)> form;  // a's value, or -1
    // True when the form leaves a's value in place for a later wait.
    bool keeps;
  };
  const Case cases[] = {
      {"wait", [](const Async<P>& a, const Async<P>&) { return *wait(a); }, false},
      {"waitCatch", [](const Async<P>& a, const Async<P>&) { return *waitCatch(a).right(); }, false},
      {"poll", [](const Async<P>& a, const Async<P>&) { return *poll(a)->right(); }, false},
      {"waitBoth, the second ending later",
       [](const Async<P>& a, const Async<P>& b) {
         // b has not ended when this starts, so the transaction reads a, blocks on b and runs
         // again. The value of a must survive that first attempt.
         auto [x, y] = waitBoth(a, b);
         return *y == 2 ? *x : -2;
       },
       false},
      {"waitBoth, the first ending later",
       [](const Async<P>& a, const Async<P>& b) {
         auto [y, x] = waitBoth(b, a);
         return *y == 2 ? *x : -2;
       },
       false},
      {"waitEither", [](const Async<P>& a, const Async<P>& b) { return *waitEither(b, a).right(); }, false},
      {"waitEitherCatch", [](const Async<P>& a, const Async<P>& b) { return *waitEitherCatch(b, a).right().right(); },
       false},
      {"waitAny",
       [](const Async<P>& a, const Async<P>& b) {
         return *waitAny(std::vector<Async<P>>{b, a}).second;
       },
       false},
      {"waitEitherCancel, which then waits for both to end",
       [](const Async<P>& a, const Async<P>& b) { return *waitEitherCancel(b, a).right(); }, false},
      {"waitEither_",
       [](const Async<P>& a, const Async<P>& b) {
         // The caller gets no value from this form, so taking one would lose it.
         waitEither_(b, a);
         return -1;
       },
       true},
      {"cancel of an ended action",
       [](const Async<P>& a, const Async<P>&) {
         cancel(a);
         return -1;
       },
       true},
      {"a mapping, which only reads it",
       [](const Async<P>& a, const Async<P>&) { return wait(fmap([](const P& v) { return *v; }, a)) == 1 ? -1 : -2; },
       true},
  };
  const std::string taken = "async: the result was moved out by an earlier wait";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watchdog bound(30);
    auto gate = rt::newEmptyMVar<int>();
    // The wait for a below goes through a mapped handle, which reads the value but leaves it for
    // the form under test.
    auto a = async::async([] { return std::make_unique<int>(1); });
    auto b = async::async([gate] { return std::make_unique<int>(rt::takeMVar(gate)); });
    (void)waitCatch(replaceWith(base::Unit{}, a));
    // The form runs in its own thread so that the loop below can see it blocked, or already ended,
    // before b is released.
    auto w = async::async([&] { return c.form(a, b); });
    while (!rt::detail::isBlocked(w.asyncThreadId()) && !poll(w)) rt::yield();
    // Filling the gate this late makes sure that a form waiting for both has first found a ended
    // and b not.
    rt::putMVar(gate, 2);
    // The inner check runs inside raised, so an exception from the form shows up as its text
    // instead of ending the test.
    EXPECT_EQ(raised([&] { EXPECT_EQ(wait(w), c.keeps ? -1 : 1); }), "");
    int later = 0;
    // If the form took the value, this wait raises and later keeps its 0; if the form left it,
    // later becomes 1.
    EXPECT_EQ(raised([&] { later = *wait(a); }), c.keeps ? "" : taken);
    EXPECT_EQ(later, c.keeps ? 1 : 0);
    (void)waitCatch(replaceWith(base::Unit{}, b));
  }
}

using Cancelling = AsyncTest;

TEST_F(Cancelling, CancelStoresAsyncCancelled) {
  ValueGate g;
  auto h = async::async(g);
  cancel(h);
  // poll does not wait, so an outcome here shows that cancel returned after the action had ended.
  auto o = poll(h);
  ASSERT_TRUE(o && o->isLeft());
  EXPECT_TRUE(isCancel(o->left()));
  EXPECT_EQ(raised([&] { wait(h); }), "AsyncCancelled");
  cancel(h);  // ended: returns at once
  auto done = async::async([] { return 1; });
  (void)wait(done);
  // Cancelling an ended action leaves its result as it was: the next wait still gives 1.
  cancel(done);
  EXPECT_EQ(wait(done), 1);
  auto w = async::async(g);
  // The gate is still closed, so w can end only through this exception, which is stored in place
  // of the usual cancellation.
  cancelWith(w, Boom("mine"));
  EXPECT_EQ(raised([&] { wait(w); }), "mine");
}

TEST_F(Cancelling, ManyAndCancellingWaits) {
  ValueGate g;
  auto a = async::async(g), b = async::async(g);
  // a is listed twice, and the duplicate must not make the call fail or hang. The empty list
  // further down is accepted too and does nothing.
  cancelMany(std::vector{a, b, a});
  EXPECT_TRUE(isCancel(poll(b)->left()));
  cancelMany(std::vector<Async<int>>{});
  auto c = async::async(g), d = async::async([] { return 4; });
  (void)waitCatch(d);
  // d has ended and c is held by the gate, so the value is d's 4, and c has been cancelled by the
  // time the call returns.
  auto r = waitAnyCancel(std::vector{c, d});
  EXPECT_EQ(r.second, 4);
  EXPECT_TRUE(isCancel(poll(c)->left()));
  auto e = async::async(g);
  auto f = async::async([]() -> int { throw Boom("left"); });
  (void)waitCatch(f);
  // A failure of the first handle is raised, but the other action is still cancelled before that.
  EXPECT_EQ(raised([&] { waitEitherCancel(f, e); }), "left");
  EXPECT_TRUE(isCancel(poll(e)->left()));
  EXPECT_EQ(raised([] { waitAnyCatchCancel(std::vector<Async<int>>{}); }),
            "waitAnyCatchSTM: invalid argument: input list must be non-empty");
}

TEST_F(Cancelling, AnUninterruptiblyMaskedActionRunsToItsEnd) {
  rt::MVar<int> started;
  ValueGate g;
  // The action takes over the masking state of the thread that starts it, so a cancellation cannot
  // interrupt its wait on the gate.
  auto h = rt::uninterruptibleMask_([&] {
    return async::async([&] {
      started.put(1);
      return g();
    });
  });
  (void)started.take();
  // cancel waits for the action to end, so it needs its own thread; here it would block before the
  // gate could be opened.
  auto canceller = async::async([&] { cancel(h); });
  while (!rt::detail::isBlocked(canceller.asyncThreadId())) rt::yield();
  // The loop above has shown the canceller waiting. The action now ends with its own value, 9, and
  // not with the cancellation.
  g.open(9);
  wait(canceller);
  EXPECT_EQ(wait(h), 9);
}

using Linking = AsyncTest;

TEST_F(Linking, FailuresReachTheLinkedThread) {
  struct Case {
    const char* name;
    bool cancelIt;
    // Chooses linkOnly with a predicate that accepts every exception, in place of plain link.
    bool everything;
    bool expectArrival;
  };
  // Plain link passes on a failure but not a cancellation; the third case shows that the predicate
  // can let the cancellation through.
  for (const Case& c : {Case{"failure", false, false, true}, Case{"cancelled", true, false, false},
                        Case{"cancelled, predicate accepts all", true, true, true}}) {
    SCOPED_TRACE(c.name);
    rt::MVar<std::string> report;
    rt::MVar<int> go;
    auto linked = async::async([&] {
      ValueGate g;
      // The action waits for go, so it cannot fail before the link has been set up.
      auto h = async::async([&]() -> int {
        go.read();
        throw Boom("e");
      });
      if (c.everything)
        linkOnly([](const rt::SomeException&) { return true; }, h);
      else
        link(h);
      if (c.cancelIt) cancel(h);
      go.put(1);
      try {
        (void)waitCatch(h);
        // Nothing is expected in this case, so the thread reports as soon as the action has ended
        // and does not block on the gate.
        if (!c.expectArrival) {
          report.put("none");
          return;
        }
        // The gate is not opened, so this wait ends only through an exception. One that comes
        // earlier, during waitCatch, is inside the same try.
        g();  // waits here for the linked exception
      } catch (...) {
        auto e = rt::SomeException::current();
        auto l = rt::fromException<ExceptionInLinkedThread>(e);
        // The exception carries a unit handle, so h is mapped to the same type before the two are
        // compared by thread.
        report.put(l ? (l->handle == replaceWith(base::Unit{}, h) ? "linked: " : "other: ") +
                           l->exception.displayException()
                     : "unexpected");
      }
    });
    std::string r = report.take();
    if (!c.expectArrival)
      EXPECT_EQ(r, "none");
    else
      EXPECT_EQ(r, c.cancelIt ? "linked: AsyncCancelled" : "linked: e");
    // Ends the thread before report and go, which it refers to, go out of scope.
    cancel(linked);
  }
}

TEST_F(Linking, ForkRepeatRunsUntilARunReturns) {
  rt::MVar<int> done;
  // A plain int is enough, because the repeating thread alone touches it and the test gets the
  // number through the cell.
  int runs = 0;
  (void)forkRepeat([&] {
    // Runs 1 and 2 throw and are repeated; run 3 puts 3 in the cell and returns, which ends the
    // loop.
    if (++runs < 3) throw Boom("again");
    done.put(runs);
  });
  EXPECT_EQ(done.take(), 3);
}

using Scoped = AsyncTest;

TEST_F(Scoped, TheChildNeverOutlivesTheBody) {
  ValueGate g;
  // Starts with the handle of an unrelated action so that the body has something to assign to. The
  // copy lets the test look at the child after its scope has ended.
  Async<int> seen = async::async([] { return 0; });
  int r = withAsync(g, [&](const Async<int>& h) {
    seen = h;
    return 7;
  });
  EXPECT_EQ(r, 7);
  // The body returned without waiting and the gate is closed, so this outcome can come only from
  // the end of the scope.
  EXPECT_TRUE(isCancel(poll(seen)->left()));
  EXPECT_EQ(raised([&] {
              withAsync(g, [&](const Async<int>& h) -> int {
                seen = h;
                throw Boom("body");
              });
            }),
            "body");
  // Leaving the body by an exception cancels the child as well, and the body's own exception is
  // the one that arrives.
  EXPECT_TRUE(isCancel(poll(seen)->left()));
  EXPECT_EQ(withAsync([] { return 2; }, [](const Async<int>& h) { return wait(h) * 3; }), 6);
  // The child has already been ended by the body, and the end of the scope must cope with that.
  withAsync(g, [](const Async<int>& h) { cancel(h); });
}

TEST_F(Scoped, TheActionRunsInTheCallersMaskingState) {
  using M = rt::MaskingState;
  for (M m : {M::Unmasked, M::MaskedInterruptible, M::MaskedUninterruptible}) {
    rt::detail::MaskScope scope(m);
    // The thread is forked under a mask, but the action must see the caller's state m and not that
    // mask.
    EXPECT_EQ(withAsync([] { return rt::getMaskingState(); }, [](const Async<M>& h) { return wait(h); }), m);
    EXPECT_EQ(wait(async::async([] { return rt::getMaskingState(); })), m);
    // The function passed to the action sets the unmasked state whatever m is, so the expected
    // value does not change with the loop.
    EXPECT_EQ(
        wait(asyncWithUnmask([](rt::Restore u) { return [u] { return u([] { return rt::getMaskingState(); }); }; })),
        M::Unmasked);
  }
}

}  // namespace
