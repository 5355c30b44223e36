/*
 * Runs transactions over TVars through reads, writes, retry, orElse and catchSTM, then covers the
 * conversions that cell writes accept, IORef updates, AtomicCell operations and the IO instances.
 * Where a thread has to be asleep before the next step, the test polls rt::detail::isBlocked
 * first, so that the write, kill or report meets a blocked retry and not one still on its way.
 * Forked threads hand their results back through an MVar, and the expectations are checked on the
 * thread that takes them. The transfer and counter templates run once with int and once with
 * BoxedMoney, to cover both ways a cell stores its value. Bodies given to expectInAFreshProcess
 * return an empty string for success and otherwise say what went wrong.
 */
#include "rt/stm.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "rt/io.hpp"
#include "rt/ioref.hpp"
#include "rt/mvar.hpp"

namespace {

using Stm = RtTest;

TEST_F(Stm, ReadWriteAndNesting) {
  auto tv = rt::newTVarIO(1);
  // The second read sees the transaction's own uncommitted write, 1 + 1 = 2; the readTVarIO after
  // it shows that the same value was committed.
  EXPECT_EQ(rt::atomically([&] {
              rt::writeTVar(tv, rt::readTVar(tv) + 1);
              return rt::readTVar(tv);
            }),
            2);
  EXPECT_EQ(rt::readTVarIO(tv), 2);
  EXPECT_THROW(rt::atomically([&] { rt::atomically([] {}); }), base::ErrorCall);
  // This block checks only the message and would pass if nothing were thrown, so the EXPECT_THROW
  // before it is what proves that the nested call raises.
  try {
    rt::atomically([&] { rt::atomically([] {}); });
  } catch (const base::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Control.Concurrent.STM.atomically was nested");
  }
  // outside a transaction
  EXPECT_THROW(rt::readTVar(tv), base::ErrorCall);
  EXPECT_THROW(rt::retry(), base::ErrorCall);
}

TEST_F(Stm, ExceptionsDiscardWritesAndCatchSTMUndoesItsAction) {
  auto tv = rt::newTVarIO(std::string("a"));
  // The exception leaves the transaction after "b" was written but before any commit, so the TVar
  // still holds "a".
  EXPECT_THROW(rt::atomically([&] {
                 rt::writeTVar(tv, std::string("b"));
                 rt::throwSTM(base::ErrorCall("x"));
               }),
               base::ErrorCall);
  EXPECT_EQ(rt::readTVarIO(tv), "a");
  // Only the writes of the guarded action are undone, not those made before catchSTM. The handler
  // therefore reads "kept", appends the message "y" to give "kepty", and the transaction goes on
  // to commit "kept".
  std::string seen = rt::atomically([&] {
    rt::writeTVar(tv, std::string("kept"));
    return rt::catchSTM<base::ErrorCall>(
        [&]() -> std::string {
          rt::writeTVar(tv, std::string("undone"));
          rt::throwSTM(base::ErrorCall("y"));
        },
        [&](const base::ErrorCall& e) { return rt::readTVar(tv) + e.message(); });
  });
  EXPECT_EQ(seen, "kepty");
  EXPECT_EQ(rt::readTVarIO(tv), "kept");
}

TEST_F(Stm, OrElseTakesTheSecondBranchWhenTheFirstRetries) {
  auto a = rt::newTVarIO(0);
  auto b = rt::newTVarIO(5);
  int r = rt::atomically([&] {
    return rt::orElse(
        [&] {
          rt::writeTVar(b, 100);  // undone
          rt::check(rt::readTVar(a) > 0);
          return 1;
        },
        [&] { return rt::readTVar(b); });
  });
  // a is 0, so the check retries the first branch and the second reads b. A result of 100 would
  // mean that the abandoned write leaked into the second branch.
  EXPECT_EQ(r, 5);
  EXPECT_EQ(rt::readTVarIO(b), 5);
  // as values: empty is retry, alt is orElse
  rt::STM<int> none = base::Alternative<rt::STMF>::empty<int>();
  // An STM value does nothing until atomically runs it, so readB can serve three transactions: b
  // is 5, which gives 5 from alt, 5 + 1 = 6 from fmap and 5 * 2 = 10 from bind.
  rt::STM<int> readB([b] { return rt::readTVar(b); });
  EXPECT_EQ(rt::atomically(base::Alternative<rt::STMF>::alt(none, readB)), 5);
  auto plusOne = base::Functor<rt::STMF>::fmap([](int x) { return x + 1; }, readB);
  auto twice = base::Monad<rt::STMF>::bind(readB, [](int x) { return base::Applicative<rt::STMF>::pure(x * 2); });
  EXPECT_EQ(rt::atomically(plusOne), 6);
  EXPECT_EQ(rt::atomically(twice), 10);
  // a write made before the choice comes back when the first branch overwrote it and retried
  EXPECT_EQ(rt::atomically([&] {
              rt::writeTVar(b, 50);
              return rt::orElse(
                  [&]() -> int {
                    rt::writeTVar(b, 100);
                    rt::retry();
                  },
                  [&] { return rt::readTVar(b); });
            }),
            50);
  EXPECT_EQ(rt::readTVarIO(b), 50);
}

TEST_F(Stm, RetrySleepsUntilAReadTVarChanges) {
  auto flag = rt::newTVarIO(false);
  auto out = rt::newEmptyMVar<int>();
  auto t = rt::forkIO([=] {
    rt::atomically([&] { rt::check(rt::readTVar(flag)); });
    rt::putMVar(out, 1);
  });
  while (!rt::detail::isBlocked(t)) rt::yield();
  // The thread is asleep in its retry, so nothing may have been put yet; a value here would mean
  // that the check let a false flag through.
  EXPECT_TRUE(rt::isEmptyMVar(out));
  // Committing a change to a TVar the sleeping transaction has read makes it run again, and this
  // time the check passes.
  rt::atomically([&] { rt::writeTVar(flag, true); });
  EXPECT_EQ(rt::takeMVar(out), 1);
}

TEST_F(Stm, ThrowToInterruptsRetryEvenMaskedInterruptibly) {
  // Nothing writes this TVar, so an exception is the only way out of the wait.
  auto never = rt::newTVarIO(0);
  auto out = rt::newEmptyMVar<std::string>();
  auto t = rt::forkIO([=] {
    // Masking holds asynchronous exceptions back, but a blocked retry can still be interrupted, so
    // the kill gets through and is caught inside the mask.
    rt::mask_([&] {
      try {
        rt::atomically([&] { rt::check(rt::readTVar(never) == 1); });
      } catch (...) {
        rt::putMVar(out, rt::displayException(rt::SomeException::current()));
      }
    });
  });
  while (!rt::detail::isBlocked(t)) rt::yield();
  rt::killThread(t);
  EXPECT_EQ(rt::takeMVar(out), "thread killed");
}

TEST_F(Stm, BlockedIndefinitelyReports) {
  // a retry that read nothing, the hook, and the last other handle going away
  EXPECT_THROW(rt::atomically([] { rt::retry(); }), rt::BlockedIndefinitelyOnSTM);
  auto out = rt::newEmptyMVar<std::string>();
  // Kept behind a pointer so that the test can drop its own handle at a chosen moment; the forked
  // thread holds a copy of the TVar handle, not of the pointer.
  auto tv = std::make_unique<rt::TVar<int>>(0);
  auto t = rt::forkIO([mine = *tv, out] {
    try {
      rt::atomically([&] { rt::check(rt::readTVar(mine) == 1); });
      rt::putMVar(out, std::string("woken"));
    } catch (...) {
      rt::putMVar(out, rt::displayException(rt::SomeException::current()));
    }
  });
  while (!rt::detail::isBlocked(t)) rt::yield();
  // The blocked thread's copy is now the last handle, so nobody is left who could change the TVar.
  // Resetting before the thread blocks would test a different path: a retry that is hopeless from
  // the start.
  tv.reset();
  EXPECT_EQ(rt::takeMVar(out), "thread blocked indefinitely in an STM transaction");

  // This thread keeps its handle to live, so the retry is not reported for want of holders; the
  // report comes from the debugReportBlocked call.
  auto live = rt::newTVarIO(0);
  auto t2 = rt::forkIO([live, out] {
    try {
      rt::atomically([&] { rt::check(rt::readTVar(live) == 1); });
    } catch (const rt::BlockedIndefinitelyOnSTM&) {
      rt::putMVar(out, std::string("reported"));
    }
  });
  while (!rt::detail::isBlocked(t2)) rt::yield();
  EXPECT_TRUE(rt::debugReportBlocked(t2));
  EXPECT_EQ(rt::takeMVar(out), "reported");
}

// What f raises, shown ("" when it returns).
std::string stmWaitOutcome(const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    return rt::displayException(rt::SomeException::current());
  }
  return "";
}

