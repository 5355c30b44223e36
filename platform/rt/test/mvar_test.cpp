#include "rt/mvar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixture.hpp"

namespace {

using MVars = RtTest;

TEST_F(MVars, TakePutAndTryForms) {
  auto m = rt::newEmptyMVar<std::string>();
  EXPECT_TRUE(rt::isEmptyMVar(m));
  EXPECT_FALSE(rt::tryTakeMVar(m));
  EXPECT_FALSE(rt::tryReadMVar(m));
  EXPECT_TRUE(rt::tryPutMVar(m, "a"));
  EXPECT_FALSE(rt::tryPutMVar(m, "b"));
  EXPECT_EQ(rt::readMVar(m), "a");
  EXPECT_EQ(*rt::tryReadMVar(m), "a");
  EXPECT_EQ(rt::swapMVar(m, std::string("c")), "a");
  EXPECT_EQ(rt::takeMVar(m), "c");
  EXPECT_TRUE(rt::isEmptyMVar(m));
  auto copy = m;
  EXPECT_TRUE(copy == m);
  EXPECT_FALSE(copy == rt::newEmptyMVar<std::string>());
}

TEST_F(MVars, TakersAreServedInArrivalOrder) {
  auto m = rt::newEmptyMVar<int>();
  auto order = rt::newEmptyMVar<int>();
  auto queued = rt::newEmptyMVar<int>();
  constexpr int kTakers = 5;
  for (int i = 0; i < kTakers; ++i) {
    auto t = rt::forkIO([=] {
      rt::putMVar(queued, i);
      int v = rt::takeMVar(m);
      rt::putMVar(order, i * 100 + v);
    });
    EXPECT_EQ(rt::takeMVar(queued), i);
    while (!rt::detail::isBlocked(t)) rt::yield();
  }
  for (int i = 0; i < kTakers; ++i) {
    rt::putMVar(m, i);
    EXPECT_EQ(rt::takeMVar(order), i * 100 + i);
  }
}

TEST_F(MVars, PutWakesEveryReaderAndOneTaker) {
  auto m = rt::newEmptyMVar<int>();
  auto results = rt::newEmptyMVar<int>();
  std::vector<rt::ThreadId> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(rt::forkIO([=] { rt::putMVar(results, rt::readMVar(m)); }));
  ids.push_back(rt::forkIO([=] { rt::putMVar(results, 1000 + rt::takeMVar(m)); }));
  for (auto& t : ids)
    while (!rt::detail::isBlocked(t)) rt::yield();
  rt::putMVar(m, 7);
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += rt::takeMVar(results);
  EXPECT_EQ(sum, 3 * 7 + 1007);
  EXPECT_TRUE(rt::isEmptyMVar(m));
}

TEST_F(MVars, ModifyPutsTheOldValueBackOnFailure) {
  auto m = rt::newMVar(1);
  rt::modifyMVar_(m, [](int x) { return x + 1; });
  EXPECT_EQ(rt::readMVar(m), 2);
  EXPECT_THROW(rt::modifyMVar_(m, [](int) -> int { base::error("no"); }), base::ErrorCall);
  EXPECT_EQ(rt::readMVar(m), 2);
  EXPECT_EQ(rt::modifyMVar(m, [](int x) { return std::make_pair(x * 10, std::string("r")); }), "r");
  EXPECT_EQ(rt::withMVar(m, [](int x) { return x + 1; }), 21);
  EXPECT_THROW(rt::withMVar(m, [](int) { throw 1; }), int);
  EXPECT_EQ(rt::readMVar(m), 20);
  rt::modifyMVar_(m, [](int x) {
    EXPECT_EQ(rt::getMaskingState(), rt::MaskingState::Unmasked);
    return x;
  });
}

TEST_F(MVars, ThrowToInterruptsATakeEvenMaskedInterruptibly) {
  struct Case {
    rt::MaskingState state;
  };
  for (auto state : {rt::MaskingState::Unmasked, rt::MaskingState::MaskedInterruptible}) {
    auto m = rt::newEmptyMVar<int>();
    auto out = rt::newEmptyMVar<std::string>();
    auto t = rt::forkIO([=] {
      rt::detail::MaskScope s(state);
      try {
        rt::takeMVar(m);
        rt::putMVar(out, std::string("taken"));
      } catch (...) {
        rt::putMVar(out, rt::displayException(rt::SomeException::current()));
      }
    });
    while (!rt::detail::isBlocked(t)) rt::yield();
    rt::killThread(t);
    EXPECT_EQ(rt::takeMVar(out), "thread killed");
    // the interrupted taker left the queue: a later put stays in the cell
    rt::putMVar(m, 1);
    EXPECT_FALSE(rt::isEmptyMVar(m));
  }
}

// Once throwTo has returned, the target's wait is over: a value offered afterwards is neither read
// by it nor taken, and a value it was putting never arrives.
TEST_F(MVars, ThrowToEndsAReadOrAPutLeavingTheCellAsItWas) {
  struct Case {
    const char* what;
    bool full;  // the cell's state while the target waits
    std::function<void(const rt::MVar<int>&)> wait;
  };
  const Case cases[] = {
      {"read", false, [](const rt::MVar<int>& m) { rt::readMVar(m); }},
      {"put", true, [](const rt::MVar<int>& m) { rt::putMVar(m, 8); }},
  };
  for (const Case& c : cases)
    for (auto state : {rt::MaskingState::Unmasked, rt::MaskingState::MaskedInterruptible}) {
      SCOPED_TRACE(std::string(c.what) + (state == rt::MaskingState::Unmasked ? ", unmasked" : ", masked"));
      auto m = c.full ? rt::newMVar<int>(7) : rt::newEmptyMVar<int>();
      auto out = rt::newEmptyMVar<std::string>();
      auto t = rt::forkIO([=, &c] {
        rt::detail::MaskScope s(state);
        try {
          c.wait(m);
          rt::putMVar(out, std::string("went on"));
        } catch (...) {
          rt::putMVar(out, rt::displayException(rt::SomeException::current()));
        }
      });
      while (!rt::detail::isBlocked(t)) rt::yield();
      rt::killThread(t);
      if (c.full) {
        EXPECT_EQ(rt::takeMVar(m), 7);
      } else {
        rt::putMVar(m, 1);
        EXPECT_EQ(rt::takeMVar(m), 1);
      }
      EXPECT_TRUE(rt::isEmptyMVar(m));
      EXPECT_EQ(rt::takeMVar(out), "thread killed");
    }
}

TEST_F(MVars, UninterruptiblyMaskedTakerSeesTheExceptionWhenItUnmasks) {
  auto m = rt::newEmptyMVar<int>();
  auto out = rt::newEmptyMVar<std::string>();
  auto t = rt::forkIO([=] {
    int v = 0;
    try {
      rt::uninterruptibleMask_([&] { v = rt::takeMVar(m); });
      rt::putMVar(out, std::string("not killed"));
    } catch (...) {
      rt::putMVar(out, rt::displayException(rt::SomeException::current()) + " after " + std::to_string(v));
    }
  });
  while (!rt::detail::isBlocked(t)) rt::yield();
  auto killer = rt::forkIO([=] { rt::killThread(t); });
  while (!rt::detail::isBlocked(killer)) rt::yield();
  rt::putMVar(m, 5);
  EXPECT_EQ(rt::takeMVar(out), "thread killed after 5");
}

TEST_F(MVars, StressThrowToDuringWaits) {
  // Killers and a putter race against takers: no value is lost or duplicated.
  constexpr int kRounds = 300;
  auto m = rt::newEmptyMVar<int>();
  auto done = rt::newEmptyMVar<int>();
  long taken = 0, put = 0;
  for (int i = 1; i <= kRounds; ++i) {
    auto t = rt::forkIO([=] {
      int got = 0;
      try {
        got = rt::takeMVar(m);
      } catch (...) {
      }
      rt::uninterruptibleMask_([&] { rt::putMVar(done, got); });
    });
    if (i % 2) rt::killThread(t);
    if (rt::tryPutMVar(m, i)) put += i;
    taken += rt::takeMVar(done);
  }
  if (auto left = rt::tryTakeMVar(m)) taken += *left;
  EXPECT_EQ(taken, put);
}

TEST_F(MVars, DroppingTheLastOtherHandleWakesTheBlockedTaker) {
  auto out = rt::newEmptyMVar<std::string>();
  auto m = std::make_unique<rt::MVar<int>>();
  auto t = rt::forkIO([mine = *m, out] {
    try {
      rt::takeMVar(mine);
    } catch (...) {
      rt::putMVar(out, rt::displayException(rt::SomeException::current()));
    }
  });
  while (!rt::detail::isBlocked(t)) rt::yield();
  m.reset();
  EXPECT_EQ(rt::takeMVar(out), "thread blocked indefinitely in an MVar operation");
}

TEST_F(MVars, DebugReportEndsAWaitOnALiveCell) {
  auto m = rt::newEmptyMVar<int>();
  auto out = rt::newEmptyMVar<bool>();
  auto t = rt::forkIO([=] {
    try {
      rt::takeMVar(m);
      rt::putMVar(out, false);
    } catch (const rt::BlockedIndefinitelyOnMVar&) {
      rt::putMVar(out, true);
    }
  });
  while (!rt::detail::isBlocked(t)) rt::yield();
  EXPECT_TRUE(rt::debugReportBlocked(t));
  EXPECT_TRUE(rt::takeMVar(out));
  EXPECT_FALSE(rt::debugReportBlocked(rt::myThreadId()));
}

// What f raises, shown ("" when it returns).
std::string mvarWaitOutcome(const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    return rt::displayException(rt::SomeException::current());
  }
  return "";
}

