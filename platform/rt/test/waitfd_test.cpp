/*
 * Checks waiting on a pipe descriptor: readiness, a deadline, and a kill arriving with and without
 * a mask. Forked threads do the waiting or writing and report through an MVar, which the test
 * takes before its Pipe closes the descriptors.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture.hpp"
#include "rt/detail/block.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"

namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  int fd[2];
};

using WaitFd = RtTest;

TEST_F(WaitFd, ReturnsWhenReadyOrAtTheDeadline) {
  Pipe p;
  // Nothing has been written and the write end is open, so only the deadline can end this wait,
  // giving 0.
  EXPECT_EQ(rt::detail::waitFd(p.fd[0], POLLIN, rt::detail::deadlineAfter(1000)), 0);
  EXPECT_NE(rt::detail::waitFd(p.fd[1], POLLOUT) & POLLOUT, 0);
  auto wrote = rt::newEmptyMVar<int>();
  rt::forkIO([w = p.fd[1], wrote] { rt::putMVar(wrote, static_cast<int>(::write(w, "x", 1))); });
  EXPECT_NE(rt::detail::waitFd(p.fd[0], POLLIN) & POLLIN, 0);
  EXPECT_EQ(rt::takeMVar(wrote), 1);  // the writer is done with the pipe before it closes
}

TEST_F(WaitFd, StressThrowToDuringFdWaits) {
  // Half the waiters are killed, the others see data; every one reports exactly once.
  constexpr int kRounds = 100;
  for (int i = 0; i < kRounds; ++i) {
    Pipe p;
    auto out = rt::newEmptyMVar<std::string>();
    auto t = rt::forkIO([=, r = p.fd[0]] {
      std::string what = "ready";
      try {
        rt::detail::waitFd(r, POLLIN);
      } catch (...) {
        what = rt::displayException(rt::SomeException::current());
      }
      rt::uninterruptibleMask_([&] { rt::putMVar(out, what); });
    });
    // Odd rounds write nothing, so only the kill can end the wait. Neither branch first waits for
    // t to block, so the timing varies.
    if (i % 2) {
      rt::killThread(t);
      EXPECT_EQ(rt::takeMVar(out), "thread killed");
    } else {
      EXPECT_EQ(::write(p.fd[1], "x", 1), 1);
      EXPECT_EQ(rt::takeMVar(out), "ready");
    }
  }
}

TEST_F(WaitFd, MaskedUninterruptiblyWaitsOn) {
  Pipe p;
  auto out = rt::newEmptyMVar<std::string>();
  auto t = rt::forkIO([=, r = p.fd[0]] {
    try {
      rt::uninterruptibleMask_([&] { rt::detail::waitFd(r, POLLIN); });
      rt::putMVar(out, std::string("not killed"));
    } catch (...) {
      rt::putMVar(out, std::string("killed after the wait"));
    }
  });
  while (!rt::detail::isBlocked(t)) rt::yield();
  // killThread returns only once the exception is raised, which the mask delays until the byte
  // arrives; called here directly, it would block before the write below.
  auto killer = rt::forkIO([=] { rt::killThread(t); });
  while (!rt::detail::isBlocked(killer)) rt::yield();
  EXPECT_EQ(::write(p.fd[1], "x", 1), 1);
  EXPECT_EQ(rt::takeMVar(out), "killed after the wait");
}

}  // namespace
