/*
 * Exercises a deferred value whose handles share one cell: the first demand runs the thunk, and
 * later demands, from whichever handle or thread, read the outcome stored there. The tests count
 * runs, compare addresses and watch captured objects to tell a stored value, a kept failure and an
 * interrupted run apart. Cases that could block on another thread or on themselves run their
 * bodies through withTimeout. The last tests chain thenApply links and check the order of forcing,
 * the spread of a failure and very long chains.
 */
#include "base/lazy.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/exception.hpp"

using base::Lazy;

namespace {

// Runs body on a thread and fails (instead of hanging) if it does not finish within the bound.
template <class F>
void withTimeout(F body, std::chrono::seconds bound = std::chrono::seconds(30)) {
  auto fut = std::async(std::launch::async, std::move(body));
  ASSERT_EQ(fut.wait_for(bound), std::future_status::ready) << "timed out";
  // Rethrows here whatever exception escaped the body on its own thread, so that it reaches the
  // calling test.
  fut.get();
}

TEST(Lazy, ComputesOnFirstDemandOnly) {
  int runs = 0;
  Lazy<int> x([&] { return ++runs, 42; });
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(x.isEvaluated());
  EXPECT_EQ(x.force(), 42);
  EXPECT_EQ(*x, 42);
  Lazy<int> y = x;  // shares the cell
  EXPECT_EQ(*y, 42);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(y.isEvaluated());
  EXPECT_TRUE(x.sameCell(y));
}

TEST(Lazy, ReadyAndDelay) {
  auto r = Lazy<std::string>::ready("abc");
  EXPECT_TRUE(r.isEvaluated());
  EXPECT_EQ(r->size(), 3u);
  auto d = base::delay([] { return std::string("xy"); });
  static_assert(std::is_same_v<decltype(d), Lazy<std::string>>);
  EXPECT_EQ(*d, "xy");
  Lazy<long> conv([] { return 7; });  // result converted to T
  EXPECT_EQ(*conv, 7);
  auto m = d.map([](const std::string& s) { return s.size(); });
  EXPECT_EQ(*m, 2u);
}

TEST(Lazy, EightThreadsRunTheThunkOnce) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> runs{0};
    // Each thread raises this before it forces, and the one running the thunk waits in it for all
    // eight, so the other seven ask while the computation is in progress. The five-second deadline
    // ends that wait even if some thread is late.
    std::atomic<int> arrived{0};
    Lazy<std::vector<int>> x([&] {
      runs.fetch_add(1);
      // Hold the computation until every thread has asked, so they really overlap.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (arrived.load() < 8 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      return std::vector<int>(1000, 7);
    });
    withTimeout([&] {
      std::vector<std::thread> ts;
      // Each thread writes its own slot, and the slots are read after the joins, so no lock is
      // needed. The addresses outlive the threads' own copies of the handle because the outer x
      // still holds the cell.
      std::vector<const std::vector<int>*> seen(8);
      for (int i = 0; i < 8; ++i)
        ts.emplace_back([&, i, x] {
          arrived.fetch_add(1);
          seen[i] = &x.force();
        });
      for (auto& t : ts) t.join();
      for (auto* p : seen) EXPECT_EQ(p, seen[0]);  // one stored value
      EXPECT_EQ(seen[0]->size(), 1000u);
    });
    EXPECT_EQ(runs.load(), 1);
  }
}

TEST(Lazy, FailureIsKeptAndRaisedAgain) {
  int runs = 0;
  Lazy<int> x([&]() -> int {
    ++runs;
    // The message carries the run number, so a thunk that ran again would show as "boom 2" and not
    // only in the counter.
    throw std::runtime_error("boom " + std::to_string(runs));
  });
  for (int i = 0; i < 3; ++i) {
    try {
      x.force();
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "boom 1");
    }
  }
  EXPECT_EQ(runs, 1);
  // Evaluated means settled, not successful: a cell that keeps a failure reports true as well.
  EXPECT_TRUE(x.isEvaluated());
  // Kernel exceptions keep their type.
  Lazy<int> y([]() -> int { base::error("Prelude.undefined"); });
  for (int i = 0; i < 2; ++i) {
    try {
      (void)*y;
      FAIL();
    } catch (const base::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "Prelude.undefined");
    }
  }
}

TEST(Lazy, FailureSeenByConcurrentWaiters) {
  std::atomic<int> runs{0};
  Lazy<int> x([&]() -> int {
    runs.fetch_add(1);
    std::this_thread::yield();
    throw base::ErrorCall("bad");
  });
  withTimeout([&] {
    std::atomic<int> caught{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i)
      ts.emplace_back([&] {
        try {
          x.force();
        } catch (const base::ErrorCall& e) {
          if (std::string(e.what()) == "bad") caught.fetch_add(1);
        }
      });
    for (auto& t : ts) t.join();
    EXPECT_EQ(caught.load(), 8);
  });
  EXPECT_EQ(runs.load(), 1);
}

