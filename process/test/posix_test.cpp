// Creation from a record, the C spawner, the wait primitives, delegation and quoting.
#include "process/posix.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "process/spawn.h"
#include "support.hpp"

using namespace process;
using namespace process_test;

namespace {

// Starts real children through the record interface and through the C spawner, and compares what
// they print, how they end and what they leave behind. Most record tests fill a record with
// probeRecord and pass it to runProbe, which pipes stdout, reads it to the end and then reaps the
// child. Tests that change process-wide state, such as signal dispositions or descriptor 0, run
// inside EXPECT_EXIT, so the change dies with a separate process and the verdict comes back as its
// exit code. Several tests end by checking that no child or descriptor is left over.
CreateProcess probeRecord(std::vector<std::u32string> args) {
  CreateProcess c{RawCommand{probe, std::move(args)}};
  return c;
}

// Starts the record with stdout piped, returns what the child printed and its raw exit code.
std::pair<std::string, int> runProbe(CreateProcess c) {
  Watchdog dog;
  // The record arrived by value, so the pipe is set in this copy only and a caller can change and
  // reuse its own record.
  c.std_out = CreatePipe{};
  auto r = createProcess_Internal("test", c);
  const pid_t pid = std::get<OpenHandle>(r.procHandle.phandle.read()).phdlProcessHandle;
  // The pid is handed over before the first blocking call, since a child that hangs would hold up
  // both the read and the wait below.
  dog.watch(pid);
  // Reading to the end comes before waiting: a child with more output than the pipe holds blocks
  // in its write and would not exit while the parent waits.
  std::string out = readAll(*r.hStdOutput);
  std::int32_t code = 0;
  EXPECT_EQ(::waitForProcess(pid, &code), 0);
  EXPECT_FALSE(dog.fired());
  return {out, code};
}

std::string lineWith(std::vector<std::u32string> args) { return runProbe(probeRecord(std::move(args))).first; }

}  // namespace

TEST(CreateProcessInternal, ArgumentsReachTheChildVerbatim) {
  // Each argument would change if a shell saw it: it would be split, run, substituted, unquoted or
  // dropped. The last one is a backslash and an n, two characters, not a newline.
  const std::vector<std::u32string> args = {U"a b", U"; rm -rf /nonexistent", U"$(echo hi)", U"'\"", U"", U"\\n"};
  std::vector<std::u32string> all = {U"args"};
  all.insert(all.end(), args.begin(), args.end());
  std::string expected;
  // The probe prints one argument per line, so the empty argument must appear as a bare newline;
  // if it got lost, the output would be one line short.
  for (auto& a : args) expected += base::toUtf8(a) + "\n";
  EXPECT_EQ(lineWith(all), expected);
}

TEST(CreateProcessInternal, ShellCommandRunsBinSh) {
  // The arithmetic needs a real shell to become 3, and the 4 shows that the shell's own exit code
  // comes through.
  CreateProcess c{ShellCommand{U"echo $((1+2)); exit 4"}};
  auto [out, code] = runProbe(c);
  EXPECT_EQ(out, "3\n");
  EXPECT_EQ(code, 4);
}

TEST(CreateProcessInternal, DirectoryAndEnvironment) {
  // One probe call takes both words and answers them in order: first the directory, then the
  // variables.
  auto c = probeRecord({U"cwd", U"env"});
  c.cwd = U"/tmp";
  // The value of B holds an equals sign itself, so the expected line is B=x=y.
  c.env = Environment{{U"A", U"1"}, {U"B", U"x=y"}};
  EXPECT_EQ(runProbe(c).first, "/tmp\nA=1\nB=x=y\n");
  // An empty environment is not an absent one: here the child has no variables and prints the
  // directory alone, while the record without `env` below inherits the caller's.
  c.env = Environment{};
  EXPECT_EQ(runProbe(c).first, "/tmp\n");
  ::setenv("PROCESS_TEST_MARK", "here", 1);
  auto inherited = probeRecord({U"env"});
  EXPECT_NE(runProbe(inherited).first.find("PROCESS_TEST_MARK=here\n"), std::string::npos);
}

TEST(CreateProcessInternal, CloseFdsHidesTheCallersDescriptors) {
  const int fd = ::open("/dev/null", O_RDONLY);  // no close-on-exec: a child sees it unless closed
  // Below 3 the descriptor would take the place of a standard stream, and the listing could not
  // tell the two apart.
  ASSERT_GE(fd, 3);
  auto c = probeRecord({U"fds"});
  // With stdin and stderr closed, the stdout pipe is the one descriptor left to the child once
  // close_fds is set, which is why the second listing is exactly "1".
  c.std_in = NoStream{};
  c.std_err = NoStream{};
  EXPECT_TRUE(listsFd(runProbe(c).first, fd));
  c.close_fds = true;
  EXPECT_EQ(runProbe(c).first, "1\n");
  ::close(fd);
}