TEST_F(Stm, ARetryNobodyElseCanEndIsReportedWhenItBlocks) {
  // Every TVar read is held only by the blocked thread, and no other thread runs.
  struct Case {
    const char* name;
    // Creates its TVars itself, so that the thread running it holds the only handles. A TVar
    // captured from outside would have a second holder, and the wait would no longer be hopeless.
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"one TVar",
       [] {
         auto tv = rt::newTVarIO(0);
         rt::atomically([&] { rt::check(rt::readTVar(tv) == 1); });
       }},
      {"both branches of orElse",
       [] {
         auto a = rt::newTVarIO(0);
         auto b = rt::newTVarIO(std::string("x"));
         // When both branches retry, the whole transaction waits on what either of them read, so
         // the report has to take both a and b into account.
         rt::atomically(
             [&] { rt::orElse([&] { rt::check(rt::readTVar(a) == 1); }, [&] { rt::check(rt::readTVar(b) == "y"); }); });
       }},
  };
  const std::string report = "thread blocked indefinitely in an STM transaction";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectInAFreshProcess([&]() -> std::string {
      // The wait is tried first on the calling thread and then on a forked one, and the returned
      // text says which of the two went wrong.
      std::string here = stmWaitOutcome(c.wait);
      if (here != report) return "on this thread: " + here;
      auto out = rt::newEmptyMVar<std::string>();
      // Taking c by reference works because out.take() holds this frame until the thread has
      // finished with it. That take can still be ended by the forked thread, so only the retry is
      // to be reported.
      rt::forkIO([out, &c] { out.put(stmWaitOutcome(c.wait)); });
      std::string there = out.take();
      return there == report ? "" : "on another thread: " + there;
    });
  }
}

