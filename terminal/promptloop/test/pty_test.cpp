// The demo console driven through a pseudo-terminal: editing, Tab, Ctrl-C, Ctrl-D and history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

class PtyConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/promptloop-pty-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // `locale` is the demo's LC_ALL; empty keeps the environment's.
  void start(const std::string& locale = "") {
    const char* prog = PROMPTLOOP_DEMO;
    const std::string dir = dir_;
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm", 1);
      if (!locale.empty()) setenv("LC_ALL", locale.c_str(), 1);
      execl(prog, prog, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads until `text` appears after the last match, or the deadline passes.
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const std::size_t at = screen_.find(text, mark_);
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return screen_.find(text, mark_) != std::string::npos;
      screen_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Waits until the editor has taken the terminal (the line discipline no longer gathers lines):
  // a key typed before then is the terminal's, not the editor's. The master reads the terminal's
  // settings; nothing announces their change, so they are read again every few milliseconds.
  bool waitForEditor(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      termios t{};
      if (tcgetattr(fd_, &t) == 0 && (t.c_lflag & ICANON) == 0) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0) {
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) screen_.append(buf, static_cast<std::size_t>(n));
      }
    }
  }

  // The text of the next "got [...]" line the demo writes; absent when none comes.
  std::optional<std::string> nextGot() {
    if (!waitFor("got [")) return std::nullopt;
    const std::size_t from = mark_;
    if (!waitFor("]\r\n")) return std::nullopt;
    return screen_.substr(from, mark_ - 3 - from);
  }

  int exitStatus() {
    // Drains the terminal so that the child is never blocked writing, until it has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) screen_.append(buf, static_cast<std::size_t>(n));
      }
    }
    return -1000;
  }

  std::string history() {
    std::ifstream f(dir_ + "/.history");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string dir_;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string screen_;
  std::size_t mark_ = 0;
};

TEST_F(PtyConsole, TypingTabCtrlCAndEndOfInput) {
  start();
  ASSERT_TRUE(waitFor("demo> ")) << screen_;
  type("be\t");
  type("m\t");
  type("\r");
  ASSERT_TRUE(waitFor("got [betamax ]")) << screen_;
  ASSERT_TRUE(waitFor("demo> ")) << screen_;
  // Nothing left to add: Tab lists the alternatives and the line stays as typed.
  type("beta\t");
  ASSERT_TRUE(waitFor("beta  betamax")) << screen_;
  type("\r");
  ASSERT_TRUE(waitFor("got [beta]")) << screen_;
  ASSERT_TRUE(waitFor("demo> ")) << screen_;
  type("xyz\x03");
  ASSERT_TRUE(waitFor("demo> ")) << screen_;
  type("wait\r");
  ASSERT_TRUE(waitFor("waiting")) << screen_;
  type("\x03");
  ASSERT_TRUE(waitFor("demo> ")) << screen_;
  type(":pa\r");
  ASSERT_TRUE(waitFor("No such command :pa")) << screen_;
  // Keys typed before the editor takes the terminal are the terminal's: an end of input typed
  // right at the prompt was once taken as a literal character, after which every later one rang
  // the bell on a non-empty line.
  ASSERT_TRUE(waitFor("demo> ")) << screen_;
  ASSERT_TRUE(waitForEditor()) << screen_;
  type("\x04");
  ASSERT_TRUE(waitFor("bye")) << screen_;
  EXPECT_EQ(exitStatus(), 0) << screen_;
  EXPECT_EQ(screen_.find("got [xyz]"), std::string::npos);
  EXPECT_EQ(screen_.find("got [wait]"), std::string::npos);
  const std::string h = history();
  EXPECT_NE(h.find("betamax"), std::string::npos) << h;
  EXPECT_NE(h.find("wait"), std::string::npos) << h;
}

TEST_F(PtyConsole, CtrlCInANamedCommandEndsTheConsole) {
  start();
  ASSERT_TRUE(waitFor("demo> ")) << screen_;
  type(":sl\r");
  ASSERT_TRUE(waitFor("sleeping")) << screen_;
  type("\x03");
  EXPECT_EQ(exitStatus(), 0) << screen_;
  EXPECT_EQ(screen_.find("bye"), std::string::npos);
}

// Each byte that is no part of a well-formed character reaches the line as U+FFFD, and what
// follows it is read afresh; none of them may end the process.
TEST_F(PtyConsole, IllFormedUtf8ReachesTheLineAsReplacementCharacters) {
  struct Case {
    const char* form;
    std::string typed;
    std::string line;
  };
  const auto bad = [](int bytes) {
    std::string s;
    while (bytes-- > 0) s += "\xef\xbf\xbd";
    return s;
  };
  const Case cases[] = {
      {"well formed, up to U+10FFFF", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
      {"stray continuation bytes", "a\x80z\xbf", "a" + bad(1) + "z" + bad(1)},
      {"overlong two-byte form", "\xc0\xaf", bad(2)},
      {"overlong three-byte form", "\xe0\x80\xaf", bad(3)},
      {"surrogate", "\xed\xa0\x80", bad(3)},
      {"sequence cut short by a letter", "\xe2\x82z", bad(2) + "z"},
      {"sequence cut short by a character", "\xe2\x82\xe2\x82\xac", bad(2) + "\xe2\x82\xac"},
      {"sequence cut short by Enter", "\xe2\x82", bad(2)},
      {"four-byte form above U+10FFFF", "\xf4\x90\x80\x80", bad(4)},
      {"four-byte form with lead byte F7", "\xf7\xbf\xbf\xbf", bad(4)},
      {"five-byte form", "\xf8\x88\x80\x80\x80", bad(5)},
      {"five-byte form, highest", "\xfb\xbf\xbf\xbf\xbfz", bad(5) + "z"},
      {"six-byte form", "\xfc\x84\x80\x80\x80\x80", bad(6)},
      {"six-byte form, highest", "\xfd\xbf\xbf\xbf\xbf\xbfz", bad(6) + "z"},
      {"five-byte form cut short", "\xf8\x88z", bad(2) + "z"},
      {"bytes FE and FF", "\xfe\xff", bad(2)},
  };
  start("C.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ASSERT_TRUE(waitFor("demo> ")) << screen_;
    ASSERT_TRUE(waitForEditor()) << screen_;
    // A character in front, so that a line that loses every byte still reaches the handler.
    type("<" + c.typed + "\r");
    EXPECT_EQ(nextGot(), "<" + c.line) << screen_;
  }
  ASSERT_TRUE(waitFor("demo> ")) << screen_;
  ASSERT_TRUE(waitForEditor()) << screen_;
  type("\x04");
  ASSERT_TRUE(waitFor("bye")) << screen_;
  EXPECT_EQ(exitStatus(), 0) << screen_;
}

}  // namespace