TEST(Lazy, SelfDemandRaisesLoop) {
  withTimeout([] {
    // The cell is reached through a shared slot because the thunk must refer to a handle that
    // exists only after construction. The thunk captures the slot weakly; a strong capture would
    // close an ownership ring from slot to cell to thunk and back.
    auto self = std::make_shared<std::optional<Lazy<int>>>();
    *self = Lazy<int>([w = std::weak_ptr(self)] { return w.lock()->value().force() + 1; });
    for (int i = 0; i < 2; ++i) {
      try {
        (void)self->value().force();
        FAIL() << "no exception";
      } catch (const base::NonTermination& e) {
        EXPECT_STREQ(e.what(), "<<loop>>");
      }
    }
    self->reset();
  });
}

TEST(Lazy, TwoThreadCycleRaisesInsteadOfDeadlock) {
  // a's thunk waits for b, b's thunk waits for a, computed on two threads at once.
  withTimeout([] {
    struct Pair {
      std::optional<Lazy<int>> a, b;
    };
    auto p = std::make_shared<Pair>();
    std::atomic<int> started{0};
    // Holds each thunk until both have started, so each thread is already computing its own cell
    // when it asks for the other's. Without this, one thread could enter both thunks and meet a
    // plain self-demand instead of a cycle across threads.
    auto gate = [&started] {
      started.fetch_add(1);
      while (started.load() < 2) std::this_thread::yield();
    };
    p->a = Lazy<int>([w = std::weak_ptr(p), gate] {
      gate();
      return **w.lock()->b + 1;
    });
    p->b = Lazy<int>([w = std::weak_ptr(p), gate] {
      gate();
      return **w.lock()->a + 1;
    });
    std::atomic<int> loops{0};
    auto demand = [&](const Lazy<int>& x) {
      try {
        (void)x.force();
      } catch (const base::NonTermination&) {
        loops.fetch_add(1);
      }
    };
    // std::thread copies its arguments, so each thread gets its own handle to the shared cell.
    std::thread t1(demand, *p->a), t2(demand, *p->b);
    t1.join();
    t2.join();
    EXPECT_EQ(loops.load(), 2);  // one detects the cycle, the other gets its failure
    p->a.reset();
    p->b.reset();
  });
}

// Stands for an interruption from outside the computation. Deriving from base::AsyncException is
// what sets it apart from the runtime_error and ErrorCall failures above, which the cell keeps.
struct Interrupted : base::AsyncException {
  Interrupted() : base::AsyncException("interrupted") {}
};

TEST(Lazy, AsyncInterruptionIsNotMemoised) {
  int runs = 0;
  Lazy<int> x([&] {
    // The first run throws and leaves the cell unevaluated; the next demand runs the same thunk
    // again and gets 5, hence two runs.
    if (++runs == 1) throw Interrupted();
    return 5;
  });
  EXPECT_THROW(x.force(), Interrupted);
  EXPECT_FALSE(x.isEvaluated());
  EXPECT_EQ(*x, 5);
  EXPECT_EQ(runs, 2);
}

TEST(Lazy, ThunkIsReleasedAfterEvaluation) {
  auto captured = std::make_shared<int>(3);
  std::weak_ptr<int> watch = captured;
  // Moving the pointer in makes the thunk its sole owner, so the weak pointer expires exactly when
  // the thunk is destroyed, even though x itself lives on.
  Lazy<int> x([c = std::move(captured)] { return *c * 2; });
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(*x, 6);
  EXPECT_TRUE(watch.expired());
  // Also after a failure.
  auto c2 = std::make_shared<int>(1);
  std::weak_ptr<int> w2 = c2;
  Lazy<int> y([c = std::move(c2)]() -> int { throw std::runtime_error("x"); });
  EXPECT_THROW(y.force(), std::runtime_error);
  EXPECT_TRUE(w2.expired());
}

