// The broken-pipe filter, forked readers and the display of command lines.
#include "process/internals.hpp"

#include <gtest/gtest.h>

#include "process/spawn.h"
#include "rt/mvar.hpp"
#include "support.hpp"

using namespace process;

// Checks the internals against real pipes, threads and child processes, going by returned values
// and exception types. The pipe test closes the read end first so that the write has to fail. In
// the forked-reader tests the reader and the body signal each other through shared variables,
// which makes the order of events certain before a failure is raised. The last test starts a probe
// child per case and reaps it by its raw pid.
TEST(IgnoreSigPipe, OnlyABrokenPipeIsSwallowed) {
  auto pipe = createPipe();
  const rt::Handle r = pipe.first, w = pipe.second;
  rt::hClose(r);
  EXPECT_NO_THROW(ignoreSigPipe([&] {
    // The text may still sit in the handle's buffer after this call, so the flush that follows is
    // needed to push it at the closed pipe inside the filter.
    rt::hPutStr(w, std::u32string(100000, U'x'));
    rt::hFlush(w);
  }));
  // Each case misses part of the pattern: the first has neither the type nor the errno, the second
  // has ResourceVanished without EPIPE, the third EPIPE without ResourceVanished. All must pass
  // through the filter.
  const base::IOError cases[] = {
      base::IOError(base::IOErrorType::PermissionDenied, "op", "", std::nullopt, EACCES),
      base::IOError(base::IOErrorType::ResourceVanished, "op", "", std::nullopt, ECONNRESET),
      base::IOError(base::IOErrorType::OtherError, "op", "", std::nullopt, EPIPE),
  };
  for (const auto& e : cases) EXPECT_THROW(ignoreSigPipe([&] { throw e; }), base::IOError);
  EXPECT_THROW(ignoreSigPipe([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(WithForkWait, ResultsAndFailuresOfBothSides) {
  int got = withForkWait([] {},
                         [](const std::function<void()>& wait) {
                           wait();
                           return 7;
                         });
  EXPECT_EQ(got, 7);
  EXPECT_THROW(
      withForkWait([] { throw std::runtime_error("reader"); }, [](const std::function<void()>& wait) { wait(); }),
      std::runtime_error);
  // A failing body kills the reader, which is blocked for good otherwise.
  rt::MVar<int> never, started, killed;
  EXPECT_THROW(withForkWait(
                   [never, started, killed] {
                     try {
                       started.put(1);
                       never.take();
                     } catch (...) {
                       if (rt::fromException<rt::ThreadKilled>(rt::SomeException::current())) killed.put(1);
                       throw;
                     }
                   },
                   [started](const std::function<void()>&) {
                     // Waits until the reader is inside its try block; a kill that came earlier
                     // would miss the handler that fills `killed`.
                     started.take();
                     throw std::logic_error("body");
                   }),
               std::logic_error);
  // Blocks until the reader's handler has run, so the check does not race with the kill.
  EXPECT_EQ(killed.take(), 1);
}

TEST(ShowCommandForUser, QuotesOnlyWhatNeedsIt) {
  const std::pair<std::vector<std::u32string>, std::u32string> cases[] = {
      {{U"-l", U"a b"}, U"ls -l 'a b'"},
      {{U""}, U"ls ''"},
      {{}, U"ls"},
      {{U"it's"}, U"ls 'it'\\''s'"},
  };
  for (const auto& [args, want] : cases) EXPECT_EQ(showCommandForUser(U"ls", args), want);
  EXPECT_EQ(translate(U"a b"), U"'a b'");
}

TEST(RunGenProcess, DelegatesOnlyWithBothDefaultHandlers) {
  struct Case {
    std::optional<std::int64_t> i, q;
    bool delegated;
  };
  // An absent value is not the same as -1: delegation needs -1 on both sides.
  const Case cases[] = {{-1, -1, true}, {-1, 0, false}, {std::nullopt, -1, false}, {std::nullopt, std::nullopt, false}};
  for (const auto& c : cases) {
    auto [in, out, err, ph] = runGenProcess_("t", CreateProcess(RawCommand{process_test::probe, {}}), c.i, c.q);
    EXPECT_EQ(ph.mb_delegate_ctlc, c.delegated);
    std::int32_t code;
    ::waitForProcess(std::get<OpenHandle>(ph.phandle.read()).phdlProcessHandle, &code);
    // Gives back the delegation this start took, so the next case begins without one.
    if (c.delegated) stopDelegateControlC();
  }
}
