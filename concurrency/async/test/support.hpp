#pragma once
// Shared by async's tests: every test ends with the threads it started gone.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "base/exception.hpp"
#include "family_testing/watchdog.hpp"
#include "rt/detail/block.hpp"
#include "rt/exception.hpp"

class AsyncTest : public ::testing::Test {
 protected:
  void SetUp() override { base_ = rt::detail::liveThreads(); }
  void TearDown() override { rt::detail::awaitLiveThreadsAtMost(base_); }
  int base_ = 0;
};

/// The exception the tests raise, carrying only its message.
struct Boom : base::Exception {
  explicit Boom(std::string m) : base::Exception(std::move(m)) {}
};

/// The text of what f raises ("" when it raises nothing).
template <class F>
std::string raised(F&& f) {
  try {
    f();
  } catch (...) {
    return rt::SomeException::current().displayException();
  }
  return "";
}
