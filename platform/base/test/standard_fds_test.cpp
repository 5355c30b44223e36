#include "base/standard_fds.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each case closes standard numbers, so it runs in a fresh copy of the test program, which gives
// "" when all held and what went wrong otherwise.
void expectWithNumbersClosed(std::vector<int> numbers, const std::function<std::string()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Standard error may be among the numbers: the failure's text goes through a copy.
        const int err = ::fcntl(2, F_DUPFD_CLOEXEC, 100);
        ::alarm(60);  // a turn that never ends would hang the copy
        for (int fd : numbers) ::close(fd);
        const std::string failed = body();
        if (!failed.empty()) (void)!::write(err, failed.data(), failed.size());
        std::_Exit(failed.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

bool numberIsClosed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// What a closed number does: poll reports POLLNVAL, reads and writes fail with EBADF.
bool actsClosed(int fd) {
  pollfd p = {fd, POLLIN | POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1 || p.revents != POLLNVAL) return false;
  char c;
  const bool readFails = ::read(fd, &c, 1) < 0 && errno == EBADF;
  return readFails && ::write(fd, "x", 1) < 0 && errno == EBADF;
}

std::string stateOf(const std::vector<int>& numbers, bool closed, const char* when) {
  std::string failed;
  for (int fd : numbers)
    if (numberIsClosed(fd) != closed) failed += std::to_string(fd) + (closed ? " open " : " closed ") + when + "; ";
  return failed;
}

TEST(StandardFds, WhatIsMadeInAReservationNeverTakesAClosedStandardNumber) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const auto& numbers : cases) {
    SCOPED_TRACE("closed: " + ::testing::PrintToString(numbers));
    expectWithNumbersClosed(numbers, [numbers] {
      std::string failed;
      int made[2] = {-1, -1};
      {
        base::StandardFdsReserved reserved;
        if (::pipe2(made, O_CLOEXEC) != 0 || made[0] <= 2 || made[1] <= 2) failed += "a pipe took a standard number; ";
        for (int fd : numbers)
          if (!actsClosed(fd)) failed += std::to_string(fd) + " does not act closed in the reservation; ";
      }
      failed += stateOf(numbers, true, "after the reservation");
      int piped[2] = {-1, -1};
      if (base::ownPipe(piped, O_CLOEXEC) != 0 || piped[0] <= 2 || piped[1] <= 2) failed += "ownPipe took one; ";
      const int own = base::ownFd([] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); });
      if (own <= 2) failed += "ownFd took one; ";
      return failed + stateOf(numbers, true, "at the end");
    });
  }
}

TEST(StandardFds, TheProgramsOwnUseOfANumberDuringAReservationStands) {
  expectWithNumbersClosed({0, 1}, [] {
    std::string failed;
    int kept = -1, moved = -1, inherited = -1;
    {
      base::StandardFdsReserved reserved;
      // The program frees 0 (closing what it takes for closed) and opens its own file there.
      ::close(0);
      kept = ::open("/dev/null", O_RDONLY);
      // Then frees 1 for a moment: what a library makes there all the same moves above 2, as
      // inheritable as it was made.
      ::close(1);
      moved = base::ownFd([] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); });
      inherited = base::ownFd([] { return ::open("/dev/null", O_RDONLY); });
    }
    if (kept != 0 || numberIsClosed(0)) failed += "the program's file on 0 was closed; ";
    for (int fd : {moved, inherited})
      if (fd <= 2) failed += "ownFd left its descriptor on " + std::to_string(fd) + "; ";
    if (::fcntl(moved, F_GETFD) != FD_CLOEXEC) failed += "the move lost close-on-exec; ";
    if (::fcntl(inherited, F_GETFD) != 0) failed += "the move made an inheritable descriptor close-on-exec; ";
    return failed + stateOf({1}, true, "at the end");
  });
}