TEST_F(Stm, ARetryThroughABorrowedHandleIsNotReportedWhileTheLenderRuns) {
  expectInAFreshProcess([] {
    auto tv = rt::newTVarIO(0);
    rt::ThreadId me = rt::myThreadId();
    // The thread borrows tv by reference, so the number of handles stays at one although somebody
    // else can write it. A report based on that number alone would be wrong here.
    rt::forkIO([&tv, me] {
      while (!rt::detail::isBlocked(me)) rt::yield();
      rt::atomically([&] { rt::writeTVar(tv, 1); });
    });
    // The borrowed write of 1 wakes this retry, the check passes and the outcome is empty; any
    // text means that the wait was ended by an exception.
    std::string r = stmWaitOutcome([&] { rt::atomically([&] { rt::check(rt::readTVar(tv) == 1); }); });
    return r.empty() ? "" : "reported: " + r;
  });
}

// Whether each write of a cell of T accepts a V.
template <class T, class V>
concept PutMVarTakes = requires(const rt::MVar<T>& m, V v) {
  // The call is only type-checked, not run. A refusal has to show in the function's signature or
  // constraints to make the concept false; an error inside its body would stop the build instead.
  rt::putMVar(m, v);
};
template <class T, class V>
concept TryPutMVarTakes = requires(const rt::MVar<T>& m, V v) {
  rt::tryPutMVar(m, v);
};
template <class T, class V>
concept WriteTVarTakes = requires(const rt::TVar<T>& t, V v) {
  rt::writeTVar(t, v);
};
template <class T, class V>
concept WriteIORefTakes = requires(const rt::IORef<T>& r, V v) {
  rt::writeIORef(r, v);
};
template <class T, class V>
concept AtomicWriteIORefTakes = requires(const rt::IORef<T>& r, V v) {
  rt::atomicWriteIORef(r, v);
};
template <class T, class V>
constexpr bool everyWriteTakes = PutMVarTakes<T, V>&& TryPutMVarTakes<T, V>&& WriteTVarTakes<T, V>&&
    WriteIORefTakes<T, V>&& AtomicWriteIORefTakes<T, V>;
