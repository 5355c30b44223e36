#pragma once
// Shared by the suites of the runtime and of what runs on it: a bound for waits the runtime must
// see as blocked, and a test body run in a fresh copy of the test program.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "rt/detail/block.hpp"

/// Ends the test program when the scope has not ended within `seconds`. The bound for waits that
/// the runtime must see as blocked: a thread waiting with a deadline counts as running, so the test
/// cannot wait that way itself. The watchdog is a bystander, which the runtime accounts for.
class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : thread_([this, seconds] {
          rt::detail::countAsBystander();
          std::unique_lock<std::mutex> g(m_);
          if (!cv_.wait_for(g, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fputs("timed out\n", stderr);
            std::abort();
          }
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> g(m_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

/// Runs body in a fresh copy of the test program, where no thread of an earlier test is left (a
/// thread the runtime counts as running keeps it from reporting a blocked one), and expects it to
/// give "" (anything else is the failure's text). A hang ends the copy after 30 s.
inline void expectInAFreshProcess(const std::function<std::string()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Watchdog bound(30);
        std::string failed = body();
        if (!failed.empty()) std::fprintf(stderr, "%s\n", failed.c_str());
        std::fflush(stderr);
        std::_Exit(failed.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