bool sameFile(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string linkOf(int fd) {
  char buf[256];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
  return n < 0 ? "closed" : std::string(buf, std::size_t(n));
}

// A call of the program's on a standard number, made by another thread while a reservation holds
// the turn: it waits for the turn to end, so it never meets a stand-in and never opens a hole that
// a library's descriptor could fill, and then acts as it would have on its own. A call on other
// numbers goes straight through.
TEST(StandardFds, TheProgramsCallsOnAStandardNumberWaitForTheReservationInProgress) {
  struct Case {
    const char* call;
    std::vector<int> closed;
    bool waits;
    std::function<int(int file)> run;  // file: the program's own, above 2
    std::function<std::string(int file, int result, int err)> after;
  };
  const auto closedNow = [](std::vector<int> numbers) { return stateOf(numbers, true, "after the call"); };
  const std::vector<Case> cases = {
      {"dup2 onto a closed 0",
       {0},
       true,
       [](int f) { return ::dup2(f, 0); },
       [](int f, int r, int) { return r == 0 && sameFile(0, f) ? "" : "0 holds " + linkOf(0); }},
      {"dup3 onto a closed 1",
       {1},
       true,
       [](int f) { return ::dup3(f, 1, O_CLOEXEC); },
       [](int f, int r, int) {
         return r == 1 && sameFile(1, f) && ::fcntl(1, F_GETFD) == FD_CLOEXEC ? "" : "1 holds " + linkOf(1);
       }},
      {"dup2 of a closed 0",
       {0},
       true,
       [](int) { return ::dup2(0, 50); },
       [](int, int r, int err) {
         return r == -1 && err == EBADF && numberIsClosed(50) ? "" : "the copy took " + linkOf(50);
       }},
      {"close of an open 1",
       {},
       true,
       [](int) { return ::close(1); },
       [closedNow](int, int r, int) { return (r == 0 ? "" : "close failed; ") + closedNow({1}); }},
      {"close_range over 0-2, 1 closed",
       {1},
       true,
       [](int) { return ::close_range(0, 2, 0); },
       [closedNow](int, int r, int) {
         return (r == 0 ? "" : "close_range failed; ") + closedNow({0, 1, 2});
       }},
      {"dup2 and close above 2",
       {0},
       false,
       [](int f) { return ::close(::dup2(f, 60)); },
       [](int, int r, int) { return r == 0 && numberIsClosed(60) ? "" : "60 holds " + linkOf(60); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    expectWithNumbersClosed(c.closed, [&c] {
      std::string failed;
      const int file = base::ownFd([] { return ::memfd_create("the program's", MFD_CLOEXEC); });
      std::atomic<bool> done{false};
      int result = 0, err = 0, made = -1;
      std::thread program;
      {
        base::StandardFdsReserved reserved;
        program = std::thread([&] {
          result = c.run(file);
          err = errno;
          done = true;
        });
        // A call that waits must still be waiting after a while; one that does not, done in time.
        const auto until =
            std::chrono::steady_clock::now() + (c.waits ? std::chrono::milliseconds(100) : std::chrono::seconds(30));
        while (!done && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (done != !c.waits) failed += c.waits ? "it did not wait for the reservation; " : "it waited; ";
        // What a library makes meanwhile is its own, whatever the call does to the numbers.
        made = base_above_standard_fd(::eventfd(0, EFD_CLOEXEC));
      }
      program.join();
      if (made <= 2 || linkOf(made) != "anon_inode:[eventfd]")
        failed += "the library's descriptor is " + linkOf(made) + "; ";
      return failed + c.after(file, result, err);
    });
  }
}

TEST(StandardFds, ReservationsNestTakeTurnsAndKeepErrno) {
  expectWithNumbersClosed({0}, [] {
    std::string failed;
    base_reserve_standard_fds();
    {
      base::StandardFdsReserved inner;  // the same thread: counted, no wait for its own turn
    }
    if (numberIsClosed(0)) failed += "the inner release took the outer's stand-in; ";
    // Another thread's copy waits for this turn to end, and so finds 0 closed, not a stand-in.
    int copy = 0, copyErr = 0;
    std::thread other([&] {
      copy = base::copyStandardFd(0);
      copyErr = errno;
    });
    ::close(0);  // the program's own close of what it takes for closed: the release finds no stand-in
    errno = ENOENT;
    base_release_standard_fds();
    if (errno != ENOENT) failed += "the release changed errno; ";
    other.join();
    if (copy != -1 || copyErr != EBADF) failed += "the copy met a stand-in; ";
    return failed + stateOf({0}, true, "at the end");
  });
}

TEST(StandardFds, AForkWaitsForTheReservationInProgress) {
  expectWithNumbersClosed({0}, [] {
    int status = -1;
    std::mutex m;
    std::condition_variable cv;
    bool forked = false;
    std::thread forker;
    {
      base::StandardFdsReserved reserved;
      forker = std::thread([&] {
        const pid_t child = ::fork();
        // Born with 0 closed, and free to reserve (the turn is not left taken in the child).
        if (child == 0) ::_exit(numberIsClosed(0) && base::ownFd([] { return ::dup(2); }) > 2 ? 0 : 1);
        {
          std::lock_guard<std::mutex> g(m);
          forked = true;
        }
        cv.notify_one();
        ::waitpid(child, &status, 0);
      });
      // The fork waits for this reservation: give it the time to come that far (a fork that does
      // not wait ends this wait early, with its child born holding the stand-in).
      std::unique_lock<std::mutex> g(m);
      cv.wait_for(g, std::chrono::milliseconds(200), [&] { return forked; });
    }
    forker.join();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "the child was born inside the reservation; ";
  });
}

}  // namespace
