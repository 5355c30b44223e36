// With standard input and output closed, the descriptors the library makes (a child's pipes and
// error pipe, the pidfd of a wait, a pipe asked for) never take their numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "base/standard_fds.h"
#include "process/interface.hpp"
#include "process/internals.hpp"
#include "support.hpp"

using namespace process;
using namespace process_test;

// UndefinedBehaviorSanitizer checks an object it meets for the first time by writing it to a pipe
// of its own, made with pipe(2) and unreserved: with 0 closed it lands there for a moment, and a
// read of standard input then meets it as the program's own descriptor, which it is. In these
// tests that pipe is made as the libraries make theirs, so that what 0 and 1 hold stays the test's.
extern "C" int pipe(int fds[2]) { return base_own_pipe2(fds, 0); }

namespace {

std::string stdinFailure() {
  try {
    (void)rt::hGetLine(rt::stdin_());
  } catch (const base::IOError& e) {
    return e.what() == std::string("<stdin>: hGetLine: invalid argument (Bad file descriptor)") ? "" : e.what();
  }
  return "a line was read";
}

std::string closedStreamsFailure() {
  ::close(0);
  ::close(1);
  std::string failed;
  auto record = proc(probe, {U"fds"});  // standard input inherited, closed
  record.std_out = CreatePipe{};
  auto [in, out, err, ph] = createProcess(record);
  Watchdog dog;
  if (auto pid = getPid(ph)) dog.watch(*pid);
  // The end of the child's output we read is no standard number: standard input reads nothing.
  if (auto why = stdinFailure(); !why.empty()) failed += "standard input with the child's pipe open: " + why + "; ";
  std::istringstream fds(readAll(*out));
  for (std::string fd; fds >> fd;)
    if (fd == "0") failed += "the child inherited a descriptor as standard input; ";
  if (waitForProcess(ph) != rt::ExitSuccess() || dog.fired()) failed += "the child failed; ";
  const auto [r, w] = createPipeFd();
  if (r <= 2 || w <= 2) failed += "createPipeFd gave " + std::to_string(r) + ", " + std::to_string(w) + "; ";
  if (auto why = stdinFailure(); !why.empty()) failed += "standard input at the end: " + why + "; ";
  return failed;
}

TEST(ClosedStandardStreams, WhatTheLibraryMakesStaysOffTheirNumbers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string failed = closedStreamsFailure();
        if (!failed.empty()) std::fprintf(stderr, "%s\n", failed.c_str());
        std::fflush(stderr);
        std::_Exit(failed.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
