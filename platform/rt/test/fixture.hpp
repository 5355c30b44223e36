#pragma once
// Shared by the runtime's tests: every test ends with no rt thread of its own left running.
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

class RtTest : public ::testing::Test {
 protected:
  void SetUp() override { base_ = rt::detail::liveThreads(); }
  void TearDown() override { rt::detail::awaitLiveThreadsAtMost(base_); }
  int base_ = 0;
};