TEST_F(MVars, AWaitNobodyElseCanEndIsReportedWhenItBlocks) {
  // The cell's only handle is the blocked thread's own, and no other thread runs: on this thread,
  // and on another while this one waits for its report.
  struct Case {
    const char* name;
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"take of an empty cell", [] { (void)rt::newEmptyMVar<int>().take(); }},
      {"read of an empty cell", [] { (void)rt::newEmptyMVar<int>().read(); }},
      {"put into a full cell", [] { rt::newMVar(1).put(2); }},
  };
  const std::string report = "thread blocked indefinitely in an MVar operation";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectInAFreshProcess([&]() -> std::string {
      std::string here = mvarWaitOutcome(c.wait);
      if (here != report) return "on this thread: " + here;
      auto out = rt::newEmptyMVar<std::string>();
      rt::forkIO([out, &c] { out.put(mvarWaitOutcome(c.wait)); });
      std::string there = out.take();
      return there == report ? "" : "on another thread: " + there;
    });
  }
}

TEST_F(MVars, AWaitThroughABorrowedHandleIsNotReportedWhileTheLenderRuns) {
  expectInAFreshProcess([] {
    auto m = rt::newEmptyMVar<int>();
    rt::ThreadId me = rt::myThreadId();
    // m's one handle is this thread's; the other thread reaches it by reference.
    rt::forkIO([&m, me] {
      while (!rt::detail::isBlocked(me)) rt::yield();
      m.put(7);
    });
    int got = 0;
    std::string r = mvarWaitOutcome([&] { got = m.take(); });
    if (!r.empty()) return "reported: " + r;
    return got == 7 ? std::string() : "took " + std::to_string(got);
  });
}

