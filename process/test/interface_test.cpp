// Creation by name, waiting and polling, termination and cleanup, run-to-completion and capture.
#include "process/interface.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "rt/exception.hpp"
#include "rt/mvar.hpp"
#include "rt/thread.hpp"
#include "support.hpp"

using namespace process;
using namespace process_test;

namespace {

// Waits for the child under a watchdog.
rt::ExitCode waitBounded(const ProcessHandle& ph) {
  Watchdog dog;
  if (auto pid = getPid(ph)) dog.watch(*pid);
  auto code = waitForProcess(ph);
  EXPECT_FALSE(dog.fired());
  return code;
}

std::string ioOperation(const std::function<void()>& f) {
  try {
    f();
  } catch (const base::IOError& e) {
    return e.operation();
  }
  return "(nothing raised)";
}

}  // namespace

TEST(Proc, DefaultsAndShell) {
  auto p = proc(U"ls", {U"-l"});
  EXPECT_EQ(p.cmdspec, CmdSpec(RawCommand{U"ls", {U"-l"}}));
  EXPECT_EQ(p, CreateProcess(RawCommand{U"ls", {U"-l"}}));
  EXPECT_EQ(shell(U"a b").cmdspec, CmdSpec(ShellCommand{U"a b"}));
}

TEST(WaitForProcess, ExitCodesAreCached) {
  struct Case {
    std::vector<std::u32string> args;
    int code;
  };
  const Case cases[] = {{{U"exit", U"0"}, 0}, {{U"exit", U"3"}, 3}, {{U"kill", U"9"}, -9}};
  for (const auto& c : cases) {
    auto ph = spawnProcess(probe, c.args);
    EXPECT_EQ(waitBounded(ph), rt::ExitCode(c.code));
    EXPECT_EQ(waitForProcess(ph), rt::ExitCode(c.code));
    EXPECT_EQ(getProcessExitCode(ph), rt::ExitCode(c.code));
    EXPECT_FALSE(getPid(ph));
    EXPECT_NO_THROW(terminateProcess(ph));
  }
}

TEST(WaitForProcess, PollDuringAnotherThreadsWait) {
  Watchdog dog;
  auto ph = spawnProcess(probe, {U"sleep"});
  dog.watch(*getPid(ph));
  EXPECT_EQ(getProcessExitCode(ph), std::nullopt);
  rt::MVar<rt::ExitCode> done;
  rt::forkIO([ph, done] { done.put(waitForProcess(ph)); });
  // The waiter holds the wait lock from now until the child ends.
  while (!ph.waitpidLock.isEmpty()) rt::yield();
  EXPECT_EQ(getProcessExitCode(ph), std::nullopt);
  terminateProcess(ph);
  EXPECT_EQ(done.take(), rt::ExitCode(-SIGTERM));
  EXPECT_EQ(waitForProcess(ph), rt::ExitCode(-SIGTERM));
}

TEST(WaitForProcess, AnInterruptedWaitCanBeResumed) {
  Watchdog dog;
  auto ph = spawnProcess(probe, {U"sleep"});
  const pid_t pid = *getPid(ph);
  dog.watch(pid);
  rt::MVar<bool> outcome;
  auto waiter = rt::forkIO([ph, outcome] {
    try {
      waitForProcess(ph);
      outcome.put(false);
    } catch (...) {
      outcome.put(rt::fromException<rt::ThreadKilled>(rt::SomeException::current()).has_value());
    }
  });
  while (!ph.waitpidLock.isEmpty()) rt::yield();
  rt::killThread(waiter);
  EXPECT_TRUE(outcome.take());
  EXPECT_FALSE(ph.waitpidLock.isEmpty());  // the token is back
  EXPECT_EQ(getPid(ph), pid);              // and the child still open
  ::kill(pid, SIGKILL);
  EXPECT_EQ(waitForProcess(ph), rt::ExitCode(-9));
}

TEST(CreateProcess, ClosesPassedHandlesAfterAStartOnly) {
  const int fd = ::open("/dev/null", O_WRONLY);
  auto h = rt::mkFdHandle(fd, "null", rt::IOMode::WriteMode);
  auto record = proc(probe, {U"exit", U"0"});
  record.std_out = UseHandle{h};
  record.std_err = UseHandle{rt::stderr_()};
  auto failing = record;
  failing.cmdspec = RawCommand{U"/nonexistent", {}};
  EXPECT_EQ(ioOperation([&] { createProcess(failing); }), "createProcess: execvp");
  EXPECT_TRUE(rt::hIsOpen(h));
  auto created = createProcess(record);
  EXPECT_TRUE(rt::hIsClosed(h));
  EXPECT_TRUE(rt::hIsOpen(rt::stderr_()));
  EXPECT_EQ(waitBounded(std::get<3>(created)), rt::ExitSuccess());
}