TEST(CreateProcessInternal, GroupAndSession) {
  auto c = probeRecord({U"ids"});
  auto plain = runProbe(c).first;
  EXPECT_NE(plain.find("pgid-is-pid 0 sid-is-pid 0"), std::string::npos) << plain;
  c.create_group = true;
  EXPECT_NE(runProbe(c).first.find("pgid-is-pid 1 sid-is-pid 0"), std::string::npos);
  c.create_group = false;
  // A new session also makes its leader the leader of a new group, so both flags turn to 1
  // although create_group is off again.
  c.new_session = true;
  EXPECT_NE(runProbe(c).first.find("pgid-is-pid 1 sid-is-pid 1"), std::string::npos);
}

namespace {

// A copy of the probe that the given user can run: the clone may sit under a folder only its owner
// may enter. The copy goes into a fresh folder under the first temporary place the user reaches,
// checked by trying as that user; `reason` says why there is none. Removed at scope end.
struct ProbeForUser {
  // An empty `path` after construction means that no place was found; the caller tests for that
  // and reports `reason`.
  std::string dir, path, reason;

  ProbeForUser(uid_t uid, gid_t gid) {
    std::vector<std::string> places;
    // A TMPDIR that is set but empty counts as unset, or the template would start at the root
    // folder.
    if (const char* t = std::getenv("TMPDIR"); t && *t) places.emplace_back(t);
    for (const char* p : {"/tmp", "/var/tmp", "/dev/shm"}) places.emplace_back(p);
    for (const auto& place : places) {
      // mkdtemp writes the chosen name over the X's, so it needs a string of its own that it may
      // change.
      std::string tmpl = place + "/proc_probe.XXXXXX";
      if (!::mkdtemp(tmpl.data())) continue;
      dir = tmpl;
      path = dir + "/proc_probe";
      // mkdtemp creates the folder with mode 0700, which keeps the other user out, so it is opened
      // up before the copy is tried.
      if (::chmod(dir.c_str(), 0755) == 0 && copyProbe() && runnableBy(uid, gid)) return;
      // Deletes the failed attempt and clears both names, so when the last place fails `path` is
      // empty too.
      remove();
    }
    reason = "no temporary folder where uid " + std::to_string(uid) + " may run a program";
  }
  ~ProbeForUser() { remove(); }
  // Two objects with the same names would each delete the folder, the first while the other still
  // relies on it.
  ProbeForUser(const ProbeForUser&) = delete;
  ProbeForUser& operator=(const ProbeForUser&) = delete;