TEST_F(MVars, AThreadTheRuntimeDoesNotKnowKeepsAWaitFromBeingReportedWhileItLives) {
  // The waiter holds the cell's only handle; a plain std::thread, unknown to rt until it acts,
  // either reaches that handle by reference and fills it, or merely lives for a while and ends.
  // Only once it is gone may the wait be reported.
  struct Case {
    const char* name;
    bool fills;
    const char* expected;  // the wait's outcome
  };
  const Case cases[] = {
      {"an outside thread fills the cell by reference", true, ""},
      {"an outside thread that ends without acting", false, "thread blocked indefinitely in an MVar operation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectInAFreshProcess([&]() -> std::string {
      auto m = rt::newEmptyMVar<int>();
      rt::ThreadId me = rt::myThreadId();
      std::thread outside([&m, me, fills = c.fills] {
        while (!rt::detail::isBlocked(me)) std::this_thread::yield();
        // Room for a report the wait must not get while this thread lives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (fills) rt::putMVar(m, 7);
      });
      int got = 0;
      std::string r = mvarWaitOutcome([&] { got = rt::takeMVar(m); });
      outside.join();
      if (r != c.expected) return "the wait gave \"" + r + "\"";
      return !c.fills || got == 7 ? std::string() : "took " + std::to_string(got);
    });
  }
}

TEST_F(MVars, ABlockedThreadIsReportedOnceTheOthersBlock) {
  // The taker blocks first; the report comes when the last running thread blocks too, on a cell
  // that is still reachable (the taker holds the other handle), and the taker's handler wakes it.
  expectInAFreshProcess([] {
    auto go = rt::newEmptyMVar<std::string>();
    auto t = rt::forkIO([go] { go.put(mvarWaitOutcome([] { (void)rt::newEmptyMVar<int>().take(); })); });
    while (!rt::detail::isBlocked(t)) rt::yield();
    std::string r = go.take();
    return r == "thread blocked indefinitely in an MVar operation" ? "" : "taker: " + r;
  });
}

}  // namespace
