#include "rt/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <functional>
#include <future>
#include <vector>

#include "fixture.hpp"

namespace {

using rt::MaskingState;

using Threads = RtTest;

TEST_F(Threads, IdentityIsStableAndDistinct) {
  rt::ThreadId me = rt::myThreadId();
  EXPECT_EQ(me, rt::myThreadId());
  std::promise<rt::ThreadId> seen;
  rt::ThreadId child = rt::forkIO([&] { seen.set_value(rt::myThreadId()); });
  rt::ThreadId inside = seen.get_future().get();
  EXPECT_EQ(child, inside);
  EXPECT_NE(child, me);
  EXPECT_NE(child.number(), me.number());
  EXPECT_EQ(base::show(child), "ThreadId " + std::to_string(child.number()));
  EXPECT_EQ(base::showPrec(11, child), "(ThreadId " + std::to_string(child.number()) + ")");
  EXPECT_EQ(base::hash(child), base::hash(inside));
  EXPECT_TRUE((me < child) != (child < me));
}

TEST_F(Threads, ForeignThreadGetsIdentityOnFirstUse) {
  std::uint64_t a = 0, b = 0;
  std::thread t([&] {
    a = rt::myThreadId().number();
    b = rt::myThreadId().number();
  });
  t.join();
  EXPECT_EQ(a, b);
  EXPECT_NE(a, rt::myThreadId().number());
}

TEST_F(Threads, ChildInheritsMaskingState) {
  for (auto s : {MaskingState::Unmasked, MaskingState::MaskedInterruptible, MaskingState::MaskedUninterruptible}) {
    std::promise<MaskingState> got;
    rt::detail::MaskScope scope(s);
    rt::forkIO([&] { got.set_value(rt::getMaskingState()); });
    EXPECT_EQ(got.get_future().get(), s);
  }
  std::promise<MaskingState> unmasked;
  rt::mask_(
      [&] { rt::forkIOWithUnmask([&](rt::Restore u) { u([&] { unmasked.set_value(rt::getMaskingState()); }); }); });
  EXPECT_EQ(unmasked.get_future().get(), MaskingState::Unmasked);
}

TEST_F(Threads, MaskAndRestore) {
  EXPECT_EQ(rt::getMaskingState(), MaskingState::Unmasked);
  rt::mask([](rt::Restore restore) {
    EXPECT_EQ(rt::getMaskingState(), MaskingState::MaskedInterruptible);
    restore([] { EXPECT_EQ(rt::getMaskingState(), MaskingState::Unmasked); });
    rt::uninterruptibleMask([](rt::Restore r2) {
      EXPECT_EQ(rt::getMaskingState(), MaskingState::MaskedUninterruptible);
      r2([] { EXPECT_EQ(rt::getMaskingState(), MaskingState::MaskedInterruptible); });
      // mask inside an uninterruptible mask keeps it
      rt::mask([](rt::Restore r3) {
        EXPECT_EQ(rt::getMaskingState(), MaskingState::MaskedUninterruptible);
        EXPECT_EQ(r3.state(), MaskingState::MaskedUninterruptible);
      });
    });
  });
  EXPECT_THROW(rt::mask_([] { throw 1; }), int);
  EXPECT_EQ(rt::getMaskingState(), MaskingState::Unmasked);
}

TEST_F(Threads, KillInterruptsAnEndlessDelay) {
  std::promise<void> started;
  std::promise<bool> killed;
  auto t = rt::forkIO([&] {
    try {
      started.set_value();
      rt::threadDelay(INT64_MAX);
    } catch (...) {
      killed.set_value(rt::fromException<rt::ThreadKilled>(rt::SomeException::current()).has_value());
      throw;
    }
  });
  started.get_future().wait();
  rt::killThread(t);
  EXPECT_TRUE(killed.get_future().get());
  // to an ended thread: returns at once
  rt::detail::awaitLiveThreadsAtMost(base_);
  rt::killThread(t);
}

TEST_F(Threads, ThrowToSelfRaisesAtOnceEvenMasked) {
  rt::uninterruptibleMask_([] { EXPECT_THROW(rt::throwTo(rt::myThreadId(), base::ErrorCall("x")), base::ErrorCall); });
}

TEST_F(Threads, UninterruptiblyMaskedDelayIsNotInterrupted) {
  std::promise<void> started;
  std::atomic<bool> finished{false};
  std::promise<bool> sawKill;
  auto t = rt::forkIO([&] {
    try {
      rt::uninterruptibleMask_([&] {
        started.set_value();
        rt::threadDelay(20000);
        finished = true;
      });
    } catch (...) {
      sawKill.set_value(finished.load());
    }
  });
  started.get_future().wait();
  rt::killThread(t);  // returns only once raised: after the delay and the unmask
  EXPECT_TRUE(sawKill.get_future().get());
}

TEST_F(Threads, TenThousandAtOnce) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer keeps about 1 MiB of its own per thread: ten thousand would take 10 GiB.
  constexpr int kThreads = 2000;
#else
  constexpr int kThreads = 10000;
#endif
  std::atomic<int> arrived{0};
  std::promise<void> allIn;
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  for (int i = 0; i < kThreads; ++i)
    rt::forkIO([&, go] {
      if (arrived.fetch_add(1) + 1 == kThreads) allIn.set_value();
      go.wait();
    });
  allIn.get_future().wait();
  EXPECT_GE(rt::detail::liveThreads(), kThreads);
  release.set_value();
}