// Not the negation of everyWriteTakes: if four writes take a V and one refuses it, both constants
// are false, so a disagreement between the writes fails the row whichever way it is listed.
template <class T, class V>
constexpr bool noWriteTakes = !PutMVarTakes<T, V> && !TryPutMVarTakes<T, V> && !WriteTVarTakes<T, V> &&
                              !WriteIORefTakes<T, V> && !AtomicWriteIORefTakes<T, V>;

TEST(CellWrites, TakeTheCellsTypeWithoutLossyOrUnrelatedConversions) {
  struct Case {
    const char* name;
    bool holds;  // every write refuses it, or every write takes it
  };
  const Case cases[] = {
      // unrelated types and lossy scalar conversions
      {"long from a string literal", noWriteTakes<long, const char*>},
      {"std::string from an int", noWriteTakes<std::string, int>},
      {"char from a double", noWriteTakes<char, double>},
      {"int from a double", noWriteTakes<int, double>},
      {"bool from a float", noWriteTakes<bool, float>},
      {"char from an int", noWriteTakes<char, int>},
      {"int from a long", noWriteTakes<int, long>},
      {"bool from an int", noWriteTakes<bool, int>},
      {"bool from a char", noWriteTakes<bool, char>},
      {"bool from a pointer", noWriteTakes<bool, int*>},
      // the type itself, widening, sign changes, integral to floating point, class conversions
      {"long from an int", everyWriteTakes<long, int>},
      {"double from a float", everyWriteTakes<double, float>},
      {"double from an int", everyWriteTakes<double, int>},
      {"std::size_t from an int", everyWriteTakes<std::size_t, int>},
      {"unsigned from an int", everyWriteTakes<unsigned, int>},
      {"int from an unsigned", everyWriteTakes<int, unsigned>},
      {"bool from a bool", everyWriteTakes<bool, bool>},
      {"std::string from a string literal", everyWriteTakes<std::string, const char*>},
      {"std::string from an rvalue", everyWriteTakes<std::string, std::string&&>},
  };
  // The rows are settled at compile time but checked here, so a wrong one fails under its name and
  // the others are still tried.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.holds);
  }
  // Writes as users make them: constants and int arithmetic into unsigned and floating cells.
  auto d = rt::newIORef(0.5);
  rt::writeIORef(d, 1);
  EXPECT_EQ(rt::readIORef(d), 1.0);
  auto n = rt::newTVarIO(std::size_t{5});
  int k = 6;
  rt::atomically([&] { rt::writeTVar(n, 0); });
  EXPECT_EQ(rt::readTVarIO(n), 0u);
  // k + 1 is not a constant, so list-initialising a std::size_t from it would be narrowing, while
  // the constant 0 above would be allowed. Both forms have to be accepted.
  rt::atomically([&] { rt::writeTVar(n, k + 1); });
  EXPECT_EQ(rt::readTVarIO(n), 7u);
  auto m = rt::newEmptyMVar<std::vector<int>>();
  rt::putMVar(m, {1, 2, 3});  // a braced list builds the cell's type
  EXPECT_EQ(rt::takeMVar(m).size(), 3u);
}