// Whatever becomes of a cell, the thunk it holds is destroyed once: by evaluation, by a failure,
// or with the cell when it was never evaluated or only interrupted.
TEST(Lazy, ThunkIsDestroyedExactlyOnce) {
  // Counts the destruction of the thunk that captures it. Only a token with a non-null pointer
  // counts, and a copy is reported as a test failure because two counting tokens would spoil the
  // total.
  struct Token {
    int* dtors;
    explicit Token(int* d) : dtors(d) {}
    // Nulls the source, so the empty shells left as the lambda is moved into its cell add nothing
    // to the count.
    Token(Token&& o) noexcept : dtors(std::exchange(o.dtors, nullptr)) {}
    Token(const Token& o) : dtors(o.dtors) { ADD_FAILURE() << "thunk copied"; }
    ~Token() {
      if (dtors) ++*dtors;
    }
  };
  enum class Outcome { Unforced, Value, Failure, InterruptedThenDropped, InterruptedThenValue };
  for (Outcome o : {Outcome::Unforced, Outcome::Value, Outcome::Failure, Outcome::InterruptedThenDropped,
                    Outcome::InterruptedThenValue}) {
    int dtors = 0, runs = 0;
    {
      Lazy<int> x([t = Token(&dtors), &runs, o]() -> int {
        ++runs;
        if (o == Outcome::Failure) throw std::runtime_error("x");
        if ((o == Outcome::InterruptedThenDropped || o == Outcome::InterruptedThenValue) && runs == 1)
          throw Interrupted();
        return 1;
      });
      if (o == Outcome::Value) {
        EXPECT_EQ(*x, 1);
      }
      if (o == Outcome::Failure) {
        EXPECT_THROW(x.force(), std::runtime_error);
      }
      if (o == Outcome::InterruptedThenDropped || o == Outcome::InterruptedThenValue) {
        EXPECT_THROW(x.force(), Interrupted);
        // The thunk must survive an interruption, since a later demand has to run it again.
        EXPECT_EQ(dtors, 0) << static_cast<int>(o);
      }
      if (o == Outcome::InterruptedThenValue) {
        EXPECT_EQ(*x, 1);
      }
      if (o == Outcome::Value || o == Outcome::Failure || o == Outcome::InterruptedThenValue) {
        EXPECT_EQ(dtors, 1) << static_cast<int>(o);  // released as soon as evaluation ends
      }
    }
    // With the cell gone, every outcome must total one. Unforced and InterruptedThenDropped go
    // from 0 to 1 as x leaves scope; the other three were at 1 already, and a second destruction
    // would make it 2.
    EXPECT_EQ(dtors, 1) << static_cast<int>(o);
  }
}

// Moving empties the source handle: it tests false, and forcing it raises an ErrorCall while the
// new handle computes as usual.
TEST(Lazy, MovedFromRaises) {
  Lazy<int> x([] { return 1; });
  Lazy<int> y = std::move(x);
  EXPECT_FALSE(static_cast<bool>(x));
  EXPECT_THROW(x.force(), base::ErrorCall);
  EXPECT_EQ(*y, 1);
}

}  // namespace

namespace {

// thenApply links join one list: every link gives its own value, whichever is forced first, and
// a failure in the list is kept by the links after it only.
TEST(LazyThenApply, EveryLinkOfAChainGivesItsOwnValue) {
  int calls = 0;
  auto inc = [&calls](const int& x) {
    ++calls;
    return x + 1;
  };
  base::Lazy<int> x0 = base::Lazy<int>::ready(10);
  base::Lazy<int> x1 = x0.thenApply(inc);
  base::Lazy<int> x2 = x1.thenApply(inc);
  // Receives 12, as 10 passes through two increments, and so throws. The failure reaches x4 behind
  // it, while x2 in front keeps its value and can still be extended to 13 below.
  base::Lazy<int> x3 = x2.thenApply([](const int& x) -> int {
    if (x > 0) throw std::runtime_error("third link");
    return x;
  });
  base::Lazy<int> x4 = x3.thenApply(inc);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(x2.force(), 12);
  EXPECT_EQ(x1.force(), 11);
  EXPECT_THROW(x4.force(), std::runtime_error);
  EXPECT_THROW(x3.force(), std::runtime_error);
  base::Lazy<int> x5 = x2.thenApply(inc);  // after an evaluated link: a fresh list
  EXPECT_EQ(x5.force(), 13);
}

TEST(LazyThenApply, AMillionLinksForceAndFreeWithoutRecursion) {
  base::Lazy<long> x = base::Lazy<long>::ready(0);
  // Each step drops the previous handle, leaving the newest link to keep the pending chain alive.
  // Recursing once per link, in forcing or in freeing, would nest a million calls deep.
  for (int i = 0; i < 1000000; ++i) x = x.thenApply([](const long& v) { return v + 1; });
  // Stays unforced to the end of the test, so a link whose function has not run is destroyed too.
  base::Lazy<long> unforced = x.thenApply([](const long& v) { return v; });
  EXPECT_EQ(x.force(), 1000000);
}

}  // namespace