TEST_F(Threads, ForkOnPinsModuloTheCount) {
  int n = rt::getNumCapabilities();
  EXPECT_GE(n, 1);
  std::promise<void> done;
  auto t = rt::forkOn(n + 1, [&] { done.set_value(); });
  done.get_future().wait();
  EXPECT_EQ(rt::threadCapability(t), std::make_pair(1 % n, true));
  EXPECT_EQ(rt::threadCapability(rt::myThreadId()).second, false);
  EXPECT_THROW(rt::setNumCapabilities(0), base::ErrorCall);
}

// An OS thread whose rt thread has ended may run the next spawn: what the ended one changed in its
// thread must not reach the new one, which starts as a fresh thread of its creator would.
TEST_F(Threads, ASpawnStartsAsAFreshThreadWhateverRanBefore) {
  struct Case {
    const char* what;
    std::function<void()> spoil;     // run in a thread that then ends
    std::function<bool()> asParent;  // in the next thread: true when it matches its creator's
  };
  auto blockedUsr2 = [] {
    sigset_t s;
    pthread_sigmask(SIG_SETMASK, nullptr, &s);
    return sigismember(&s, SIGUSR2) == 1;
  };
  auto cpuCount = [] {
    cpu_set_t s;
    CPU_ZERO(&s);
    sched_getaffinity(0, sizeof s, &s);
    return CPU_COUNT(&s);
  };
  const bool parentBlocks = blockedUsr2();
  const int parentRounding = std::fegetround();
  const int parentCpus = cpuCount();
  const Case cases[] = {
      {"signal mask",
       [] {
         sigset_t s;
         sigemptyset(&s);
         sigaddset(&s, SIGUSR2);
         pthread_sigmask(SIG_BLOCK, &s, nullptr);
       },
       [&] { return blockedUsr2() == parentBlocks; }},
      {"rounding mode", [] { std::fesetround(FE_UPWARD); }, [&] { return std::fegetround() == parentRounding; }},
      {"affinity of a pinned thread", {}, [&] { return cpuCount() == parentCpus; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 20; ++round) {
      std::promise<void> spoiled;
      if (c.spoil)
        rt::forkIO([&] {
          c.spoil();
          spoiled.set_value();
        });
      else
        rt::forkOn(0, [&] { spoiled.set_value(); });
      spoiled.get_future().wait();
      rt::detail::awaitLiveThreadsAtMost(base_);
      std::promise<bool> same;
      rt::forkIO([&] { same.set_value(c.asParent()); });
      EXPECT_TRUE(same.get_future().get()) << "round " << round;
    }
  }
}

// A pinned thread that ended waits for the next spawn pinned to its CPU: each pinned spawn still
// runs on its own capability's CPU alone, whichever pinned threads ended before it.
TEST_F(Threads, APinnedSpawnRunsOnItsOwnCpuWhateverRanBefore) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> cpus;
  for (int i = 0; i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &mine)) cpus.push_back(i);
  const int n = rt::getNumCapabilities();
  // Capability sequences: the same one again, then others after it.
  const std::vector<int> caps = {0, 0, 1, 0, n - 1, 1, 1, n, 0};
  for (int round = 0; round < 5; ++round)
    for (int cap : caps) {
      SCOPED_TRACE("capability " + std::to_string(cap) + ", round " + std::to_string(round));
      std::promise<std::vector<int>> seen;
      rt::forkOn(cap, [&] {
        cpu_set_t s;
        CPU_ZERO(&s);
        sched_getaffinity(0, sizeof s, &s);
        std::vector<int> on;
        for (int i = 0; i < CPU_SETSIZE; ++i)
          if (CPU_ISSET(i, &s)) on.push_back(i);
        seen.set_value(on);
      });
      const int expected = cpus[static_cast<std::size_t>(cap % n) % cpus.size()];
      EXPECT_EQ(seen.get_future().get(), std::vector<int>{expected});
      rt::detail::awaitLiveThreadsAtMost(base_);
    }
}

// The threads waiting for a spawn are the parent's: a child of fork has none of them.
TEST_F(Threads, AForkedChildSpawnsThreadsOfItsOwn) {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
  GTEST_SKIP() << "ThreadSanitizer ends a forked child that starts threads";
#endif
#endif
  for (int i = 0; i < 4; ++i) rt::forkIO([] {});
  rt::detail::awaitLiveThreadsAtMost(base_);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);  // a spawn handed to a thread that is not there would wait for ever
    std::promise<int> ran;
    rt::forkIO([&] { ran.set_value(7); });
    ::_exit(ran.get_future().get() == 7 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
