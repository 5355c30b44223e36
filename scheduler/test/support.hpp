#pragma once
// Shared by the scheduler's tests: every test that starts workers ends with none of them left.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "family_testing/watchdog.hpp"
#include "rt/detail/block.hpp"
#include "rt/exception.hpp"

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { base_ = rt::detail::liveThreads(); }
  void TearDown() override { rt::detail::awaitLiveThreadsAtMost(base_); }
  int base_ = 0;
};

/// The message of what f raises ("" when it raises nothing).
template <class F>
std::string raised(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}