// Two accounts; writers move amounts between them, readers check the sum inside transactions.
// Money is a plain number (kept in the TVar's word) or a boxed one.
template <class Money>
void transfersKeepTheSum() {
  constexpr int kWriters = 4, kMoves = 2000;
  auto a = rt::newTVarIO(Money(1000)), b = rt::newTVarIO(Money(0));
  auto done = rt::newEmptyMVar<bool>();
  for (int w = 0; w < kWriters; ++w)
    rt::forkIO([=] {
      bool ok = true;
      for (int i = 0; i < kMoves; ++i) {
        rt::atomically([&] {
          // Both reads and both writes belong to one transaction; split in two, another writer
          // could commit in between and its move would be overwritten.
          long x = rt::readTVar(a), y = rt::readTVar(b);
          // Runs from -3 to 3, so money moves both ways and balances may go negative. A writer's
          // 2000 moves are 285 full cycles that cancel out plus -3, -2, -1, 0 and 1, or -5 in all;
          // four writers leave a at 1020 and b at -20.
          long amount = (i % 7) - 3;
          rt::writeTVar(a, Money(x - amount));
          rt::writeTVar(b, Money(y + amount));
        });
        // Reading both accounts in one transaction gives balances from the same moment; two
        // separate reads could fall on either side of another thread's commit.
        long sum = rt::atomically([&] { return long(rt::readTVar(a)) + long(rt::readTVar(b)); });
        ok = ok && sum == 1000;
      }
      rt::putMVar(done, ok);
    });
  for (int w = 0; w < kWriters; ++w) EXPECT_TRUE(rt::takeMVar(done));
  // Plain reads are enough here, since each writer has reported through done and nobody moves
  // money any more.
  EXPECT_EQ(long(rt::readTVarIO(a)) + long(rt::readTVarIO(b)), 1000);
}

// Stands in for a number in the templates: it converts to long by itself, so arithmetic works, but
// has to be built explicitly, which is why they spell out Money(...) and Count(...).
struct BoxedMoney {
  explicit BoxedMoney(long v) : v(v) {}
  operator long() const { return v; }
  long v;
  long pad[2] = {};  // too large for a TVar's word
};
// Ensures that the two instantiations take different storage paths; if BoxedMoney came to fit in
// the word, the boxed path would silently go untested.
static_assert(rt::detail::inlinedValue<int> && !rt::detail::inlinedValue<BoxedMoney>);

TEST_F(Stm, ConcurrentTransfersKeepTheSumAndNeverSeeItBroken) {
  transfersKeepTheSum<int>();
  transfersKeepTheSum<BoxedMoney>();
}

// Small trivially copyable values of every width come back as written, in and out of transactions.
TEST_F(Stm, InlinedValuesRoundTrip) {
  struct Pair {
    short a, b;
  };
  auto flag = rt::newTVarIO(false);
  auto real = rt::newTVarIO(-2.5);
  // Two halves of different sign, swapped below, show up a mix-up of the bytes or a sign that
  // spreads into the neighbouring field.
  auto pair = rt::newTVarIO(Pair{-1, 7});
  auto ch = rt::newTVarIO('x');
  rt::atomically([&] {
    rt::writeTVar(flag, !rt::readTVar(flag));
    rt::writeTVar(real, rt::readTVar(real) * 2);
    Pair p = rt::readTVar(pair);
    rt::writeTVar(pair, Pair{p.b, p.a});
    rt::writeTVar(ch, 'y');
  });
  EXPECT_TRUE(rt::readTVarIO(flag));
  EXPECT_EQ(rt::readTVarIO(real), -5.0);
  EXPECT_EQ(rt::readTVarIO(pair).a, 7);
  EXPECT_EQ(rt::readTVarIO(pair).b, -1);
  EXPECT_EQ(rt::readTVarIO(ch), 'y');
}

TEST_F(Stm, StressThrowToDuringRetry) {
  constexpr int kRounds = 200;
  auto gate = rt::newTVarIO(0);
  auto done = rt::newEmptyMVar<int>();
  int woken = 0;
  // Starts at 1 because gate begins at 0 and r == 0 stands for a wait that was cut short.
  for (int i = 1; i <= kRounds; ++i) {
    auto t = rt::forkIO([=] {
      int r = 0;
      try {
        r = rt::atomically([&] {
          int g = rt::readTVar(gate);
          rt::check(g == i);
          return g;
        });
      } catch (...) {
      }
      // Keeps an exception from cutting the put short, as the main thread takes one result per
      // round.
      rt::uninterruptibleMask_([&] { rt::putMVar(done, r); });
    });
    if (i % 2) rt::killThread(t);
    // The gate stays at i until this round's result is taken, so a thread that first reads it late
    // passes the check as well. A lost wake-up would hang in the takeMVar below.
    rt::atomically([&] { rt::writeTVar(gate, i); });
    woken += rt::takeMVar(done) == i;
  }
  // The 100 even rounds are not killed and must return their number. Odd rounds may end either
  // way, hence a lower bound and not an exact count.
  EXPECT_GE(woken, kRounds / 2);
}