 private:
  bool copyProbe() {
    const std::string from = base::toUtf8(probe);
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // The umask can take bits away from the mode given here, so chmod sets it again once the copy
    // is written.
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    bool ok = out >= 0;
    char buf[65536];
    ssize_t n;
    while (ok && (n = ::read(in, buf, sizeof buf)) > 0) ok = ::write(out, buf, std::size_t(n)) == n;
    ::close(in);
    // The close stands first in the chain so that the descriptor is released even after a failed
    // copy. Its result counts because a write error may be reported only then.
    if (out >= 0) ok = ::close(out) == 0 && ok && ::chmod(path.c_str(), 0755) == 0;
    return ok;
  }
  // Asks the kernel as the user itself: modes, ACLs and noexec mounts all count.
  bool runnableBy(uid_t uid, gid_t gid) const {
    // The identity is given up in a child, as a process that has dropped root this way cannot take
    // it back.
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      const gid_t none[1] = {gid};
      // The order matters: once setuid has given up root, changing the groups or the gid would be
      // refused. Exit code 2 marks a failed switch, 1 a program that may not be run; the parent
      // takes both as no.
      if (::setgroups(1, none) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
      ::_exit(::access(path.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave a zombie behind and `status`
    // unset.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // The file goes first because rmdir takes only an empty folder. Clearing the names makes a
  // second call do nothing, which matters as the destructor calls this again after a failed
  // attempt.
  void remove() {
    if (!path.empty()) ::unlink(path.c_str());
    if (!dir.empty()) ::rmdir(dir.c_str());
    path.clear();
    dir.clear();
  }
};

}  // namespace

TEST(CreateProcessInternal, UserSwitch) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to uid 65534";
  if (!::getpwuid(65534)) GTEST_SKIP() << "no user with uid 65534 on this machine";
  ProbeForUser copy(65534, 65534);
  if (copy.path.empty()) GTEST_SKIP() << copy.reason;
  CreateProcess c{RawCommand{base::fromUtf8(copy.path), {U"ids"}}};
  c.child_user = 65534;
  c.child_group = 65534;
  // rfind with position 0 is a prefix test; what the probe prints after the two ids is not
  // compared.
  EXPECT_EQ(runProbe(c).first.rfind("uid 65534 gid 65534", 0), 0u);
}

TEST(CreateProcessInternal, FailedStartsNameTheStep) {
  struct Case {
    const char* name;
    CreateProcess record;
    const char* operation;
    base::IOErrorType type;
    std::u32string path;
  };
  auto missing = probeRecord({});
  missing.cmdspec = RawCommand{U"/nonexistent/program", {}};
  auto missingEnv = missing;
  // Even an empty environment changes the step named in the error, from execvp to execvpe.
  missingEnv.env = Environment{};
  auto badDir = probeRecord({});
  // The error names the step chdir, but its path is still the program's, not that of the missing
  // directory.
  badDir.cwd = U"/nonexistent/dir";
  auto noUser = probeRecord({});
  // The id fits into 32 bits and is expected to have no user entry, so the start fails at the
  // lookup.
  noUser.child_user = 3999999999u;
  const Case cases[] = {
      {"missing program", missing, "fun: execvp", base::IOErrorType::NoSuchThing, U"/nonexistent/program"},
      {"missing program, environment", missingEnv, "fun: execvpe", base::IOErrorType::NoSuchThing,
       U"/nonexistent/program"},
      {"missing directory", badDir, "fun: chdir", base::IOErrorType::NoSuchThing, probe},
      {"unknown user", noUser, "fun: getpwuid", base::IOErrorType::NoSuchThing, probe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      createProcess_Internal("fun", c.record);
      ADD_FAILURE() << "started";
    } catch (const base::IOError& e) {
      EXPECT_EQ(e.operation(), c.operation);
      EXPECT_EQ(e.type(), c.type);
      EXPECT_EQ(e.path(), base::toUtf8(c.path));
    }
    // A start that fails must leave no child to reap, whichever step it failed at.
    EXPECT_TRUE(noChildren());
  }
}

TEST(CreateProcessInternal, ANulInTheProgramIsShownEscaped) {
  // The message is a C string: a NUL in it would hide the rest of the name.
  struct Case {
    std::u32string program;
    const char* path;
  };
  // The lengths are given because a plain literal would end at its first NUL. In the third case
  // \000 is one octal escape and the 1 after it a character of its own: x, NUL, U+00E9, NUL, 1
  // make five. U+00E9 is shown in decimal as \233.
  const Case cases[] = {
      {std::u32string(U"ab\0cd", 5), "\"ab\\NULcd\""},
      {std::u32string(U"\0", 1), "\"\\NUL\""},
      {std::u32string(U"x\0\u00e9\0001", 5), "\"x\\NUL\\233\\NUL1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      createProcess_Internal("fun", CreateProcess{RawCommand{c.program, {}}});
      ADD_FAILURE() << "started";
    } catch (const base::IOError& e) {
      EXPECT_EQ(e.path(), c.path);
      const std::string what = e.what();
      // The full message must begin with the escaped name, and must hold no raw NUL at which a C
      // string would end.
      EXPECT_EQ(what.rfind(c.path, 0), 0u) << what;
      EXPECT_EQ(what.find('\0'), std::string::npos);
    }
  }
  EXPECT_TRUE(noChildren());
}

TEST(CreateProcessInternal, ShellStartFailureNamesBinSh) {
  CreateProcess c{ShellCommand{U"true"}};
  // The failure comes from the directory, before the command text matters, and still the error
  // names the shell and not "true".
  c.cwd = U"/nonexistent/dir";
  try {
    createProcess_Internal("fun", c);
    ADD_FAILURE();
  } catch (const base::IOError& e) {
    EXPECT_EQ(e.path(), "/bin/sh");
  }
}

TEST(CreateProcessInternal, HandleWithoutDescriptorIsRefused) {
  // A device that lives in memory only: a handle on it works but has no descriptor that a child
  // could be given.
  struct Null : rt::Device {
    std::size_t read(char*, std::size_t) override { return 0; }
    void write(const char*, std::size_t) override {}
  };
  auto h = rt::mkDeviceHandle("dev", rt::IOMode::WriteMode, std::make_shared<Null>());
  auto c = probeRecord({});
  c.std_out = UseHandle{h};
  c.delegate_ctlc = true;
  try {
    createProcess_Internal("other", c);
    ADD_FAILURE();
  } catch (const base::IOError& e) {
    // The operation is the fixed "createProcess", not the "other" passed in by the caller.
    EXPECT_EQ(e.operation(), "createProcess");
    EXPECT_EQ(e.description(), "handle is not a file descriptor");
    EXPECT_EQ(e.type(), base::IOErrorType::IllegalOperation);
  }
  EXPECT_TRUE(noChildren());
}

TEST(CreateProcessInternal, ManyStartsLeaveNoDescriptorOrZombie) {
  // Taken before the loop and compared after it, so descriptors the test program already had open
  // do not count.
  const auto before = openFds();
  for (int i = 0; i < 150; ++i) {
    auto c = probeRecord({U"exit", U"0"});
    // The rounds take turns: a plain start at remainder 0, a missing program at 1, both pipes with
    // close_fds at 2. Over 150 rounds that is 50 of each.
    if (i % 3 == 1) c.cmdspec = RawCommand{U"/nonexistent/program", {}};
    if (i % 3 == 2) c.std_out = CreatePipe{}, c.std_in = CreatePipe{}, c.close_fds = true;
    try {
      auto r = createProcess_Internal("fun", c);
      std::int32_t code = -1;
      ASSERT_EQ(::waitForProcess(std::get<OpenHandle>(r.procHandle.phandle.read()).phdlProcessHandle, &code), 0);
      ASSERT_EQ(code, 0);
      // The parent's pipe ends belong to this test; left open, they would show up in the final
      // comparison.
      if (r.hStdInput) rt::hClose(*r.hStdInput);
      if (r.hStdOutput) rt::hClose(*r.hStdOutput);
    } catch (const base::IOError&) {
      // Only the rounds with the missing program may throw.
      ASSERT_EQ(i % 3, 1);
    }
  }
  EXPECT_EQ(openFds(), before);
  EXPECT_TRUE(noChildren());
}

// ---- the C spawner itself ----

TEST(RunInteractiveProcess, ClosedStandardStreamsAndLowPipes) {
  // With stdin closed in the caller, the new pipe lands on descriptor 0; the child must still
  // read from it, and the error pipe must not sit on 0, 1 or 2.
  EXPECT_EXIT(([&] {
                ::close(0);
                std::string p = base::toUtf8(probe);
                char* argv[] = {p.data(), const_cast<char*>("cat"), nullptr};
                std::int32_t in = -1, out = -1, err = -1;
                const char* step = nullptr;
                // In the three stream places -1 asks for a new pipe, whose parent end comes back
                // through the matching pointer, and 2 passes on the existing stderr.
                pid_t pid = runInteractiveProcess(argv, nullptr, nullptr, -1, -1, 2, &in, &out, &err, nullptr, nullptr,
                                                  0, &step);
                // The exit codes tell the stages apart: 10 for the start or a pipe end left on 0,
                // 11 for the write, 12 for the reply or the child's exit code.
                if (pid < 0 || in == 0) ::_exit(10);
                if (::write(in, "hi", 2) != 2) ::_exit(11);
                ::close(in);
                char buf[8];
                // `in` is closed by now, so the child's cat meets the end of its input and can
                // finish; otherwise the wait below would not return.
                ssize_t n = ::read(out, buf, sizeof buf);
                std::int32_t code = -1;
                ::waitForProcess(pid, &code);
                ::_exit(n == 2 && buf[0] == 'h' && code == 0 ? 0 : 12);
              }()),
              ::testing::ExitedWithCode(0), "");
}

TEST(RunInteractiveProcess, AllStreamsClosed) {
  std::string p = base::toUtf8(probe);
  char* argv[] = {p.data(), const_cast<char*>("write"), const_cast<char*>("1"), const_cast<char*>("x"), nullptr};
  std::int32_t s[3];
  const char* step = nullptr;
  // Here -2 stands in all three stream places, and the child starts with that stream closed.
  pid_t pid =
      runInteractiveProcess(argv, nullptr, nullptr, -2, -2, -2, &s[0], &s[1], &s[2], nullptr, nullptr, 0, &step);
  ASSERT_GT(pid, 0);
  std::int32_t code = 0;
  ASSERT_EQ(::waitForProcess(pid, &code), 0);
  EXPECT_EQ(code, 120);  // the write to the closed stdout failed
}

TEST(RunInteractiveProcess, HelpersOfTheSpawner) {
  EXPECT_EQ(do_spawn_posix(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), -2);
  EXPECT_GT(get_max_fd(), 0);
  const char* step = nullptr;
  // 7 is above the standard descriptors, so it comes back as it is; the case below has one that
  // must move.
  EXPECT_EQ(unshadow_pipe_fd(7, &step), 7);
  EXPECT_EXIT(
      ([&] {
        ::close(0);
        // open returns the lowest free number, which is 0 after the close above.
        const int fd = ::open("/dev/null", O_RDONLY);
        // The copy must sit at 3 or higher and be closed on exec, and the old descriptor 0 must be
        // closed, or a child could inherit it.
        const int moved = unshadow_pipe_fd(fd, &step);
        ::_exit(fd == 0 && moved >= 3 && ::fcntl(0, F_GETFD) < 0 && (::fcntl(moved, F_GETFD) & FD_CLOEXEC) ? 0 : 1);
      }()),
      ::testing::ExitedWithCode(0), "");
}

TEST(RunInteractiveProcess, HandlersAreResetAndTheMaskKeptInTheChild) {
  // The spawner blocks every signal around the start: the child must get the caller's own mask
  // back, not all of them blocked nor none.
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer ends a forked child that starts threads";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  GTEST_SKIP() << "ThreadSanitizer ends a forked child that starts threads";
#endif
#endif
  EXPECT_EXIT(([&] {
                struct sigaction sa {};
                // A caught signal goes back to its default on exec, as the handler's code is gone,
                // while an ignored one stays ignored. So the expected text has TERM and USR1 as
                // dfl but QUIT as ign.
                sa.sa_handler = [](int) {};
                ::sigaction(SIGUSR1, &sa, nullptr);
                ::sigaction(SIGTERM, &sa, nullptr);
                ::signal(SIGQUIT, SIG_IGN);
                // The first pthread_sigmask call stores the old mask in `mask`; the second passes
                // no new set and so overwrites it with the mask now in force, SIGUSR2 included.
                sigset_t block, mask;
                sigemptyset(&block);
                sigaddset(&block, SIGUSR2);
                ::pthread_sigmask(SIG_BLOCK, &block, &mask);
                ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
                // The expected text is built from the caller's real mask, so signals that were
                // already blocked when the test began do not upset it.
                std::string want = "INT=dfl QUIT=ign TERM=dfl USR1=dfl\nmask";
                for (int s = 1; s < NSIG; ++s)
                  if (sigismember(&mask, s) == 1) want += " " + std::to_string(s);
                auto out = lineWith({U"sig", U"mask"});
                ::_exit(out == want + "\n" && want.find(" 12") != std::string::npos ? 0 : 1);
              }()),
              ::testing::ExitedWithCode(0), "");
}

// Callers of the C spawner need not hold the spawn lock: starts from several threads at once each
// get their own child, with their own arguments and pipe.
TEST(RunInteractiveProcess, ConcurrentStartsEachRunTheirOwnProgram) {
  Watchdog dog;
  // Shared by all threads and guarded by `m`; it is read without the lock only after the joins.
  std::vector<std::string> wrong;
  std::mutex m;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::string p = base::toUtf8(probe);
      for (int i = 0; i < 20; ++i) {
        // Unique to thread and round, such as "2-17", so output from another thread's child is
        // noticed.
        std::string word = std::to_string(t) + "-" + std::to_string(i);
        char* argv[] = {p.data(), const_cast<char*>("echo"), word.data(), nullptr};
        std::int32_t in = -1, out = -1, err = -1;
        const char* step = nullptr;
        const pid_t pid =
            runInteractiveProcess(argv, nullptr, nullptr, -2, -1, 2, &in, &out, &err, nullptr, nullptr, 0, &step);
        std::string got;
        std::int32_t code = -1;
        if (pid > 0) {
          dog.watch(pid);
          char buf[64];
          // The read ends only when no process holds the write end any more, so a copy of it in
          // another thread's child would delay this loop.
          for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
          ::close(out);
          ::waitForProcess(pid, &code);
        }
        if (got != word + "\n" || code != 0) {
          std::lock_guard g(m);
          wrong.push_back(word + ": " + got);
        }
      }
    });
  for (auto& t : threads) t.join();
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(wrong.empty()) << wrong.front();
  EXPECT_FALSE(dog.fired());
}

// The program is looked up along the caller's PATH as execvp does, ahead of the start.
TEST(RunInteractiveProcess, SearchAlongThePath) {
  char dirTemplate[] = "/tmp/process_path_XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string d = dirTemplate;
  // Creates the parent folder first; for "afile" that is the test folder itself, and the failing
  // mkdir is ignored. The ASSERT macros return from this lambda only, not from the test.
  auto put = [&](const std::string& name, const std::string& text, mode_t mode) {
    const std::string file = d + "/" + name;
    ::mkdir(file.substr(0, file.rfind('/')).c_str(), 0755);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    ::chmod(file.c_str(), mode);
  };
  // Without an execute bit the file is found but refused, which the search must tell apart from
  // not being there.
  put("refused/prog", "#!/bin/sh\necho refused\n", 0644);
  put("bin/prog", "#!/bin/sh\necho bin \"$@\"\n", 0755);
  put("other/prog", "#!/bin/sh\necho other\n", 0755);
  put("script/plain", "echo plain \"$@\"\n", 0755);  // no "#!": the shell runs it
  put("afile", "", 0644);                            // a path entry that is no directory
  struct Case {
    const char* name;
    std::optional<std::string> path;  // "D" stands for the directory made above
    std::u32string program;
    std::vector<std::u32string> args;
    std::optional<std::string> cwd;
    std::string out;  // what the child printed, or empty when the start fails with `err`
    int err;
    bool withEnv;
  };
  // A refusal is remembered: "D/refused:D/missing" ends in EACCES although the later entry has
  // nothing, whereas ENOENT means that no entry had the file. The empty entry between two colons
  // is the child's directory D/bin, not the caller's. A name of 300 characters exceeds the usual
  // limit of 255.
  const Case cases[] = {
      {"refused entry passed over", "D/refused:D/bin", U"prog", {U"x"}, {}, "bin x\n", 0, false},
      {"first match wins", "D/bin:D/other", U"prog", {}, {}, "bin\n", 0, false},
      {"no directory passed over", "D/afile:D/other", U"prog", {}, {}, "other\n", 0, false},
      {"refused only", "D/refused:D/missing", U"prog", {}, {}, "", EACCES, false},
      {"found nowhere", "D/afile:D/missing", U"prog", {}, {}, "", ENOENT, false},
      {"no binary", "D/script", U"plain", {U"a b"}, {}, "plain a b\n", 0, false},
      {"empty entry is the directory", "D/missing::D/other", U"prog", {}, "D/bin", "bin\n", 0, false},
      {"a slash: no search", "D/other", U"./prog", {}, "D/bin", "bin\n", 0, false},
      {"a given environment keeps the caller's search", "D/bin", U"prog", {}, {}, "bin\n", 0, true},
      {"no PATH", std::nullopt, U"sh", {U"-c", U"echo default"}, {}, "default\n", 0, false},
      {"empty name", "D/bin", U"", {}, {}, "", ENOENT, false},
      {"too long a name", "D/bin", std::u32string(300, U'x'), {}, {}, "", ENAMETOOLONG, false},
  };
  auto inD = [&](std::string s) {
    // The made directory's name may itself hold a 'D': search on after each replacement.
    for (std::size_t at = 0; (at = s.find('D', at)) != std::string::npos; at += d.size()) s.replace(at, 1, d);
    return s;
  };
  const char* saved = ::getenv("PATH");
  // Copied at once, because the pointer from getenv may no longer be valid after the setenv calls
  // below.
  const std::optional<std::string> callerPath = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path)
      ::setenv("PATH", inD(*c.path).c_str(), 1);
    else
      ::unsetenv("PATH");
    CreateProcess record{RawCommand{c.program, c.args}};
    if (c.cwd) record.cwd = u32(inD(*c.cwd));
    // The child's own PATH points to the other folder, yet "bin" is expected: the search goes by
    // the caller's PATH.
    if (c.withEnv) record.env = Environment{{U"PATH", u32(d + "/other")}};
    try {
      auto [out, code] = runProbe(record);
      // Reached only when the start succeeded, so it fails for a case that expected an error.
      EXPECT_EQ(c.err, 0);
      EXPECT_EQ(out, c.out);
      EXPECT_EQ(code, 0);
    } catch (const base::IOError& e) {
      EXPECT_EQ(e.errnoValue(), c.err) << e.what();
      EXPECT_EQ(e.operation(), "test: execvp");
    }
  }
  // The caller's PATH is restored, or removed again if there was none, so that later tests search
  // as before.
  if (callerPath)
    ::setenv("PATH", callerPath->c_str(), 1);
  else
    ::unsetenv("PATH");
  EXPECT_TRUE(noChildren());
  for (const char* f : {"refused/prog", "bin/prog", "other/prog", "script/plain", "afile"})
    ::unlink((d + "/" + f).c_str());
  // The empty name comes last and stands for the test folder itself, which can go only after its
  // subfolders.
  for (const char* sub : {"refused", "bin", "other", "script", ""}) ::rmdir((d + "/" + sub).c_str());
}