TEST(CreateProcess, OperationNamesInErrors) {
  const std::u32string missing = U"/nonexistent/program";
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { spawnProcess(missing, {}); }, "spawnProcess: execvp"},
      {[&] { runProcess(missing, {}, std::nullopt, Environment{}, std::nullopt, std::nullopt, std::nullopt); },
       "runProcess: execvpe"},
      {[&] { runInteractiveProcess(missing, {}, std::nullopt, std::nullopt); }, "runInteractiveProcess: execvp"},
      {[&] { callProcess(missing, {}); }, "callProcess: execvp"},
      {[&] { rawSystem(missing, {}); }, "rawSystem: execvp"},
      {[&] { readProcess(missing, {}, U""); }, "readCreateProcess: execvp"},
      {[&] { readProcessWithExitCode(missing, {}, ""); }, "readCreateProcessWithExitCode: execvp"},
  };
  for (const auto& [f, op] : cases) EXPECT_EQ(ioOperation(f), op);
  EXPECT_TRUE(noChildren());
}

TEST(RunToCompletion, FailedProcessError) {
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { callCommand(U"exit 2"); }, "callCommand: exit 2 (exit 2)"},
      {[] { callCommand(U"kill -9 $$"); }, "callCommand: kill -9 $$ (exit -9)"},
      {[] {
         callProcess(probe, {U"exit", U"2"});
       },
       "callProcess: " + base::toUtf8(probe) + " \"exit\" \"2\" (exit 2)"},
      {[] {
         readProcess(U"sh", {U"-c", U"exit 1"}, U"");
       },
       "readCreateProcess: sh \"-c\" \"exit 1\" (exit 1)"},
  };
  for (const auto& [f, op] : cases) EXPECT_EQ(ioOperation(f), op);
  EXPECT_NO_THROW(callProcess(probe, {U"exit", U"0"}));
  try {
    failedProcessError("callProcess", U"ls", {U"-l", U"a b"}, 2);
  } catch (const base::IOError& e) {
    EXPECT_EQ(e.operation(), "callProcess: ls \"-l\" \"a b\" (exit 2)");
    EXPECT_EQ(e.type(), base::IOErrorType::OtherError);
    EXPECT_EQ(e.description(), "");
    EXPECT_EQ(e.path(), std::nullopt);
  }
}

TEST(RunToCompletion, SystemAndRawSystem) {
  EXPECT_EQ(system(U"exit 5"), rt::ExitCode(5));
  EXPECT_EQ(rawSystem(probe, {U"exit", U"0"}), rt::ExitSuccess());
  try {
    system(U"");
    ADD_FAILURE();
  } catch (const base::IOError& e) {
    EXPECT_EQ(e.type(), base::IOErrorType::InvalidArgument);
    EXPECT_EQ(e.operation(), "system");
    EXPECT_EQ(e.description(), "null command");
  }
  EXPECT_EXIT(([] {
                bool interrupted = false;
                try {
                  system(U"kill -INT $$");
                } catch (const rt::UserInterrupt&) {
                  interrupted = true;
                }
                struct sigaction sa {};
                ::sigaction(SIGINT, nullptr, &sa);
                ::_exit(interrupted && sa.sa_handler == SIG_DFL ? 0 : 1);
              }()),
              ::testing::ExitedWithCode(0), "");
}

TEST(CleanupProcess, WithCreateProcessTerminatesAndReaps) {
  ProcessHandle kept = withCreateProcess(
      proc(probe, {U"sleep"}), [](const auto&, const auto&, const auto&, const ProcessHandle& ph) { return ph; });
  Watchdog dog;
  if (auto pid = getPid(kept)) dog.watch(*pid);
  // The background reaper holds the wait lock until the child ended; the state then says so.
  while (getPid(kept)) rt::yield();
  EXPECT_EQ(waitForProcess(kept), rt::ExitCode(-SIGTERM));
  EXPECT_FALSE(dog.fired());
}