// Counts are plain numbers (kept in the reference's word) or boxed ones.
template <class Count>
void ioRefCountersLoseNothing() {
  constexpr int kThreads = 4, kAdds = 2000;
  auto r = rt::newIORef(Count(0));
  auto done = rt::newEmptyMVar<bool>();
  for (int t = 0; t < kThreads; ++t)
    rt::forkIO([=] {
      bool increasing = true;
      long last = -1;
      for (int i = 0; i < kAdds; ++i) {
        // The function returns the new count paired with the old one, and the call hands back the
        // old one. The counter only grows, so each thread must see its values rise strictly; last
        // starts at -1 to let a first value of 0 pass.
        long before = rt::atomicModifyIORefCAS(r, [](const Count& x) { return std::make_pair(Count(x + 1), long(x)); });
        increasing = increasing && before > last;
        last = before;
      }
      rt::putMVar(done, increasing);
    });
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(rt::takeMVar(done));
  // 4 threads times 2000 additions make 8000; two updates starting from the same old value would
  // leave it lower.
  EXPECT_EQ(long(rt::readIORef(r)), kThreads * kAdds);
  rt::writeIORef(r, Count(7));
  rt::modifyIORef(r, [](const Count& x) { return Count(x * 2); });
  EXPECT_EQ(long(rt::readIORef(r)), 14);
  // a strict update's error comes out of the call
  EXPECT_THROW(rt::atomicModifyIORefCAS(r, [](const Count&) -> std::pair<Count, int> { base::error("e"); }),
               base::ErrorCall);
  // The function raised before it produced a new value, so the reference keeps 7 * 2 = 14.
  EXPECT_EQ(long(rt::readIORef(r)), 14);
  rt::atomicWriteIORef(r, Count(3));
  EXPECT_EQ(long(rt::readIORef(r)), 3);
}

TEST_F(Stm, IORefCountersLoseNothing) {
  ioRefCountersLoseNothing<int>();
  ioRefCountersLoseNothing<BoxedMoney>();
}

TEST_F(Stm, AtomicCellOperationsReturnThePreviousValue) {
  constexpr int kThreads = 4;
  rt::AtomicCell<int> bits;
  auto done = rt::newEmptyMVar<int>();
  for (int t = 0; t < kThreads; ++t)
    rt::forkIO([=] {
      // Each thread captures its own copy of bits, yet all copies act on one cell: the four
      // threads set 1, 2, 4 and 8, which together make 0xF.
      bits.fetchOr(1 << t);
      rt::putMVar(done, t);
    });
  for (int t = 0; t < kThreads; ++t) rt::takeMVar(done);
  EXPECT_EQ(bits.read(), 0xF);
  // Each call returns the value from before it: the and returns 0xF and leaves 3, the add returns
  // 3 and leaves 4.
  EXPECT_EQ(bits.fetchAnd(0x3), 0xF);
  EXPECT_EQ(bits.fetchAdd(1), 0x3);
  EXPECT_EQ(bits.read(), 4);
}

TEST_F(Stm, IOIsAMonad) {
  int runs = 0;
  rt::IO<int> act([&] { return ++runs; });
  // act runs twice, first giving x = 1 and then y = 2, so the result is 12. Reusing the first
  // result would give 11, and the wrong order 21.
  auto both = base::Monad<rt::IOF>::bind(
      act, [&](int x) { return base::Functor<rt::IOF>::fmap([x](int y) { return x * 10 + y; }, act); });
  // Building the combined action must not run any of it; the effects happen when both is called.
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(both(), 12);
  EXPECT_EQ(base::Applicative<rt::IOF>::pure(3)(), 3);
}

}  // namespace