// ---- wait primitives ----

TEST(WaitPrimitives, ExitCodesAndSignals) {
  struct Case {
    std::vector<std::u32string> args;
    int code;
  };
  // A normal exit gives its code, a death by signal the negated signal number: signal 9 becomes
  // -9.
  const Case cases[] = {{{U"exit", U"3"}, 3}, {{U"exit", U"0"}, 0}, {{U"kill", U"9"}, -9}, {{U"kill", U"15"}, -15}};
  for (const auto& c : cases) {
    auto r = createProcess_Internal("t", probeRecord(c.args));
    const pid_t pid = std::get<OpenHandle>(r.procHandle.phandle.read()).phdlProcessHandle;
    // A start value that no case expects, so a code that was not written is noticed.
    std::int32_t code = 99;
    ASSERT_EQ(::waitForProcess(pid, &code), 0);
    EXPECT_EQ(code, c.code);
  }
  CreateProcess sh{ShellCommand{U"exit 3"}};
  auto [out, code] = runProbe(sh);
  EXPECT_EQ(code, 3);
}

TEST(WaitPrimitives, PollTerminateAndStrangers) {
  Watchdog dog;
  auto r = createProcess_Internal("t", probeRecord({U"sleep"}));
  const pid_t pid = std::get<OpenHandle>(r.procHandle.phandle.read()).phdlProcessHandle;
  dog.watch(pid);
  std::int32_t code = 7;
  // A result of 0 means still running, and the code is set to 0 too, so the result and not the
  // code tells whether the child has ended.
  EXPECT_EQ(::getProcessExitCode(pid, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(::terminateProcess(pid), 1);
  ASSERT_EQ(::waitForProcess(pid, &code), 0);
  EXPECT_EQ(code, -SIGTERM);
  code = 7;
  EXPECT_EQ(::getProcessExitCode(pid, &code), 1);  // reaped already: counts as 0
  EXPECT_EQ(code, 0);
  // Process 1 is not a child of this test, so the wait fails with ECHILD instead of blocking.
  EXPECT_EQ(::waitForProcess(1, &code), -1);
  EXPECT_EQ(errno, ECHILD);
  // No process is expected under this pid; a signal that cannot be sent gives 0, against the 1
  // above.
  EXPECT_EQ(::terminateProcess(0x3fffffff), 0);
}

TEST(InterruptProcessGroupOf, ReachesTheChildsGroupOnly) {
  auto c = probeRecord({U"sleep"});
  // The child needs a group of its own, as an interrupt sent to a shared group would hit the test
  // program too.
  c.create_group = true;
  Watchdog dog;
  auto r = createProcess_Internal("t", c);
  const pid_t pid = std::get<OpenHandle>(r.procHandle.phandle.read()).phdlProcessHandle;
  dog.watch(pid);
  interruptProcessGroupOfInternal(r.procHandle);
  std::int32_t code = 0;
  ASSERT_EQ(::waitForProcess(pid, &code), 0);
  EXPECT_EQ(code, -SIGINT);
  auto closed = mkProcessHandle(pid, false);
  // The open state is taken out before the closed one is put in. The interrupt must then accept
  // the handle without an error, although the pid has already been reaped.
  closed.phandle.take();
  closed.phandle.put(ClosedHandle{rt::ExitSuccess()});
  EXPECT_NO_THROW(interruptProcessGroupOfInternal(closed));
}

// ---- Ctrl-C delegation ----

TEST(DelegateControlC, IgnoredUntilTheLastDelegatingChildEnds) {
  EXPECT_EXIT(([&] {
                auto disp = [] {
                  struct sigaction sa {};
                  ::sigaction(SIGINT, nullptr, &sa);
                  return sa.sa_handler;
                };
                // The plus turns the lambda into a plain function pointer, which can be compared
                // with the handler sigaction reports.
                auto handler = +[](int) {};
                ::signal(SIGINT, handler);
                auto c = probeRecord({U"sig"});
                c.delegate_ctlc = true;
                c.std_out = CreatePipe{};
                auto a = createProcess_Internal("t", c);
                // Two delegating children overlap, so the first end below must leave SIGINT
                // ignored and only the second may bring the handler back.
                auto b = createProcess_Internal("t", c);
                bool ok = disp() == SIG_IGN;
                // The parent ignores SIGINT at this point and ignored signals survive exec, so the
                // child sees the default only because the start resets it.
                ok = ok && readAll(*a.hStdOutput) == "INT=dfl QUIT=dfl TERM=dfl USR1=dfl\n";
                std::int32_t code;
                ::waitForProcess(std::get<OpenHandle>(a.procHandle.phandle.read()).phdlProcessHandle, &code);
                endDelegateControlC(rt::ExitCode(code));
                ok = ok && disp() == SIG_IGN;
                ::waitForProcess(std::get<OpenHandle>(b.procHandle.phandle.read()).phdlProcessHandle, &code);
                endDelegateControlC(rt::ExitCode(code));
                // The disposition that returns is the caller's own handler, not the system
                // default.
                ok = ok && disp() == handler;
                // A failed delegating start leaves the record as it was.
                c.cmdspec = RawCommand{U"/nonexistent", {}};
                try {
                  createProcess_Internal("t", c);
                } catch (const base::IOError&) {
                }
                ok = ok && disp() == handler;
                stopDelegateControlC();  // without a start: nothing
                ok = ok && disp() == handler;
                ::_exit(ok ? 0 : 1);
              }()),
              ::testing::ExitedWithCode(0), "");
}

TEST(DelegateControlC, EndRaisesUserInterruptForSigintAndSigquit) {
  EXPECT_EXIT(([&] {
                int raised = 0;
                // -2 and -3 are deaths by SIGINT and SIGQUIT. -15 is another signal and 2 a plain
                // exit code, and neither may raise.
                for (int code : {-2, -3, -15, 2}) {
                  startDelegateControlC();
                  try {
                    endDelegateControlC(rt::ExitCode(code));
                  } catch (const rt::UserInterrupt&) {
                    // The bit is the code plus 3: -2 sets bit 1 and -3 bit 0, so the expected sum
                    // is 3. An exception for the plain exit code 2 would set bit 5.
                    raised |= 1 << (code + 3);
                  }
                }
                // SIGINT must be back at its default even though two of the rounds left
                // endDelegateControlC by an exception.
                struct sigaction sa {};
                ::sigaction(SIGINT, nullptr, &sa);
                ::_exit(raised == ((1 << 1) | (1 << 0)) && sa.sa_handler == SIG_DFL ? 0 : 1);
              }()),
              ::testing::ExitedWithCode(0), "");
}

// ---- pipes and quoting ----

TEST(CreatePipeInternal, DataFlowsFromTheSecondToTheFirst) {
  auto [r, w] = createPipeInternal();
  EXPECT_FALSE(r == w);
  rt::hPutStr(w, U"through");
  // Without this close the read below would wait for more data and not meet the end.
  rt::hClose(w);
  EXPECT_EQ(readAll(r), "through");
  // This variant returns bare descriptors with no handle around them, so the test has to close
  // them itself.
  auto [a, b] = createPipeInternalFd();
  EXPECT_EQ(::write(b, "x", 1), 1);
  char c;
  EXPECT_EQ(::read(a, &c, 1), 1);
  ::close(a), ::close(b);
}

TEST(TranslateInternal, QuotesWhatTheShellWouldSplit) {
  // A quote cannot stand inside single quotes, so it's is written as 'it', an escaped quote and
  // 's'. A lone quote gets an empty pair on each side. The empty text needs '' to remain an
  // argument at all, while letters and digits outside ASCII stay unquoted.
  const std::pair<std::u32string, std::u32string> cases[] = {
      {U"abc-1.txt", U"abc-1.txt"}, {U"\u0436\u0438\u0437\u0431\u0661", U"\u0436\u0438\u0437\u0431\u0661"},
      {U"a b", U"'a b'"},           {U"it's", U"'it'\\''s'"},
      {U"'", U"''\\'''"},           {U"", U"''"},
      {U"x\n", U"'x\n'"},           {U"$HOME", U"'$HOME'"},
      {U"a\\b", U"'a\\b'"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(translateInternal(in), out) << base::toUtf8(in);
  // Only -1 counts as the default; its neighbours 0 and -2 do not.
  for (auto [code, want] : {std::pair{-1, true}, {0, false}, {-2, false}, {1, false}})
    EXPECT_EQ(isDefaultSignal(code), want);
}