TEST(ReadProcess, CapturesBothStreamsAndTheCode) {
  auto [code, out, err] = readCreateProcessWithExitCode(shell(U"echo out; echo err >&2; exit 3"), U"");
  EXPECT_EQ(code, rt::ExitCode(3));
  EXPECT_EQ(out, U"out\n");
  EXPECT_EQ(err, U"err\n");
  EXPECT_EQ(readProcess(probe, {U"cat"}, U"h\u00e9llo\n"), U"h\u00e9llo\n");
  EXPECT_EQ(readProcess(probe, {U"cat"}, std::string("h\xc3\xa9llo")), "h\xc3\xa9llo");
  EXPECT_EQ(readProcess(probe, {U"count"}, U""), U"0\n");
}

TEST(ReadProcess, LargeOutputBeforeInputAndEarlyExit) {
  Watchdog dog;
  // More than even a widened pipe holds, each way.
  const std::string big(4 << 20, 'y');
  // The child writes it all before reading: the readers must drain while the input is written.
  auto [code, out, err] = readProcessWithExitCode(probe, {U"flood", U"4194304", U"count"}, big);
  EXPECT_EQ(code, rt::ExitSuccess());
  EXPECT_EQ(out, std::string(4 << 20, 'x') + "4194304\n");
  // A child that never reads: the broken pipe is ignored.
  auto [code2, out2, err2] = readProcessWithExitCode(probe, {U"echo", U"bye"}, big);
  EXPECT_EQ(code2, rt::ExitSuccess());
  EXPECT_EQ(out2, "bye\n");
  // The feed's own SIGPIPE is neither left pending nor left blocked.
  sigset_t pending, mask;
  sigemptyset(&pending);
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGPIPE));
}

TEST(ReadProcess, ManyRunsLeaveNothingBehind) {
  const auto before = openFds();
  const int threads = rt::detail::liveThreads();
  for (int i = 0; i < 60; ++i) {
    switch (i % 4) {
      case 0:
        EXPECT_EQ(readProcess(probe, {U"cat"}, "x"), "x");
        break;
      case 1:
        EXPECT_THROW(readProcess(probe, {U"exit", U"1"}, ""), base::IOError);
        break;
      case 2:
        EXPECT_THROW(readProcess(U"/nonexistent", {}, ""), base::IOError);
        break;
      default: {
        auto ph = spawnProcess(probe, {U"sleep"});
        auto waiter = rt::forkIO([ph] { waitForProcess(ph); });
        while (!ph.waitpidLock.isEmpty()) rt::yield();
        rt::killThread(waiter);
        terminateProcess(ph);
        waitForProcess(ph);
      }
    }
  }
  rt::detail::awaitLiveThreadsAtMost(threads);
  EXPECT_EQ(openFds(), before);
  EXPECT_TRUE(noChildren());
}

namespace {

std::string exitText(const rt::ExitCode& c) { return "exit " + std::to_string(c.code()); }

// What the call gave, or the message it raised.
std::string outcomeOf(const std::function<std::string()>& f) {
  try {
    return f();
  } catch (const base::Exception& e) {
    return std::string("raised: ") + e.what();
  }
}

// What the child wrote on the pipe given as its stdout, then its exit code.
std::string outputOfStarted(const std::function<ProcessHandle(const rt::Handle&)>& start) {
  auto [r, w] = createPipe();
  const ProcessHandle ph = start(w);
  rt::hClose(w);
  std::string out = readAll(r);
  rt::hClose(r);
  return out + exitText(waitBounded(ph));
}

std::string outputOfInteractive(std::tuple<rt::Handle, rt::Handle, rt::Handle, ProcessHandle> t) {
  auto& [in, out, err, ph] = t;
  rt::hClose(in);
  std::string text = readAll(out) + "|" + readAll(err);
  return text + exitText(waitBounded(ph));
}

}  // namespace

