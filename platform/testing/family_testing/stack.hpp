#pragma once
// Shared by the suites' tests: a test body run on a thread with a stack of a chosen size, as deep
// inputs must be read on the runtime's small stacks as well as on the main one.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <ctime>
#include <functional>

namespace family_testing {

/// Runs f on a new thread with a stack of stackBytes (0: here, on the calling thread's stack),
/// failing the test when it has not finished within two minutes.
inline void onStackOf(std::size_t stackBytes, const std::function<void()>& f) {
  if (stackBytes == 0) {
    f();
    return;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
  auto* job = new std::function<void()>(f);
  auto run = [](void* p) -> void* {
    auto* fn = static_cast<std::function<void()>*>(p);
    (*fn)();
    delete fn;
    return nullptr;
  };
  pthread_t t;
  ASSERT_EQ(pthread_create(&t, &attr, run, job), 0);
  pthread_attr_destroy(&attr);
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += 120;
  ASSERT_EQ(pthread_timedjoin_np(t, nullptr, &deadline), 0) << "the body did not finish within two minutes";
}

}  // namespace family_testing