// Each UTF-8 form gives what its code-point form gives for the same text decoded.
TEST(Utf8Forms, SameAsTheCodePointForms) {
  const std::string p = base::toUtf8(probe);
  const std::string e = "h\xc3\xa9llo", bad = "a\xff\xc3(";
  const std::u32string ue = U"h\u00e9llo", ubad = U"a\uFFFD\uFFFD(";
  struct Case {
    const char* name;
    std::function<std::string()> utf8, codePoints;
  };
  const Case cases[] = {
      {"readProcess, arguments",
       [&] {
         return readProcess(p, {"args", e, "a b", "", bad}, "in");
       },
       [&] {
         return readProcess(probe, {U"args", ue, U"a b", U"", ubad}, "in");
       }},
      {"readProcessWithExitCode",
       [&] {
         auto [c, out, err] = readProcessWithExitCode(p, {"echo", e, "err", e, "exit", "3"}, "");
         return out + "|" + err + exitText(c);
       },
       [&] {
         auto [c, out, err] = readProcessWithExitCode(probe, {U"echo", ue, U"err", ue, U"exit", U"3"}, "");
         return out + "|" + err + exitText(c);
       }},
      {"readCreateProcess of shell", [&] { return readCreateProcess(shell("echo " + e + " $((1+2))"), ""); },
       [&] { return readCreateProcess(shell(U"echo " + ue + U" $((1+2))"), ""); }},
      {"readCreateProcess of proc",
       [&] {
         return readCreateProcess(proc(p, {"echo", e}), "");
       },
       [&] {
         return readCreateProcess(proc(probe, {U"echo", ue}), "");
       }},
      {"runInteractiveProcess, directory and environment",
       [&] {
         return outputOfInteractive(
             runInteractiveProcess(p, {"cwd", "env"}, std::string("/"), Utf8Environment{{"A", e}, {"B" + bad, "="}}));
       },
       [&] {
         return outputOfInteractive(
             runInteractiveProcess(probe, {U"cwd", U"env"}, U"/", Environment{{U"A", ue}, {U"B" + ubad, U"="}}));
       }},
      {"runInteractiveCommand", [&] { return outputOfInteractive(runInteractiveCommand("echo " + e + " >&2")); },
       [&] { return outputOfInteractive(runInteractiveCommand(U"echo " + ue + U" >&2")); }},
      {"runProcess",
       [&] {
         return outputOfStarted([&](const rt::Handle& w) {
           return runProcess(p, {"cwd", "echo", e}, std::string("/"), Utf8Environment{}, std::nullopt, w, std::nullopt);
         });
       },
       [&] {
         return outputOfStarted([&](const rt::Handle& w) {
           return runProcess(probe, {U"cwd", U"echo", ue}, U"/", Environment{}, std::nullopt, w, std::nullopt);
         });
       }},
      {"spawnProcess",
       [&] {
         return exitText(waitBounded(spawnProcess(p, {"exit", "5"})));
       },
       [&] {
         return exitText(waitBounded(spawnProcess(probe, {U"exit", U"5"})));
       }},
      {"spawnCommand", [&] { return exitText(waitBounded(spawnCommand("exit 6"))); },
       [&] { return exitText(waitBounded(spawnCommand(U"exit 6"))); }},
      {"runCommand", [&] { return exitText(waitBounded(runCommand("test " + e + " = " + e))); },
       [&] { return exitText(waitBounded(runCommand(U"test " + ue + U" = " + ue))); }},
      {"rawSystem",
       [&] {
         return exitText(rawSystem(p, {"exit", "7"}));
       },
       [&] {
         return exitText(rawSystem(probe, {U"exit", U"7"}));
       }},
      {"system", [&] { return exitText(process::system("exit 8")); },
       [&] { return exitText(process::system(U"exit 8")); }},
      {"system, empty", [&] { return exitText(process::system("")); }, [&] { return exitText(process::system(U"")); }},
      {"callProcess, failing",
       [&] {
         return callProcess(p, {"exit", "2", e}), std::string();
       },
       [&] {
         return callProcess(probe, {U"exit", U"2", ue}), std::string();
       }},
      {"callCommand, failing", [&] { return callCommand("exit 9 " + e), std::string(); },
       [&] { return callCommand(U"exit 9 " + ue), std::string(); }},
      {"missing program", [&] { return readProcess("/nonexistent/" + e, {}, ""); },
       [&] { return readProcess(U"/nonexistent/" + ue, {}, ""); }},
      {"failedProcessError",
       [&]() -> std::string {
         failedProcessError("f", "c" + e, {e, ""}, 4);
       },
       [&]() -> std::string {
         failedProcessError("f", U"c" + ue, {ue, U""}, 4);
       }},
      {"showCommandForUser",
       [&] {
         return showCommandForUser(e, {"a b", bad, ""});
       },
       [&] {
         return base::toUtf8(showCommandForUser(ue, {U"a b", ubad, U""}));
       }},
      {"translate", [&] { return translate("it's " + e); }, [&] { return base::toUtf8(translate(U"it's " + ue)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string utf8 = outcomeOf(c.utf8);
    EXPECT_EQ(utf8, outcomeOf(c.codePoints));
  }
  // Not the same wrong text on both sides: the bytes arrive as written.
  EXPECT_EQ(readProcess(p, {"args", e}, ""), e + "\n");
  EXPECT_EQ(proc(p, {e, bad}), proc(probe, {ue, ubad}));
  EXPECT_EQ(shell(e), shell(ue));
  EXPECT_EQ(fromString(e), fromString(ue));
}
